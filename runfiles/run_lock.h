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

// An output that another run holds.
struct BusyOutput {
  LockedKind kind = LockedKind::file;
  long holder_pid = 0;  // 0 when the holder has not written its id yet

  // "another run (process 1234) writes it", or "writes there" for a folder.
  std::string reason() const;
};

// "<what> \"<target>\" is busy: <busy.reason()>", the program's name to go
// before it.
std::string busy_message(std::string_view what, const std::filesystem::path& target,
                         const BusyOutput& busy);

// A lock held until release() or the end of the object. Move-only.
class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Locks the output `file` or `folder`, or returns the run that holds it.
  // When no lock file can be made there (a missing or read-only folder, a
  // lock file that is not a plain file), the run goes on without a lock and
  // meets the usual failure when it writes its output.
  std::optional<BusyOutput> take_file(const std::filesystem::path& file);
  std::optional<BusyOutput> take_folder(const std::filesystem::path& folder);

  bool held() const { return fd_ >= 0; }

  // The run that holds the lock of `lock_file` now, if any; makes no file.
  static std::optional<BusyOutput> holder(const std::filesystem::path& lock_file, LockedKind kind);

  // Removes the lock file while still holding it, then lets the lock go.
  void release();

 private:
  std::optional<BusyOutput> take(const std::filesystem::path& lock_file, LockedKind kind);

  int fd_ = -1;
  std::filesystem::path path_;
};

// The locks of all the outputs of one run, taken together: when another run
// holds any of them, the run is refused without making a lock file, so that
// the refused run leaves every folder as it was.
class OutputLocks {
 public:
  // The output, named `what` in the message ("the result file").
  void add_file(std::string what, const std::filesystem::path& file);
  void add_folder(std::string what, const std::filesystem::path& folder);

  // Locks every output for this run; otherwise returns busy_message() for the
  // first that another run holds, and holds none.
  std::optional<std::string> take();

  void release();

 private:
  struct Output {
    std::string what;
    std::filesystem::path target;
    LockedKind kind;
    RunLock lock;
  };

  std::optional<std::string> first_busy() const;

  std::vector<Output> outputs_;
};

}  // namespace cascade
