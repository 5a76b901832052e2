// The lock on a run's output: one holder at a time, named by its process id;
// the lock file goes with the holder, and one left behind by a run that was
// killed does not stand in the way, and no other thing at the lock file's name
// lets a run in unlocked. Two RunLock objects of one process take separate
// locks, as two runs do.
#include "run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "folder_snapshot.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::entry_names;
using testing::folder_snapshot;
using testing::FolderSnapshot;
using testing::read_file;
using testing::snapshot_difference;
using testing::TempDir;
using testing::write_file;

const std::string OWN_PID = std::to_string(getpid());

struct Target {
  const char* what;
  LockedKind kind;
  std::string reason;  // of a refusal, after "another run (process <pid>)"
};

std::optional<LockRefusal> take(RunLock& lock, LockedKind kind, const std::filesystem::path& path) {
  return kind == LockedKind::file ? lock.take_file(path) : lock.take_folder(path);
}

std::filesystem::path lock_file(LockedKind kind, const std::filesystem::path& path) {
  return kind == LockedKind::file ? lock_file_for_file(path) : lock_file_for_folder(path);
}

TEST(RunLock, OneHolderAtATimeNamedByItsProcessUntilItLetsGo) {
  const Target targets[] = {{"a file", LockedKind::file, " writes it"},
                            {"a folder", LockedKind::folder, " writes there"}};
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    TempDir dir;
    const std::filesystem::path target = dir.path() / "out";
    std::filesystem::create_directory(target);
    const std::filesystem::path lock_path = lock_file(t.kind, target);

    RunLock first;
    ASSERT_EQ(take(first, t.kind, target), std::nullopt);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(read_file(lock_path), OWN_PID + "\n");

    RunLock second;
    const std::optional<LockRefusal> busy = take(second, t.kind, target);
    ASSERT_TRUE(busy.has_value());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(busy->reason(), "another run (process " + OWN_PID + ")" + t.reason);
    EXPECT_EQ(read_file(lock_path), OWN_PID + "\n");

    first.release();
    EXPECT_FALSE(std::filesystem::exists(lock_path));
    ASSERT_EQ(take(second, t.kind, target), std::nullopt);
    EXPECT_TRUE(second.held());
  }
  // The lock files' places.
  EXPECT_EQ(lock_file_for_file("runs/r.txt"), std::filesystem::path("runs/.r.txt.lock"));
  EXPECT_EQ(lock_file_for_file("r.txt"), std::filesystem::path(".r.txt.lock"));
  EXPECT_EQ(lock_file_for_folder("out"), std::filesystem::path("out/.cascade-rules.lock"));
}

TEST(RunLock, TheMessageNamesTheOutputAndTheHolderOrWhatIsInTheWay) {
  EXPECT_EQ(
      refusal_message("the result file", "r.txt", LockRefusal::held_by(LockedKind::file, 1234)),
      "the result file \"r.txt\" is busy: another run (process 1234) writes it");
  // A holder that has not yet written its id.
  EXPECT_EQ(
      refusal_message("the result folder", "out", LockRefusal::held_by(LockedKind::folder, 0)),
      "the result folder \"out\" is busy: another run writes there");
  EXPECT_EQ(refusal_message("the history", "h.csv",
                            LockRefusal::blocked_by(LockedKind::file, "a folder", ".h.csv.lock")),
            "the history \"h.csv\" can not be locked: its lock file \".h.csv.lock\" is a "
            "folder, not a lock file; remove it");
}

TEST(RunLock, ALockFileLeftByAKilledRunIsTakenOverAndRemovedAtTheEnd) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "r.txt";
  write_file(lock_file_for_file(target), "99999999\n");
  {
    RunLock lock;
    ASSERT_EQ(lock.take_file(target), std::nullopt);
    EXPECT_EQ(read_file(lock_file_for_file(target)), OWN_PID + "\n");
  }
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{});
}

// All of a run's outputs or none: a refusal names the first busy output and
// makes no lock file for the others.
TEST(OutputLocks, TakesEveryLockOrNoneAndNamesTheBusyOutput) {
  TempDir dir;
  const std::filesystem::path result = dir.path() / "r.txt";
  const std::filesystem::path history = dir.path() / "h.csv";
  RunLock other;
  ASSERT_EQ(other.take_file(history), std::nullopt);

  OutputLocks locks;
  locks.add_file("the result file", result);
  locks.add_file("the history", history);
  EXPECT_EQ(locks.take(), "the history \"" + history.string() +
                              "\" is busy: another run (process " + OWN_PID + ") writes it");
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{".h.csv.lock"});

  other.release();
  EXPECT_EQ(locks.take(), std::nullopt);
  EXPECT_EQ(entry_names(dir.path()), (std::set<std::string>{".r.txt.lock", ".h.csv.lock"}));
  locks.release();
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{});
}

// A lock file that someone replaced while it was held is not ours to remove:
// the holder of the new one keeps it.
TEST(RunLock, LettingGoRemovesOnlyItsOwnLockFile) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "r.txt";
  RunLock first;
  ASSERT_EQ(first.take_file(target), std::nullopt);
  std::filesystem::remove(lock_file_for_file(target));
  RunLock second;
  ASSERT_EQ(second.take_file(target), std::nullopt);
  first.release();
  EXPECT_TRUE(std::filesystem::exists(lock_file_for_file(target)));
  RunLock third;
  EXPECT_TRUE(third.take_file(target).has_value());
}

