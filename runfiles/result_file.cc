#include "result_file.h"

#include <cerrno>
#include <cstring>

#include "evaluation.h"

namespace cascade {

namespace {

bool write_parent(std::FILE* f, int position, const Individual& parent) {
  bool ok = std::fprintf(f, "\nThe %d generation situation:\n", position) >= 0;
  for (double gene : parent.genes) ok = ok && std::fprintf(f, "%lf\n", gene) >= 0;
  return ok && std::fprintf(f, "\n\n\nf1(x)=%lf f2(x)=%lf f3(x)=%lf",
                            OBJECTIVE_BASE - parent.objectives[0],
                            OBJECTIVE_BASE - parent.objectives[1], parent.objectives[2]) >= 0;
}

}  // namespace

ResultFile::~ResultFile() {
  if (file_ != nullptr && !replace_) std::fclose(file_);
}

std::optional<std::string> ResultFile::open(const std::filesystem::path& path) {
  name_ = path.string();
  file_ = std::fopen(name_.c_str(), "w+");
  if (file_ == nullptr) return failure("can not be created");
  return std::nullopt;
}

// The new file is made at the end; here only whether it can be made is tried,
// so that a killed run leaves nothing behind.
std::optional<std::string> ResultFile::open_replacing(const std::filesystem::path& path) {
  name_ = path.string();
  if (auto failure = replacing_.create(path)) return failure;
  replacing_.discard();
  replace_ = true;
  return std::nullopt;
}

std::optional<std::string> ResultFile::write_and_close(std::span<const Individual> parents) {
  if (replace_) {
    if (auto failure = replacing_.create(name_)) return failure;
    file_ = replacing_.stream();
  }
  bool ok = std::fprintf(file_, "Problem ZDT1\n\n") >= 0;
  for (int i = 0; ok && i < static_cast<int>(parents.size()); ++i) {
    ok = write_parent(file_, i, parents[i]);
  }
  if (replace_) {
    file_ = nullptr;
    if (!ok) {
      const std::string message = failure("could not be written completely");
      replacing_.discard();
      return message;
    }
    return replacing_.commit();
  }
  ok = std::fflush(file_) == 0 && ok;
  std::optional<std::string> message;
  if (!ok) message = failure("could not be written completely");
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed && !message) message = failure("could not be written completely");
  return message;
}

std::string ResultFile::failure(const char* what) const {
  return "The " + name_ + " " + what + ": " + std::strerror(errno);
}

}  // namespace cascade
