#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "message_text.h"

namespace cascade {

namespace {

// Each try fails only when the holder gave the lock up and removed its file
// between our open and our lock; the next try then finds no holder.
constexpr int MAX_TRIES = 100;

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file open as `fd` is still the one at `path`.
bool still_at_path(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat at_path {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &at_path) == 0 &&
         same_inode(opened, at_path);
}

// The process id that the holder wrote; 0 when there is none yet.
long holder_of(int fd) {
  char text[32];
  const ssize_t size = pread(fd, text, sizeof text, 0);
  if (size <= 0) return 0;
  long pid = 0;
  const auto [end, error] = std::from_chars(text, text + size, pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}

// What has the lock file's name when it is no plain lock file: a folder, a
// link, a special file, or a hard link to another file (a lock file is never
// linked, so this is someone's file that a run must not empty); nothing for
// a plain file.
std::optional<std::string> in_the_way(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISLNK(status.st_mode)) return "a symbolic link";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (!S_ISREG(status.st_mode)) return "a special file";
  if (status.st_nlink > 1) return "a hard link to another file";
  return std::nullopt;
}

// The refusal for what stands at `lock_file`, found by lstat(); nothing when
// the name is free or holds a plain file.
std::optional<LockRefusal> refusal_at(const std::filesystem::path& lock_file, LockedKind kind) {
  struct stat status {};
  if (lstat(lock_file.c_str(), &status) != 0) return std::nullopt;
  if (auto what = in_the_way(status)) return LockRefusal::blocked_by(kind, *what, lock_file);
  return std::nullopt;
}

// Opens the lock file, made when missing; never through a link, never waiting
// on a special file that slipped in, never as a terminal. A lock file that
// may not be written (another user's) is still locked, read-only.
int open_lock_file(const std::filesystem::path& lock_file) {
  constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = open(lock_file.c_str(), O_CREAT | O_RDWR | FLAGS, 0666);
  if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
  const int denied = errno;
  const int read_only = open(lock_file.c_str(), O_RDONLY | FLAGS);
  if (read_only < 0) errno = denied;
  return read_only;
}

void write_own_pid(int fd) {
  const std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0) return;
  if (pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

}  // namespace

std::filesystem::path lock_file_for_file(const std::filesystem::path& file) {
  std::string name(".");
  name += file.filename().string();
  name += ".lock";
  return file.parent_path() / name;
}

std::filesystem::path lock_file_for_folder(const std::filesystem::path& folder) {
  return folder / ".cascade-rules.lock";
}

LockRefusal LockRefusal::held_by(LockedKind kind, long pid) {
  LockRefusal refusal;
  refusal.kind = kind;
  refusal.holder_pid = pid;
  return refusal;
}

LockRefusal LockRefusal::blocked_by(LockedKind kind, std::string what,
                                    std::filesystem::path lock_file) {
  LockRefusal refusal;
  refusal.kind = kind;
  refusal.in_the_way = std::move(what);
  refusal.lock_file = std::move(lock_file);
  return refusal;
}

std::string LockRefusal::reason() const {
  if (!busy()) {
    return "its lock file " + quoted_name(lock_file.string()) + " is " + in_the_way +
           ", not a lock file; remove it";
  }
  std::string text = "another run";
  if (holder_pid > 0) text += " (process " + std::to_string(holder_pid) + ")";
  return text + (kind == LockedKind::folder ? " writes there" : " writes it");
}

std::string refusal_message(std::string_view what, const std::filesystem::path& target,
                            const LockRefusal& refusal) {
  return std::string(what) + " " + quoted_name(target.string()) +
         (refusal.busy() ? " is busy: " : " can not be locked: ") + refusal.reason();
}

RunLock::~RunLock() {
  release();
}

RunLock::RunLock(RunLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      unlocked_reason_(std::move(other.unlocked_reason_)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    unlocked_reason_ = std::move(other.unlocked_reason_);
  }
  return *this;
}

std::optional<LockRefusal> RunLock::take_file(const std::filesystem::path& file) {
  return take(lock_file_for_file(file), LockedKind::file);
}

std::optional<LockRefusal> RunLock::take_folder(const std::filesystem::path& folder) {
  return take(lock_file_for_folder(folder), LockedKind::folder);
}

std::optional<LockRefusal> RunLock::refusal(const std::filesystem::path& lock_file,
                                            LockedKind kind) {
  if (auto refused = refusal_at(lock_file, kind)) return refused;
  const int fd = open(lock_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A shared lock is refused only while a run holds the lock.
  std::optional<LockRefusal> busy;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    busy = LockRefusal::held_by(kind, holder_of(fd));
  }
  close(fd);
  return busy;
}

std::optional<LockRefusal> RunLock::take(const std::filesystem::path& lock_file, LockedKind kind) {
  release();
  unlocked_reason_.clear();
  for (int tries = 0; tries < MAX_TRIES; ++tries) {
    // Looked at first, so that nothing but a plain file is ever opened.
    if (auto refused = refusal_at(lock_file, kind)) return refused;
    // Opening an existing lock file changes nothing in it, so a refused run
    // leaves the folder as it was.
    const int fd = open_lock_file(lock_file);
    if (fd < 0) {
      // A link or a folder that came to the name since the look is found by
      // the next one.
      if (errno == ELOOP || errno == EISDIR) continue;
      unlocked_reason_ = std::strerror(errno);
      return std::nullopt;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
      unlocked_reason_ = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    if (auto what = in_the_way(opened)) {
      close(fd);
      return LockRefusal::blocked_by(kind, *what, lock_file);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      const LockRefusal holder = LockRefusal::held_by(kind, busy ? holder_of(fd) : 0);
      if (!busy) unlocked_reason_ = std::strerror(errno);
      close(fd);
      if (busy) return holder;
      return std::nullopt;
    }
    // The holder before us removes its lock file before it lets go; the file
    // we locked may be that one, no longer at the path.
    if (!still_at_path(fd, lock_file)) {
      close(fd);
      continue;
    }
    write_own_pid(fd);
    fd_ = fd;
    path_ = lock_file;
    return std::nullopt;
  }
  return LockRefusal::held_by(kind, 0);
}

void RunLock::release() {
  if (fd_ < 0) return;
  // Removed while still locked, and only when it is still ours: a run that
  // opens it now finds its lock taken, then a file that is gone, and makes
  // a new one.
  if (still_at_path(fd_, path_)) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
}

void OutputLocks::add_file(std::string what, const std::filesystem::path& file) {
  outputs_.push_back({std::move(what), file, LockedKind::file, RunLock()});
}

void OutputLocks::add_folder(std::string what, const std::filesystem::path& folder) {
  outputs_.push_back({std::move(what), folder, LockedKind::folder, RunLock()});
}

std::optional<std::string> OutputLocks::first_refusal() const {
  for (const Output& output : outputs_) {
    const std::filesystem::path lock_file = output.kind == LockedKind::file
                                                ? lock_file_for_file(output.target)
                                                : lock_file_for_folder(output.target);
    if (auto refused = RunLock::refusal(lock_file, output.kind)) {
      return refusal_message(output.what, output.target, *refused);
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputLocks::take() {
  // Looked at first, so that a refusal makes no lock file; a run that takes
  // a lock in between is still found below.
  if (auto refused = first_refusal()) return refused;
  for (Output& output : outputs_) {
    const std::optional<LockRefusal> refused = output.kind == LockedKind::file
                                                   ? output.lock.take_file(output.target)
                                                   : output.lock.take_folder(output.target);
    if (refused) {
      release();
      return refusal_message(output.what, output.target, *refused);
    }
  }
  return std::nullopt;
}

void OutputLocks::release() {
  for (Output& output : outputs_) output.lock.release();
}

}  // namespace cascade
