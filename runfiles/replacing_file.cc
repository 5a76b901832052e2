#include "replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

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

constexpr std::string_view PARTIAL_MARK = ".partial-";
constexpr std::size_t UNIQUE_CHARACTERS = 6;  // the XXXXXX that mkstemp fills in

// "<target>.partial-<pid>-XXXXXX": beside the target, on the same file system,
// so that the move is a rename; the writer's process id tells a leftover of a
// killed run from the file of a running one. A search's running history can be
// read there.
std::string temporary_pattern(const std::filesystem::path& target) {
  return target.string() + std::string(PARTIAL_MARK) + std::to_string(getpid()) + "-" +
         std::string(UNIQUE_CHARACTERS, 'X');
}

// The writer's process id when `name` is a temporary file of the target named
// `target_name`, else 0.
pid_t writer_of(std::string_view name, std::string_view target_name) {
  if (!name.starts_with(target_name)) return 0;
  name.remove_prefix(target_name.size());
  if (!name.starts_with(PARTIAL_MARK)) return 0;
  name.remove_prefix(PARTIAL_MARK.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0) return 0;
  const std::string_view rest(end, name.data() + name.size() - end);
  if (rest.size() != 1 + UNIQUE_CHARACTERS || rest[0] != '-') return 0;
  for (char c : rest.substr(1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  }
  return pid;
}

// kill(pid, 0) fails with ESRCH only when no such process exists; a process
// of another user (EPERM) still runs.
bool process_gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of `target` whose writer no longer runs: what a
// run killed while writing leaves behind.
void remove_leftovers(const std::filesystem::path& target, const std::filesystem::path& folder) {
  const std::string target_name = target.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    const std::filesystem::path& entry = entries->path();
    const pid_t writer = writer_of(entry.filename().string(), target_name);
    if (writer == 0 || !process_gone(writer)) continue;
    std::error_code ignored;
    if (std::filesystem::symlink_status(entry, ignored).type() ==
        std::filesystem::file_type::regular) {
      std::filesystem::remove(entry, ignored);
    }
  }
}

// The words for a file that is not a regular file, as the inputs name them.
std::string what_is_there(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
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
    // Looked at again: something may have come to the target while it was written.
    if (auto refusal = target_refusal(target)) return refusal;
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

// A folder, a device, a FIFO or a socket is refused rather than replaced by a
// regular file or written into, and so is a file that nobody may write. A
// name that leads nowhere (nothing there, a dangling link, a loop of links)
// may be taken; a link is then replaced, never written through.
std::optional<Failure> target_refusal(const std::filesystem::path& target) {
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) return Failure{FailureKind::cannot_create, std::strerror(EISDIR)};
  if (!S_ISREG(status.st_mode)) {
    return Failure{FailureKind::cannot_create,
                   "it is " + what_is_there(status.st_mode) + ", not a regular file"};
  }
  // The mode bits, not access(): root may write any file, yet a file that
  // nobody may write is one its owner meant to keep.
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return Failure{FailureKind::cannot_create, "it is read-only"};
  }
  return std::nullopt;
}

ReplacingFile::~ReplacingFile() {
  discard();
}

std::optional<Failure> ReplacingFile::create(const std::filesystem::path& target,
                                             Overwrite overwrite) {
  discard();
  target_ = target;
  overwrite_ = overwrite;
  // What is at the target itself: a symbolic link is replaced, not followed.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::symlink_status(target, ignored);
  if (overwrite == Overwrite::refuse && std::filesystem::exists(status)) {
    return Failure{FailureKind::exists, std::strerror(EEXIST)};
  }
  // Refused before any file is made, not found only at the move at the end.
  if (auto refusal = target_refusal(target)) return refusal;
  remove_leftovers(target, folder_of(target));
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

std::optional<Failure> ReplacingFile::finish() {
  if (file_ == nullptr) return std::nullopt;
  std::optional<Failure> failure = flush_and_close(file_);
  file_ = nullptr;
  if (failure) discard();
  return failure;
}

std::optional<Failure> ReplacingFile::commit() {
  if (temporary_.empty()) return Failure{FailureKind::cannot_create, "it was never created"};
  std::optional<Failure> failure = finish();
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
