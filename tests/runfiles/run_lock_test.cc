// The lock on a run's output: one holder at a time, named by its process id;
// the lock file goes with the holder, and one left behind by a run that was
// killed does not stand in the way. Two RunLock objects of one process take
// separate locks, as two runs do.
#include "run_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "program_run.h"

namespace cascade {
namespace {

using testing::entry_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string OWN_PID = std::to_string(getpid());

struct Target {
  const char* what;
  LockedKind kind;
  std::string reason;  // of a refusal, after "another run (process <pid>)"
};

std::optional<BusyOutput> take(RunLock& lock, LockedKind kind, const std::filesystem::path& path) {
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
    const std::optional<BusyOutput> busy = take(second, t.kind, target);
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

TEST(RunLock, TheMessageNamesTheOutputAndTheHolder) {
  EXPECT_EQ(busy_message("the result file", "r.txt", {LockedKind::file, 1234}),
            "the result file \"r.txt\" is busy: another run (process 1234) writes it");
  // A holder that has not yet written its id.
  EXPECT_EQ(busy_message("the result folder", "out", {LockedKind::folder, 0}),
            "the result folder \"out\" is busy: another run writes there");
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
// output would fail there too, and nothing is written through a link.
TEST(RunLock, GoesOnWithoutALockWhereNoLockFileCanBeMade) {
  TempDir dir;
  write_file(dir.path() / "elsewhere", "kept");
  std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / ".linked.txt.lock");
  std::filesystem::create_directory(dir.path() / ".folder.txt.lock");
  const char* targets[] = {"missing/r.txt", "linked.txt", "folder.txt"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    RunLock lock;
    EXPECT_EQ(lock.take_file(dir.path() / target), std::nullopt);
    EXPECT_FALSE(lock.held());
  }
  EXPECT_EQ(read_file(dir.path() / "elsewhere"), "kept");
  EXPECT_EQ(entry_names(dir.path()),
            (std::set<std::string>{"elsewhere", ".linked.txt.lock", ".folder.txt.lock"}));
}

}  // namespace
}  // namespace cascade
