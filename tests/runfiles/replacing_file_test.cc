// The one writer of output files: a file appears complete or not at all, an
// existing file is replaced or refused as asked, and a failure says what kind
// it is, leaves the old file and no temporary file behind.
#include "replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "program_run.h"
#include "whole_file.h"

namespace cascade {
namespace {

using testing::entry_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Case {
  const char* what;
  const char* target;  // below the folder, which holds "old.txt" and the folder "sub"
  Overwrite overwrite;
  std::optional<FailureKind> failure;
  std::set<std::string> entries_after;
};

TEST(ReplacingFile, WritesWholeOrLeavesTheFolderAsItWas) {
  const Case cases[] = {
      {"a new file", "new.txt", Overwrite::refuse, std::nullopt, {"old.txt", "sub", "new.txt"}},
      {"replacing a file", "old.txt", Overwrite::replace, std::nullopt, {"old.txt", "sub"}},
      {"refusing to replace a file",
       "old.txt",
       Overwrite::refuse,
       FailureKind::exists,
       {"old.txt", "sub"}},
      {"a folder in the way",
       "sub",
       Overwrite::replace,
       FailureKind::cannot_create,
       {"old.txt", "sub"}},
      {"a missing folder",
       "none/new.txt",
       Overwrite::replace,
       FailureKind::cannot_create,
       {"old.txt", "sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.path() / "old.txt", "old");
    std::filesystem::create_directory(dir.path() / "sub");
    const std::filesystem::path target = dir.path() / c.target;
    const std::optional<Failure> failure = replace_file(target, "new", c.overwrite);
    ASSERT_EQ(failure.has_value(), c.failure.has_value()) << (failure ? failure->message : "");
    if (failure) {
      EXPECT_EQ(failure->kind, *c.failure);
      EXPECT_FALSE(failure->message.empty()) << "the reason is given";
      EXPECT_EQ(read_file(dir.path() / "old.txt"), "old");
    } else {
      EXPECT_EQ(read_file(target), "new");
    }
    EXPECT_EQ(entry_names(dir.path()), c.entries_after) << "no temporary file is left";
  }
}

TEST(ReplacingFile, ADiscardedStreamLeavesTheTargetAlone) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "result.txt";
  write_file(target, "old");
  {
    ReplacingFile file;
    ASSERT_EQ(file.create(target), std::nullopt);
    std::fputs("half", file.stream());
    std::fflush(file.stream());
  }  // gone without commit(), as when a run fails half way
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{"result.txt"});
  ReplacingFile file;
  ASSERT_EQ(file.create(target), std::nullopt);
  std::fputs("whole", file.stream());
  ASSERT_EQ(file.commit(), std::nullopt);
  EXPECT_EQ(read_file(target), "whole");
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{"result.txt"});
}

// A process that has ended: a child that exits at once, waited for.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The temporary file carries the writer's process id; what a killed writer
// left is removed by the next writer of the same target, and nothing else is.
TEST(ReplacingFile, RemovesOnlyTheTemporaryFilesOfEndedWritersOfTheSameTarget) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "r.txt";
  {
    ReplacingFile file;
    ASSERT_EQ(file.create(target), std::nullopt);
    const std::set<std::string> entries = entry_names(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string prefix = "r.txt.partial-" + std::to_string(getpid()) + "-";
    const std::string& name = *entries.begin();
    ASSERT_TRUE(name.starts_with(prefix)) << name;
    const std::string unique = name.substr(prefix.size());
    EXPECT_EQ(unique.size(), 6u) << name;
    EXPECT_TRUE(std::all_of(unique.begin(), unique.end(), [](unsigned char c) {
      return std::isalnum(c) != 0;
    })) << name;
  }

  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(getpid());
  const std::string killed_writers_file = "r.txt.partial-" + ended + "-a1B2c3";
  const std::set<std::string> kept = {
      "r.txt.partial-" + running + "-a1B2c3",     // a writer that still runs
      "other.txt.partial-" + ended + "-a1B2c3",   // another target
      "r.txt.partial-" + ended + "-a1B2c3.keep",  // not a temporary file's name
      "r.txt.partial-" + ended,                   // nor is this
      "r.txt.a1B2c3",                             // nor one without the writer
  };
  write_file(dir.path() / killed_writers_file, "half");
  for (const std::string& name : kept) write_file(dir.path() / name, "other");

  ASSERT_EQ(replace_file(target, "new"), std::nullopt);
  EXPECT_EQ(read_file(target), "new");
  std::set<std::string> expected = kept;
  expected.insert("r.txt");
  EXPECT_EQ(entry_names(dir.path()), expected);
}

// A symbolic link at the target is replaced by the file; the file it points
// to is left as it was.
TEST(ReplacingFile, ReplacesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  write_file(dir.path() / "elsewhere.txt", "old");
  std::filesystem::create_directory(dir.path() / "folder");
  const Case links[] = {
      {"a link to a file", "elsewhere.txt", Overwrite::replace, std::nullopt, {}},
      {"a dangling link", "none", Overwrite::replace, std::nullopt, {}},
      {"a link, not to be replaced", "elsewhere.txt", Overwrite::refuse, FailureKind::exists, {}},
  };
  for (const Case& c : links) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path target = dir.path() / "result.txt";
    std::filesystem::remove(target);
    std::filesystem::create_symlink(c.target, target);
    const std::optional<Failure> failure = replace_file(target, "new", c.overwrite);
    ASSERT_EQ(failure.has_value(), c.failure.has_value());
    EXPECT_EQ(read_file(dir.path() / "elsewhere.txt"), "old");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
    EXPECT_EQ(std::filesystem::is_symlink(target), c.failure.has_value());
    if (!failure) {
      EXPECT_EQ(read_file(target), "new");
    }
  }
}

