#include "replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cascade {

namespace {

std::string reason() {
  return std::strerror(errno);
}

// The folder that holds `path`, for opening it.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Makes the rename itself durable.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  discard();
}

std::optional<std::string> ReplacingFile::create(const std::filesystem::path& target) {
  discard();
  target_ = target;
  // A folder of that name would only be found at the rename, at the end.
  std::error_code ignored;
  if (std::filesystem::is_directory(target, ignored)) {
    return "The " + target.string() + " can not be created: " + std::strerror(EISDIR);
  }
  std::string pattern = target.string() + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return "The " + target.string() + " can not be created: " + reason();
  // mkstemp makes the file readable by its owner only; give it the rights of a
  // file made with fopen. Files are made only while no other thread makes one.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temporary_ = pattern;
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    const std::string message = "The " + target.string() + " can not be created: " + reason();
    close(fd);
    discard();
    return message;
  }
  return std::nullopt;
}

std::optional<std::string> ReplacingFile::commit() {
  const std::filesystem::path& as = target_;
  if (file_ == nullptr) return "The " + as.string() + " was not created";
  bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  std::string message = ok ? "" : reason();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (ok && !closed) {
    ok = false;
    message = reason();
  }
  if (ok && std::rename(temporary_.c_str(), as.c_str()) != 0) {
    ok = false;
    message = reason();
  }
  if (!ok) {
    discard();
    return "The " + as.string() + " could not be written completely: " + message;
  }
  temporary_.clear();
  sync_folder(folder_of(as));
  return std::nullopt;
}

void ReplacingFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

std::optional<std::string> replace_file(const std::filesystem::path& target,
                                        const std::string& bytes) {
  ReplacingFile file;
  if (auto failure = file.create(target)) return failure;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    const std::string message =
        "The " + target.string() + " could not be written completely: " + reason();
    file.discard();
    return message;
  }
  return file.commit();
}

}  // namespace cascade
