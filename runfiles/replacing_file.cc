#include "replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cascade {

namespace {

Failure system_failure(FailureKind kind) {
  return {kind, std::strerror(errno)};
}

// The folder that holds `path`, for opening it.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// "<target>.XXXXXX": beside the target, on the same file system, so that the
// move is a rename; a search's running history can be read there.
std::string temporary_pattern(const std::filesystem::path& target) {
  return target.string() + ".XXXXXX";
}

// Makes the move itself durable.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Moves the finished temporary file to the target. link() fails on an
// existing target, which makes the refusal to overwrite race-free.
std::optional<Failure> move_into_place(const std::filesystem::path& temporary,
                                       const std::filesystem::path& target, Overwrite overwrite) {
  if (overwrite == Overwrite::replace) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      return system_failure(FailureKind::cannot_write);
    }
    return std::nullopt;
  }
  if (link(temporary.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return Failure{FailureKind::exists, std::strerror(EEXIST)};
    return system_failure(FailureKind::cannot_write);
  }
  unlink(temporary.c_str());
  return std::nullopt;
}

// Flushes and closes the stream: the reason of the first failure, if any.
std::optional<Failure> flush_and_close(std::FILE* file) {
  std::optional<Failure> failure;
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    failure = system_failure(FailureKind::cannot_write);
  }
  if (std::fclose(file) != 0 && !failure) failure = system_failure(FailureKind::cannot_write);
  return failure;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  discard();
}

std::optional<Failure> ReplacingFile::create(const std::filesystem::path& target,
                                             Overwrite overwrite) {
  discard();
  target_ = target;
  overwrite_ = overwrite;
  std::error_code ignored;
  if (overwrite == Overwrite::refuse && std::filesystem::exists(target, ignored)) {
    return Failure{FailureKind::exists, std::strerror(EEXIST)};
  }
  // A folder of that name would only be found at the move, at the end.
  if (std::filesystem::is_directory(target, ignored)) {
    return Failure{FailureKind::cannot_create, std::strerror(EISDIR)};
  }
  std::string pattern = temporary_pattern(target);
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return system_failure(FailureKind::cannot_create);
  // mkstemp makes the file readable by its owner only; give it the rights of a
  // file made with fopen. Files are made only while no other thread makes one.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temporary_ = pattern;
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    const Failure failure = system_failure(FailureKind::cannot_create);
    close(fd);
    discard();
    return failure;
  }
  return std::nullopt;
}

std::optional<Failure> ReplacingFile::commit() {
  if (file_ == nullptr) return Failure{FailureKind::cannot_create, "it was never created"};
  std::optional<Failure> failure = flush_and_close(file_);
  file_ = nullptr;
  if (!failure) failure = move_into_place(temporary_, target_, overwrite_);
  if (failure) {
    discard();
    return failure;
  }
  temporary_.clear();
  sync_folder(folder_of(target_));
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

std::optional<Failure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                    Overwrite overwrite) {
  ReplacingFile file;
  if (auto failure = file.create(target, overwrite)) return failure;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    const Failure failure = system_failure(FailureKind::cannot_write);
    file.discard();
    return failure;
  }
  return file.commit();
}

std::string the_file_failure(const std::string& name, const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::exists:
      return "The " + name + " already exists";
    case FailureKind::cannot_create:
    case FailureKind::cannot_open:
      return "The " + name + " can not be created: " + failure.message;
    default:
      return "The " + name + " could not be written completely: " + failure.message;
  }
}

}  // namespace cascade