// What stands at an output's name and may not become a regular file: made in
// the test's folder, the device node only where the test may make one (root).
enum class Hostile {
  folder,
  fifo,
  socket,
  device,
  read_only,
  link_to_folder,
  link_to_device,
  link_to_read_only
};

bool make_hostile(const std::filesystem::path& at, Hostile kind) {
  const std::filesystem::path aside = at.string() + ".aside";
  switch (kind) {
    case Hostile::folder:
      return std::filesystem::create_directory(at);
    case Hostile::fifo:
      return mkfifo(at.c_str(), 0644) == 0;
    case Hostile::socket:
      return cascade::testing::make_socket_file(at);
    case Hostile::device:  // the null device, so that a write into it would go unseen
      return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Hostile::read_only:
      write_file(at, "kept");
      return chmod(at.c_str(), 0444) == 0;
    case Hostile::link_to_folder:
      std::filesystem::create_directory(aside);
      std::filesystem::create_symlink(aside.filename(), at);
      return true;
    case Hostile::link_to_device:
      std::filesystem::create_symlink("/dev/null", at);
      return true;
    case Hostile::link_to_read_only:
      write_file(aside, "kept");
      chmod(aside.c_str(), 0444);
      std::filesystem::create_symlink(aside.filename(), at);
      return true;
  }
  return false;
}

// What is at `path` itself (not following a link), with a regular file's
// content: to show that a refusal left it exactly as it was.
std::string state_of(const std::filesystem::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "nothing";
  std::ostringstream state;
  state << status.st_mode << ' ' << status.st_rdev;
  if (S_ISREG(status.st_mode)) state << ' ' << read_file(path);
  if (S_ISLNK(status.st_mode)) state << " -> " << std::filesystem::read_symlink(path).string();
  return state.str();
}