// Where no lock file can be made, the run goes on without a lock: its own
// output would fail there too.
TEST(RunLock, GoesOnWithoutALockWhereNoLockFileCanBeMade) {
  TempDir dir;
  RunLock lock;
  EXPECT_EQ(lock.take_file(dir.path() / "missing" / "r.txt"), std::nullopt);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(lock.unlocked_reason(), "No such file or directory");
  if (geteuid() != 0) {  // root may write into a read-only folder
    std::filesystem::create_directory(dir.path() / "read-only");
    chmod((dir.path() / "read-only").c_str(), 0555);
    EXPECT_EQ(lock.take_file(dir.path() / "read-only" / "r.txt"), std::nullopt);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.unlocked_reason(), "Permission denied");
    EXPECT_EQ(entry_names(dir.path() / "read-only"), std::set<std::string>{});
    chmod((dir.path() / "read-only").c_str(), 0755);
    std::filesystem::remove(dir.path() / "read-only");
  }
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{});
}

// What may stand at a lock file's name instead of a lock file.
enum class InTheWay {
  folder,
  dangling_link,
  link_to_file,
  link_to_folder,
  fifo,
  socket,
  device,
  hard_link
};

// Makes `kind` at `at`; false when the test may not (a device node needs root).
bool make_in_the_way(const std::filesystem::path& at, InTheWay kind) {
  const std::filesystem::path folder = at.parent_path();
  switch (kind) {
    case InTheWay::folder:
      return std::filesystem::create_directory(at);
    case InTheWay::dangling_link:
      std::filesystem::create_symlink("none", at);
      return true;
    case InTheWay::link_to_file:
      write_file(folder / "kept.txt", "kept");
      std::filesystem::create_symlink("kept.txt", at);
      return true;
    case InTheWay::link_to_folder:
      std::filesystem::create_directory(folder / "kept");
      std::filesystem::create_symlink("kept", at);
      return true;
    case InTheWay::fifo:
      return mkfifo(at.c_str(), 0644) == 0;
    case InTheWay::socket:
      return cascade::testing::make_socket_file(at);
    case InTheWay::device:
      return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case InTheWay::hard_link:
      write_file(folder / "kept.txt", "kept");
      std::filesystem::create_hard_link(folder / "kept.txt", at);
      return true;
  }
  return false;
}

// Something that is no lock file at the lock file's name refuses the run with
// a line naming it: going on unlocked would let a second run in beside the
// first. It is left as it was, and nothing is written through it.
TEST(RunLock, ANameTakenByAnythingButALockFileRefusesEveryRun) {
  struct Blocked {
    const char* what;
    InTheWay kind;
    std::string in_the_way;
  };
  const Blocked cases[] = {
      {"a folder", InTheWay::folder, "a folder"},
      {"a dangling link", InTheWay::dangling_link, "a symbolic link"},
      {"a link to a file", InTheWay::link_to_file, "a symbolic link"},
      {"a link to a folder", InTheWay::link_to_folder, "a symbolic link"},
      {"a FIFO", InTheWay::fifo, "a FIFO"},
      {"a socket", InTheWay::socket, "a socket"},
      {"a device node", InTheWay::device, "a character device"},
      {"a hard link to another file", InTheWay::hard_link, "a hard link to another file"},
  };
  const Target targets[] = {{"a file", LockedKind::file, ""}, {"a folder", LockedKind::folder, ""}};
  for (const Target& t : targets) {
    for (const Blocked& c : cases) {
      SCOPED_TRACE(std::string(t.what) + ", " + c.what);
      TempDir dir;
      const std::filesystem::path target = dir.path() / "out";
      std::filesystem::create_directory(target);
      const std::filesystem::path lock_path = lock_file(t.kind, target);
      if (!make_in_the_way(lock_path, c.kind)) {
        ASSERT_NE(geteuid(), 0u) << "root makes device nodes";
        continue;
      }
      const FolderSnapshot before = folder_snapshot(dir.path());
      for (int run = 0; run < 2; ++run) {  // a first run and a second beside it
        RunLock lock;
        const std::optional<LockRefusal> refused = take(lock, t.kind, target);
        ASSERT_TRUE(refused.has_value());
        EXPECT_FALSE(lock.held());
        EXPECT_FALSE(refused->busy());
        EXPECT_EQ(refused->in_the_way, c.in_the_way);
        EXPECT_EQ(refused->lock_file, lock_path);
        EXPECT_EQ(RunLock::refusal(lock_path, t.kind)->in_the_way, c.in_the_way);
      }
      OutputLocks locks;
      locks.add_file("the result file", dir.path() / "r.txt");
      if (t.kind == LockedKind::file) locks.add_file("the history", target);
      if (t.kind == LockedKind::folder) locks.add_folder("the result folder", target);
      const std::string what = t.kind == LockedKind::file ? "the history" : "the result folder";
      EXPECT_EQ(locks.take(), what + " \"" + target.string() +
                                  "\" can not be locked: its lock file \"" + lock_path.string() +
                                  "\" is " + c.in_the_way + ", not a lock file; remove it");
      EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir.path())), "")
          << "no lock file is made for the other output either";
    }
  }
}

// A lock file left behind that may not be written (made by another user, or
// made read-only) is still the lock: two runs contend for it as for any.
TEST(RunLock, AReadOnlyLockFileLeftBehindStillKeepsASecondRunOut) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "r.txt";
  write_file(lock_file_for_file(target), "");
  chmod(lock_file_for_file(target).c_str(), 0444);
  RunLock first;
  ASSERT_EQ(first.take_file(target), std::nullopt);
  EXPECT_TRUE(first.held());
  RunLock second;
  const std::optional<LockRefusal> busy = second.take_file(target);
  ASSERT_TRUE(busy.has_value());
  EXPECT_TRUE(busy->busy());
  first.release();
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace cascade
