#include "result_file.h"

#include <cerrno>
#include <cstring>

#include "exact_results.h"
#include "message_text.h"
#include "replacing_file_set.h"
#include "text_number.h"

namespace cascade {

namespace {

bool write_parent(std::FILE* f, int position, const ResultParent& parent) {
  bool ok = std::fprintf(f, "\nThe %d generation situation:\n", position) >= 0;
  // Six decimals as "%lf" prints them in the "C" locale, whatever locale the
  // process is in.
  for (double gene : parent.genes) {
    ok = ok && std::fprintf(f, "%s\n", six_decimal_text(gene).c_str()) >= 0;
  }
  const std::array<double, 3> values = shown_values(parent.objectives);
  return ok && std::fprintf(
                   f, "\n\n\nf1(x)=%s f2(x)=%s f3(x)=%s", six_decimal_text(values[0]).c_str(),
                   six_decimal_text(values[1]).c_str(), six_decimal_text(values[2]).c_str()) >= 0;
}

// The result text as the file shows it.
bool write_result(std::FILE* file, std::span<const ResultParent> parents) {
  bool ok = std::fprintf(file, "Problem ZDT1\n\n") >= 0;
  // Positions count from 0: two parents give "The 0 generation situation:" and "The 1 generation
  // situation:".
  for (int i = 0; ok && i < static_cast<int>(parents.size()); ++i) {
    ok = write_parent(file, i, parents[i]);
  }
  return ok;
}

// A file of the set that could not be written, named as the search names it.
std::string set_failure(const FileSetFailure& failed) {
  return the_file_failure(failed.name, failed.failure);
}

// Reads errno, so it must be called right after the write it judges; buffered data that fails to
// reach the disk later is caught by the set's finish().
std::optional<Failure> stream_failure(bool ok) {
  if (ok) return std::nullopt;
  return Failure{FailureKind::cannot_write, std::strerror(errno)};
}

}  // namespace

std::optional<std::string> ResultFile::open(const std::filesystem::path& path) {
  name_ = path.string();
  if (auto failure = replace_file(path, "")) {
    return the_file_failure(message_name(name_), *failure);
  }
  const std::filesystem::path exact = exact_results_path(path);
  std::error_code error;
  std::filesystem::remove(exact, error);
  if (error) {
    return "The " + message_name(exact.string()) +
           " of an earlier run can not be removed: " + error.message();
  }
  return std::nullopt;
}

std::optional<std::string> ResultFile::try_create(const std::filesystem::path& path) const {
  ReplacingFile trial;
  if (auto failure = trial.create(path)) {
    return the_file_failure(message_name(path.string()), *failure);
  }
  trial.discard();
  return std::nullopt;
}

// The new files are made at the end; here only whether they can be made is
// tried, so that a killed run leaves nothing behind.
std::optional<std::string> ResultFile::open_replacing(const std::filesystem::path& path,
                                                      std::span<const std::filesystem::path> more) {
  name_ = path.string();
  if (auto failure = try_create(path)) return failure;
  if (auto failure = try_create(exact_results_path(path))) return failure;
  for (const std::filesystem::path& companion : more) {
    if (auto failure = try_create(companion)) return failure;
  }
  return std::nullopt;
}

namespace {

// One file of the set, its text written whole.
void write_member(ReplacingFileSet& files, const std::filesystem::path& path,
                  const std::string& text) {
  if (std::FILE* file = files.start(path, message_name(path.string()))) {
    files.finish(stream_failure(std::fwrite(text.data(), 1, text.size(), file) == text.size()));
  }
}

}  // namespace

std::optional<std::string> ResultFile::write_and_close(
    std::span<const ResultParent> parents, std::uint32_t fingerprint, const ResultNotes& notes,
    std::span<const ResultCompanion> companions) {
  const std::filesystem::path exact = exact_results_path(name_);
  const std::string exact_text = exact_results_text(
      parents, std::filesystem::path(name_).filename().string(), fingerprint, notes);
  ReplacingFileSet files;
  if (std::FILE* file = files.start(name_, name_)) {
    files.finish(stream_failure(write_result(file, parents)));
  }
  write_member(files, exact, exact_text);
  for (const ResultCompanion& companion : companions)
    write_member(files, companion.path, companion.text);
  const std::vector<FileSetFailure>& failed = files.commit();
  if (!failed.empty()) return set_failure(failed.front());
  return std::nullopt;
}

}  // namespace cascade
