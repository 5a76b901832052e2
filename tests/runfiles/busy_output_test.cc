// One run per output at a time, end to end: while a run holds its outputs (the
// tests' build of its program holds it there, see held_run.h), a second run
// into any of them is refused at once with one line that names the output and
// the first run's process, and touches nothing; once the first has ended, or
// was killed and left its lock file behind, the next run goes ahead.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "folder_snapshot.h"
#include "held_run.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using cascade::testing::BackgroundRun;
using cascade::testing::folder_snapshot;
using cascade::testing::HELD_LINE;
using cascade::testing::ProgramRun;
using cascade::testing::run_program_within;
using cascade::testing::snapshot_difference;
using cascade::testing::TempDir;

// A safety net for runs that end in well under a second.
constexpr int SECONDS_TO_END = 120;

// A program, its tests' build that holds once the outputs are locked, and the
// arguments that go before the program's own for that build.
struct Program {
  const char* exe;
  const char* held;
  std::vector<std::string> hold_args;
  int complete;  // the status of a complete run
};

const Program RULESIM{RULESIM_EXE, RULESIM_HELD_EXE, {}, 0};
const Program RULESEARCH{RULESEARCH_EXE, RULESEARCH_HELD_EXE, {}, 1};
const Program RULEOPT{RULEOPT_EXE, RULEOPT_HELD_EXE, {"locked"}, 0};

struct Invocation {
  const Program* program;
  std::vector<std::string> args;
};

struct Case {
  const char* what;
  Invocation first;
  Invocation second;   // refused while the first holds the output
  std::string output;  // the refusal up to " is busy"
  const char* writes;  // "it" or "there"
  const char* lock;    // the lock file of the output they share
};

std::vector<std::string> small_search(std::vector<std::string> more) {
  std::vector<std::string> args{"--seed",        "7", "--population", "4",
                                "--generations", "1", "--threads",    "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"rulesim --out",
       {&RULESIM, {"--out", "out"}},
       {&RULESIM, {"--out", "out"}},
       "rulesim: the result folder \"out\"",
       "there",
       "out/.cascade-rules.lock"},
      {"rulesim --csv",
       {&RULESIM, {"--out", "a", "--csv", "days.csv"}},
       {&RULESIM, {"--out", "b", "--csv", "days.csv"}},
       "rulesim: the CSV file \"days.csv\"",
       "it",
       ".days.csv.lock"},
      {"rulesearch",
       {&RULESEARCH, {}},
       {&RULESEARCH, {}},
       "rulesearch: the result file \"My_NSGA2.txt\"",
       "it",
       ".My_NSGA2.txt.lock"},
      {"ruleopt beside rulesearch",
       {&RULESEARCH, {}},
       {&RULEOPT, small_search({})},
       "ruleopt: the result file \"My_NSGA2.txt\"",
       "it",
       ".My_NSGA2.txt.lock"},
      {"ruleopt --out",
       {&RULEOPT, small_search({"--out", "r.txt"})},
       {&RULEOPT, small_search({"--out", "r.txt"})},
       "ruleopt: the result file \"r.txt\"",
       "it",
       ".r.txt.lock"},
      {"ruleopt --history",
       {&RULEOPT, small_search({"--out", "a.txt", "--history", "h.csv"})},
       {&RULEOPT, small_search({"--out", "b.txt", "--history", "h.csv"})},
       "ruleopt: the history \"h.csv\"",
       "it",
       ".h.csv.lock"},
      {"ruleopt --checkpoint",
       {&RULEOPT, small_search({"--out", "a.txt", "--checkpoint", "ck.bin"})},
       {&RULEOPT, small_search({"--out", "b.txt", "--checkpoint", "ck.bin"})},
       "ruleopt: the checkpoint \"ck.bin\"",
       "it",
       ".ck.bin.lock"},
  };
  return all;
}

// Lock files anywhere below `dir`.
std::vector<std::string> lock_files(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".lock") found.push_back(entry.path().string());
  }
  return found;
}

class BusyOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cascade::testing::write_data_set(cascade::testing::fixture_data(), dir());
    std::string rule;
    for (int i = 0; i < 48; ++i) rule += "0.5\n";
    cascade::testing::write_file(dir() / "xinput.txt", rule);
    for (const char* folder : {"out", "a", "b"}) fs::create_directory(dir() / folder);
  }

  const fs::path& dir() const { return folder_.path(); }

  // The tests' build of the run's program, held once its outputs are locked.
  std::unique_ptr<BackgroundRun> start_held(const Invocation& run) const {
    std::vector<std::string> args = run.program->hold_args;
    args.insert(args.end(), run.args.begin(), run.args.end());
    auto held = std::make_unique<BackgroundRun>(run.program->held, args, dir());
    const bool reached = held->wait_until([&] { return held->out_so_far() == HELD_LINE; });
    EXPECT_TRUE(reached) << held->wait().err;
    return held;
  }

  // Releases a held run and expects it to complete.
  static void release(BackgroundRun& held, const Invocation& run, const std::string& what) {
    held.send(SIGUSR1);
    const ProgramRun ended = held.wait_within(SECONDS_TO_END);
    EXPECT_EQ(ended.status, run.program->complete) << what << ": " << ended.out << ended.err;
  }

  // A run of the second kind gets past the lock, completes and removes the
  // lock file of the shared output.
  void expect_next_run_goes_ahead(const Case& c) const {
    const std::unique_ptr<BackgroundRun> next = start_held(c.second);
    release(*next, c.second, c.what);
    EXPECT_FALSE(fs::exists(dir() / c.lock));
  }

 private:
  TempDir folder_;
};

TEST_F(BusyOutputTest, ASecondRunIntoTheSameOutputIsRefusedAndTouchesNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<BackgroundRun> first = start_held(c.first);
    const cascade::testing::FolderSnapshot before = folder_snapshot(dir());

    const ProgramRun second =
        run_program_within(SECONDS_TO_END, c.second.program->exe, c.second.args, dir());
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, c.output + " is busy: another run (process " +
                              std::to_string(first->pid()) + ") writes " + c.writes + "\n");
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir())), "");

    // The first run goes on as if alone, and takes its lock file with it.
    release(*first, c.first, c.what);
    EXPECT_EQ(lock_files(dir()), std::vector<std::string>{});
    expect_next_run_goes_ahead(c);
    EXPECT_EQ(lock_files(dir()), std::vector<std::string>{});
  }
}

TEST_F(BusyOutputTest, ALockFileLeftByAKilledRunDoesNotBlockTheNextRun) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<BackgroundRun> first = start_held(c.first);
    first->send(SIGKILL);
    EXPECT_EQ(first->wait().status, 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(dir() / c.lock));
    expect_next_run_goes_ahead(c);
  }
}

// A folder or a dangling link at the lock file's name once let a run go on
// unlocked, so that a second run wrote beside the first; now every run is
// refused with one line that names the lock file, and nothing is touched.
TEST_F(BusyOutputTest, ALockFileNameTakenByAFolderOrALinkRefusesTheRun) {
  for (const Case& c : cases()) {
    for (const bool folder : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (folder ? ", a folder" : ", a dangling link"));
      const fs::path lock = dir() / c.lock;
      if (folder) {
        fs::create_directory(lock);
      } else {
        fs::create_symlink("gone", lock);
      }
      const cascade::testing::FolderSnapshot before = folder_snapshot(dir());
      const ProgramRun run =
          run_program_within(SECONDS_TO_END, c.second.program->exe, c.second.args, dir());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, c.output + " can not be locked: its lock file \"" + c.lock + "\" is " +
                             (folder ? "a folder" : "a symbolic link") +
                             ", not a lock file; remove it\n");
      EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir())), "");
      fs::remove(lock);
    }
  }
}

}  // namespace
