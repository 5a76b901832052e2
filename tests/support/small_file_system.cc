/*
 * Gives a test a tmpfs of a chosen size and can fill it until an exact amount is free. If mounting
 * fails, the constructor still returns, with the reason in why_not_; path() is then a plain folder
 * on the ordinary file system, so callers check mounted() first.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace cascade::testing {

SmallFileSystem::SmallFileSystem(std::uintmax_t bytes) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "cascade_small_fs_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
  if (geteuid() != 0) {
    why_not_ = "mounting a small tmpfs needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_not_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  // Unmounting comes first because a mount point cannot be removed; MNT_DETACH works even while a
  // file there is still open.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::uintmax_t SmallFileSystem::free_bytes() const {
  struct statvfs info {};
  if (statvfs(path_.c_str(), &info) != 0) return 0;
  return static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
}

bool SmallFileSystem::leave_free(std::uintmax_t bytes, const std::string& name) {
  const std::uintmax_t available = free_bytes();
  if (available < bytes) return false;
  const int fd = open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::vector<char> zeros(64 * 1024, '\0');
  std::uintmax_t left = available - bytes;
  bool written = true;
  while (written && left > 0) {
    const std::size_t chunk = left < zeros.size() ? static_cast<std::size_t>(left) : zeros.size();
    // write may take fewer bytes than asked, so the count goes down by what it returns.
    const ssize_t put = write(fd, zeros.data(), chunk);
    written = put > 0;
    if (written) left -= static_cast<std::uintmax_t>(put);
  }
  close(fd);
  // Space is handed out in whole pages, so the result is measured again instead of assumed.
  return written && free_bytes() == bytes;
}

}  // namespace cascade::testing
