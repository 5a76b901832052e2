#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cascade {
namespace {

constexpr mode_t FILE_MODE = 0644;

std::string exists_message(const std::filesystem::path& path) {
  return path.string() + " already exists";
}

std::string system_message(const std::string& what, const std::filesystem::path& path) {
  return "cannot " + what + " " + path.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Moves the finished temporary file to its place; link() fails on an existing
// target, which makes the refusal to overwrite race-free.
std::optional<std::string> move_into_place(const std::string& temp,
                                           const std::filesystem::path& path, Overwrite overwrite) {
  if (overwrite == Overwrite::replace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return system_message("write", path);
    return std::nullopt;
  }
  if (::link(temp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return exists_message(path);
    return system_message("write", path);
  }
  ::unlink(temp.c_str());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view content, Overwrite overwrite) {
  std::error_code ec;
  if (overwrite == Overwrite::refuse && std::filesystem::exists(path, ec)) {
    return exists_message(path);
  }
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp_name = path.filename().string();
  temp_name.insert(temp_name.begin(), '.');
  temp_name.append(".XXXXXX");
  std::string temp = (folder / temp_name).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return system_message("write", path);
  const bool written = ::fchmod(fd, FILE_MODE) == 0 && write_all(fd, content);
  const int write_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    errno = written ? errno : write_errno;
    return system_message("write", path);
  }
  auto error = move_into_place(temp, path, overwrite);
  if (error) ::unlink(temp.c_str());
  return error;
}

}  // namespace cascade