// A folder, a device, a FIFO or a socket at the target, or a file nobody may
// write, directly or through a link: refused before anything is made, with
// the reason, and left as it was; neither replaced by a regular file nor
// written into.
TEST(ReplacingFile, RefusesATargetThatIsNoWritableRegularFile) {
  struct HostileCase {
    const char* what;
    Hostile kind;
    std::string reason;
  };
  const std::string device = "it is a character device, not a regular file";
  const HostileCase cases[] = {
      {"a folder", Hostile::folder, "Is a directory"},
      {"a FIFO", Hostile::fifo, "it is a FIFO, not a regular file"},
      {"a socket", Hostile::socket, "it is a socket, not a regular file"},
      {"a device node", Hostile::device, device},
      {"a read-only file", Hostile::read_only, "it is read-only"},
      {"a link to a folder", Hostile::link_to_folder, "Is a directory"},
      {"a link to a device", Hostile::link_to_device, device},
      {"a link to a read-only file", Hostile::link_to_read_only, "it is read-only"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::filesystem::path target = dir.path() / "result.txt";
    if (!make_hostile(target, c.kind)) {
      ASSERT_EQ(c.kind, Hostile::device) << "only a device node needs more than a folder";
      ASSERT_NE(geteuid(), 0u) << "root makes device nodes";
      continue;  // not root: the link to /dev/null stands for a device
    }
    const std::set<std::string> entries = entry_names(dir.path());
    const std::string before = state_of(target);
    for (const Overwrite overwrite : {Overwrite::replace, Overwrite::refuse}) {
      const std::optional<Failure> failure = replace_file(target, "new", overwrite);
      ASSERT_TRUE(failure.has_value());
      if (overwrite == Overwrite::replace) {
        EXPECT_EQ(failure->kind, FailureKind::cannot_create);
        EXPECT_EQ(failure->message, c.reason);
      } else {
        EXPECT_EQ(failure->kind, FailureKind::exists);
      }
      EXPECT_EQ(state_of(target), before);
      EXPECT_EQ(entry_names(dir.path()), entries) << "no temporary file is made";
    }
    EXPECT_EQ(write_whole_file(target, "new", Overwrite::replace),
              "cannot write " + target.string() + ": " + c.reason);
    EXPECT_EQ(the_file_failure("result file", *replace_file(target, "new")),
              "The result file can not be created: " + c.reason);
  }
}

// A FIFO made at the target while the file was written is not renamed over:
// the move refuses it as create() would have, and the temporary file goes.
TEST(ReplacingFile, ATargetThatTurnsHostileBeforeTheMoveIsRefusedThere) {
  TempDir dir;
  const std::filesystem::path target = dir.path() / "result.txt";
  ReplacingFile file;
  ASSERT_EQ(file.create(target), std::nullopt);
  std::fputs("whole", file.stream());
  ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
  const std::optional<Failure> failure = file.commit();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message, "it is a FIFO, not a regular file");
  EXPECT_TRUE(std::filesystem::is_fifo(target));
  EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{"result.txt"});
}

// Each caller names the file in its own words from the kind and the reason.
TEST(ReplacingFile, CallersWordTheFailureFromItsKind) {
  struct Wording {
    Failure failure;
    std::string words;
  };
  TempDir dir;
  write_file(dir.path() / "ck.bin", "old");
  const std::string existing = (dir.path() / "ck.bin").string();
  const std::string unreachable = (dir.path() / "none" / "ck.bin").string();
  EXPECT_EQ(write_whole_file(existing, "new", Overwrite::refuse), existing + " already exists");
  EXPECT_EQ(write_whole_file(unreachable, "new", Overwrite::replace),
            "cannot write " + unreachable + ": No such file or directory");
  const Wording wordings[] = {
      {{FailureKind::cannot_create, "Permission denied"},
       "The checkpoint ck.bin can not be created: Permission denied"},
      {{FailureKind::cannot_write, "No space left on device"},
       "The checkpoint ck.bin could not be written completely: No space left on device"},
      {{FailureKind::exists, "File exists"}, "The checkpoint ck.bin already exists"},
  };
  for (const Wording& w : wordings) {
    EXPECT_EQ(the_file_failure("checkpoint ck.bin", w.failure), w.words);
  }
}

}  // namespace
}  // namespace cascade
