// The one writer of output files: a file appears complete or not at all, an
// existing file is replaced or refused as asked, and a failure says what kind
// it is, leaves the old file and no temporary file behind.
#include "replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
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
