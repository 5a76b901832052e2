// Files of one run that replace their targets together or not at all: each is
// written to its own temporary file beside its target and flushed to disk, and
// only when every one of them is complete are they all moved into place. A
// failure of any one (a full disk, a folder in the way) leaves every target as
// it was and no temporary file behind, so the results on disk are always those
// of one run: the previous one or the new one, never a mixture.
#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"
#include "replacing_file.h"

namespace cascade {

// A file of the set that could not be written, with the system's reason.
struct FileSetFailure {
  std::string name;  // as the caller names the file
  Failure failure;
};

class ReplacingFileSet {
 public:
  // Starts the next file: creates its temporary file beside `target`. Returns
  // the stream to write to, or nullptr when the temporary file cannot be
  // created; that failure is kept under `name`.
  std::FILE* start(const std::filesystem::path& target, std::string name);

  // Ends the file started last: flushes it to disk and closes it. A failed
  // write to its stream (`write_failure`, with the reason) or a failed flush
  // is kept under its name, and its temporary file removed at once.
  void finish(const std::optional<Failure>& write_failure = std::nullopt);

  // The failures so far, in the order the files were started.
  const std::vector<FileSetFailure>& failures() const { return failures_; }

  // When no file failed: moves every file into place, in the order started;
  // a move that fails (unlikely within one folder) is kept as a failure, and
  // the other files still move. When any file failed: removes every temporary
  // file and leaves all targets as they were. Returns the failures.
  const std::vector<FileSetFailure>& commit();

 private:
  struct Member {
    explicit Member(std::string file_name) : name(std::move(file_name)) {}
    std::string name;
    ReplacingFile file;
  };

  void fail(Member& member, const Failure& failure);

  std::deque<Member> members_;  // never moved: a ReplacingFile owns its stream
  std::vector<FileSetFailure> failures_;
};

}  // namespace cascade
