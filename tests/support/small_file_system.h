// A small file system of its own (a tmpfs mounted on a fresh folder), for
// tests of what the programs do when the disk fills up. Mounting needs root;
// where it cannot be mounted the test is skipped with the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace cascade::testing {

class SmallFileSystem {
 public:
  // Mounts a tmpfs of `bytes` (a multiple of the page size) on a fresh folder.
  explicit SmallFileSystem(std::uintmax_t bytes);
  // Unmounts it and removes the folder.
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted; empty when it is.
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }

  // Bytes that a file may still take.
  std::uintmax_t free_bytes() const;
  // Writes the file `name` at the top of the file system until only `bytes`
  // (a multiple of the page size) are left free. False when that is not
  // possible.
  bool leave_free(std::uintmax_t bytes, const std::string& name = "filler");

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace cascade::testing
