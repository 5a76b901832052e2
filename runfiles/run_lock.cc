#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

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

std::string BusyOutput::reason() const {
  std::string text = "another run";
  if (holder_pid > 0) text += " (process " + std::to_string(holder_pid) + ")";
  return text + (kind == LockedKind::folder ? " writes there" : " writes it");
}

std::string busy_message(std::string_view what, const std::filesystem::path& target,
                         const BusyOutput& busy) {
  return std::string(what) + " \"" + target.string() + "\" is busy: " + busy.reason();
}

RunLock::~RunLock() {
  release();
}

RunLock::RunLock(RunLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::optional<BusyOutput> RunLock::take_file(const std::filesystem::path& file) {
  return take(lock_file_for_file(file), LockedKind::file);
}

std::optional<BusyOutput> RunLock::take_folder(const std::filesystem::path& folder) {
  return take(lock_file_for_folder(folder), LockedKind::folder);
}

std::optional<BusyOutput> RunLock::holder(const std::filesystem::path& lock_file, LockedKind kind) {
  const int fd = open(lock_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A shared lock is refused only while a run holds the lock.
  std::optional<BusyOutput> busy;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    busy = BusyOutput{kind, holder_of(fd)};
  }
  close(fd);
  return busy;
}

std::optional<BusyOutput> RunLock::take(const std::filesystem::path& lock_file, LockedKind kind) {
  release();
  for (int tries = 0; tries < MAX_TRIES; ++tries) {
    // Opening an existing lock file changes nothing in it, so a refused run
    // leaves the folder as it was.
    const int fd =
        open(lock_file.c_str(), O_CREAT | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      return std::nullopt;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      const BusyOutput holder{kind, busy ? holder_of(fd) : 0};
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
  return BusyOutput{kind, 0};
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

std::optional<std::string> OutputLocks::first_busy() const {
  for (const Output& output : outputs_) {
    const std::filesystem::path lock_file = output.kind == LockedKind::file
                                                ? lock_file_for_file(output.target)
                                                : lock_file_for_folder(output.target);
    if (auto busy = RunLock::holder(lock_file, output.kind)) {
      return busy_message(output.what, output.target, *busy);
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputLocks::take() {
  // Looked at first, so that a refusal makes no lock file; a run that takes
  // a lock in between is still found below.
  if (auto busy = first_busy()) return busy;
  for (Output& output : outputs_) {
    const std::optional<BusyOutput> busy = output.kind == LockedKind::file
                                               ? output.lock.take_file(output.target)
                                               : output.lock.take_folder(output.target);
    if (busy) {
      release();
      return busy_message(output.what, output.target, *busy);
    }
  }
  return std::nullopt;
}

void OutputLocks::release() {
  for (Output& output : outputs_) output.lock.release();
}

}  // namespace cascade
