// One run at a time per output: a program takes an advisory lock on what it
// writes (a result file, a history, a checkpoint, a result folder) before it
// touches any of it, so that a second run into the same place is refused at
// once instead of mixing its files with the first run's or silently replacing
// them.
//
// The lock is flock() on a small lock file beside what it guards: for a file
// <dir>/<name> it is <dir>/.<name>.lock, for a folder <folder>/.cascade-rules.lock.
// The holder writes its process id into it, so that the refusal can name the
// run that holds it. The kernel drops the lock when the holder ends in any way,
// so a lock file left by a killed run is simply taken over by the next one; a
// run that ends normally removes its lock file.
//
// Only a plain (regular) file is taken as the lock file. When something else
// has the lock file's name (a folder, a symbolic link, dangling or not, a FIFO,
// a device) or the name is a second link to another file, the run is refused
// with a line that names the lock file and asks to remove it: going on
// unlocked would let a second run in beside the first, and such a name is
// never removed or written through by a run. Where no lock file can be made
// at all (a missing or read-only folder), the run goes on without a lock and
// meets the usual failure when it writes its output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// The lock file that guards a file, and the one that guards a folder.
std::filesystem::path lock_file_for_file(const std::filesystem::path& file);
std::filesystem::path lock_file_for_folder(const std::filesystem::path& folder);

// What is locked: a file ("writes it") or a folder ("writes there").
enum class LockedKind { file, folder };

// Why an output's lock was not taken: another run holds it, or something that
// is no lock file has the lock file's name.
struct LockRefusal {
  LockedKind kind = LockedKind::file;
  long holder_pid = 0;  // 0 when the holder has not written its id yet
  // What has the lock file's name instead of a lock file ("a folder", "a
  // symbolic link"); empty when another run holds the lock.
  std::string in_the_way;
  std::filesystem::path lock_file;  // where in_the_way stands

  // Another run (process `pid`, 0 when unknown) holds the lock.
  static LockRefusal held_by(LockedKind kind, long pid);
  // `what` has the name `lock_file`.
  static LockRefusal blocked_by(LockedKind kind, std::string what, std::filesystem::path lock_file);

  bool busy() const { return in_the_way.empty(); }

  // "another run (process 1234) writes it", or "writes there" for a folder;
  // "its lock file \"<lock_file>\" is a folder, not a lock file; remove it".
  std::string reason() const;
};

// "<what> \"<target>\" is busy: <reason>" or "<what> \"<target>\" can not be
// locked: <reason>", the program's name to go before it.
std::string refusal_message(std::string_view what, const std::filesystem::path& target,
                            const LockRefusal& refusal);

// A lock held until release() or the end of the object. Move-only.
class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Locks the output `file` or `folder`, or says why not: the run that holds
  // it, or what stands at the lock file's name. When no lock file can be made
  // there (a missing or read-only folder), the run goes on without a lock
  // (held() is false, unlocked_reason() says why) and meets the usual failure
  // when it writes its output.
  std::optional<LockRefusal> take_file(const std::filesystem::path& file);
  std::optional<LockRefusal> take_folder(const std::filesystem::path& folder);

  bool held() const { return fd_ >= 0; }

  // The system's reason that the last take() went on without a lock.
  const std::string& unlocked_reason() const { return unlocked_reason_; }

  // Why the lock of `lock_file` can not be taken now, if it can not; makes
  // no file.
  static std::optional<LockRefusal> refusal(const std::filesystem::path& lock_file,
                                            LockedKind kind);

  // Removes the lock file while still holding it, then lets the lock go.
  void release();

 private:
  std::optional<LockRefusal> take(const std::filesystem::path& lock_file, LockedKind kind);

  int fd_ = -1;
  std::filesystem::path path_;
  std::string unlocked_reason_;
};

// The locks of all the outputs of one run, taken together: when another run
// holds any of them, the run is refused without making a lock file, so that
// the refused run leaves every folder as it was.
class OutputLocks {
 public:
  // The output, named `what` in the message ("the result file").
  void add_file(std::string what, const std::filesystem::path& file);
  void add_folder(std::string what, const std::filesystem::path& folder);

  // Locks every output for this run; otherwise returns refusal_message() for
  // the first whose lock can not be taken, and holds none.
  std::optional<std::string> take();

  void release();

 private:
  struct Output {
    std::string what;
    std::filesystem::path target;
    LockedKind kind;
    RunLock lock;
  };

  std::optional<std::string> first_refusal() const;

  std::vector<Output> outputs_;
};

}  // namespace cascade
