// A file that replaces its target only once it is complete: written to a
// temporary file in the target's folder, flushed to disk, then renamed over
// the target. A crash or a failure at any moment leaves the old file intact.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace cascade {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Removes the temporary file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside `target`. Returns "The <target> can not
  // be created: <reason>" when that fails.
  std::optional<std::string> create(const std::filesystem::path& target);

  // The stream to write to; nullptr before create() and after commit().
  std::FILE* stream() const { return file_; }

  // Flushes the content to disk and renames the temporary file to the target.
  // Returns a one-line message naming the target when anything fails; the
  // temporary file is then removed and the target left as it was.
  std::optional<std::string> commit();

  // Removes the temporary file.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

// Writes `bytes` to `target` through a ReplacingFile.
std::optional<std::string> replace_file(const std::filesystem::path& target,
                                        const std::string& bytes);

}  // namespace cascade
