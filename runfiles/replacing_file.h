// A file that replaces its target only once it is complete: written to a
// temporary file in the target's folder, flushed to disk, then moved into
// place. A failure at any moment leaves the old target intact and no temporary
// file behind. The move replaces a regular file or a symbolic link at the
// target, and never writes through a link. Every output file of a run is
// written this way, so this is where every output meets the checks below.
//
// What the target's name leads to, after links, must be a regular file that
// someone may write, or nothing: a folder, a character or block device, a
// FIFO or a socket there is refused before anything is made, and so is a file
// without any write permission bit (root may write it, but its owner meant to
// keep it). A device or FIFO is never written into and never replaced by a
// regular file: an output named /dev/null or a FIFO is refused, not taken as
// "discard" or "stream", so that a run's outputs are always files on disk.
// The same is looked at once more just before the move.
//
// The temporary file is "<target>.partial-<pid>-XXXXXX", <pid> being the
// writing process. A run killed outright (SIGKILL, a lost node) cannot remove
// its own; the next writer of the same target removes those whose process no
// longer runs, and never one of a running process.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"

namespace cascade {

// Whether a file already at the target may be replaced.
enum class Overwrite { refuse, replace };

// The failures below carry the system's reason as their message, for the
// caller to name the file in its own words (see the_file_failure).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Removes the temporary file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside `target`, after removing the temporary
  // files of the same target left by processes that no longer run: kind
  // cannot_create when that fails or when the target is refused (see above:
  // "Is a directory", "it is a FIFO, not a regular file", "it is a character
  // device, not a regular file", "it is read-only"), exists when `overwrite`
  // is refuse and a file is at `target`.
  std::optional<Failure> create(const std::filesystem::path& target,
                                Overwrite overwrite = Overwrite::replace);

  // The stream to write to; nullptr before create() and after commit().
  std::FILE* stream() const { return file_; }

  // Flushes the content to disk and closes the file, which stays beside the
  // target until commit() or discard(); for files that replace their targets
  // only together (see ReplacingFileSet). A failure is of kind cannot_write;
  // the temporary file is then removed.
  std::optional<Failure> finish();

  // Flushes the content to disk unless finish() did, and moves the temporary
  // file to the target; with Overwrite::refuse the move itself refuses an
  // existing target, so no other writer can slip in between (kind exists).
  // A target that has become one create() refuses is refused the same way
  // (kind cannot_create). Otherwise a failure is of kind cannot_write; the
  // temporary file is then removed and the target left as it was.
  std::optional<Failure> commit();

  // Removes the temporary file.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  Overwrite overwrite_ = Overwrite::replace;
};

// Why a ReplacingFile would refuse `target` now (kind cannot_create, the
// reasons of create()), found without making anything: for a program that
// checks its outputs before it does any work.
std::optional<Failure> target_refusal(const std::filesystem::path& target);

// Writes `bytes` to `target` through a ReplacingFile, with its failures.
std::optional<Failure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                    Overwrite overwrite = Overwrite::replace);

// A ReplacingFile's failure as the search's programs word it, naming the file
// as "The <name>": "The <name> can not be created: <reason>", "The <name>
// could not be written completely: <reason>" or "The <name> already exists".
std::string the_file_failure(const std::string& name, const Failure& failure);

}  // namespace cascade
