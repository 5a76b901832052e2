#include "result_file.h"

#include <cerrno>
#include <cstring>

namespace cascade {

namespace {

bool write_parent(std::FILE* f, int position, const ResultParent& parent) {
  bool ok = std::fprintf(f, "\nThe %d generation situation:\n", position) >= 0;
  for (double gene : parent.genes) ok = ok && std::fprintf(f, "%lf\n", gene) >= 0;
  return ok && std::fprintf(f, "\n\n\nf1(x)=%lf f2(x)=%lf f3(x)=%lf",
                            OBJECTIVE_BASE - parent.objectives[0],
                            OBJECTIVE_BASE - parent.objectives[1], parent.objectives[2]) >= 0;
}

}  // namespace

std::optional<std::string> ResultFile::open(const std::filesystem::path& path) {
  name_ = path.string();
  if (auto failure = replace_file(path, "")) return the_file_failure(name_, *failure);
  return std::nullopt;
}

// The new file is made at the end; here only whether it can be made is tried,
// so that a killed run leaves nothing behind.
std::optional<std::string> ResultFile::open_replacing(const std::filesystem::path& path) {
  name_ = path.string();
  if (auto failure = replacing_.create(path)) return the_file_failure(name_, *failure);
  replacing_.discard();
  return std::nullopt;
}

std::optional<std::string> ResultFile::write_and_close(std::span<const ResultParent> parents) {
  if (auto failure = replacing_.create(name_)) return the_file_failure(name_, *failure);
  std::FILE* file = replacing_.stream();
  bool ok = std::fprintf(file, "Problem ZDT1\n\n") >= 0;
  for (int i = 0; ok && i < static_cast<int>(parents.size()); ++i) {
    ok = write_parent(file, i, parents[i]);
  }
  if (!ok) {
    const std::string message = failure(FailureKind::cannot_write);
    replacing_.discard();
    return message;
  }
  if (auto failure = replacing_.commit()) return the_file_failure(name_, *failure);
  return std::nullopt;
}

std::string ResultFile::failure(FailureKind kind) const {
  return the_file_failure(name_, {kind, std::strerror(errno)});
}

}  // namespace cascade
