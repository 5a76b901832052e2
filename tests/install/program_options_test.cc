// --help and --version of every program: usage or version on standard output,
// status 0, and the run folder exactly as it was (names, contents, file times).
// rulesearch, which takes no arguments, refuses any other one the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_data.h"
#include "folder_snapshot.h"
#include "program_run.h"
#include "program_version.h"

namespace {

using cascade::testing::folder_snapshot;
using cascade::testing::ProgramRun;
using cascade::testing::run_program;
using cascade::testing::snapshot_difference;
using cascade::testing::TempDir;
using cascade::testing::write_file;

struct Program {
  const char* name;
  const char* path;
};

const std::vector<Program>& programs() {
  static const std::vector<Program> all = {
      {"rulesearch", RULESEARCH_PATH}, {"ruleopt", RULEOPT_PATH},   {"rulesim", RULESIM_PATH},
      {"ruleeval", RULEEVAL_PATH},     {"rulepick", RULEPICK_PATH}, {"rulereport", RULEREPORT_PATH},
#ifdef RULECHECK_PATH
      {"rulecheck", RULECHECK_PATH},
#endif
#ifdef RULEROBUST_PATH
      {"rulerobust", RULEROBUST_PATH},
#endif
  };
  return all;
}

// A run folder as a planner has it: the data set, a rule, a search result,
// a history and an earlier report, any of which a program might write.
class RunFolder : public testing::Test {
 protected:
  void SetUp() override {
    cascade::testing::write_data_set(cascade::testing::fixture_data(), dir_.path());
    std::string rule;
    for (int i = 0; i < 48; ++i) rule += "0.5\n";
    write_file(dir_.path() / "xinput.txt", rule);
    for (const char* name : {"My_NSGA2.txt", "history.csv", "report.html", "sce1PP.txt"}) {
      write_file(dir_.path() / name, std::string("kept: ") + name + "\n");
    }
    before_ = folder_snapshot(dir_.path());
  }

  std::string change() const { return snapshot_difference(before_, folder_snapshot(dir_.path())); }

  TempDir dir_;
  cascade::testing::FolderSnapshot before_;
};

TEST_F(RunFolder, HelpOfEveryProgramPrintsUsageAndTouchesNoFile) {
  for (const Program& p : programs()) {
    const ProgramRun run = run_program(p.path, {"--help"}, dir_.path());
    EXPECT_EQ(run.status, 0) << p.name;
    EXPECT_TRUE(run.out.starts_with("Usage")) << p.name << ": " << run.out;
    EXPECT_NE(run.out.find(p.name), std::string::npos) << p.name << ": " << run.out;
    EXPECT_EQ(run.err, "") << p.name;
    EXPECT_EQ(change(), "") << p.name;
  }
}

TEST_F(RunFolder, VersionOfEveryProgramNamesProjectVersionAndCommitAndTouchesNoFile) {
  for (const Program& p : programs()) {
    const ProgramRun run = run_program(p.path, {"--version"}, dir_.path());
    EXPECT_EQ(run.status, 0) << p.name;
    EXPECT_EQ(run.out, cascade::version_line(p.name) + "\n");
    EXPECT_TRUE(run.out.starts_with(std::string(p.name) + " (cascade-rules " CASCADE_VERSION))
        << run.out;
    EXPECT_EQ(run.err, "") << p.name;
    EXPECT_EQ(change(), "") << p.name;
  }
}

// Started by mistake with arguments, rulesearch would empty My_NSGA2.txt and
// search for minutes; it stops with one line instead.
TEST_F(RunFolder, RulesearchRefusesEveryOtherArgument) {
  const std::vector<std::vector<std::string>> cases = {
      {"--seed", "5"}, {"My_NSGA2.txt"}, {"--help=yes"}, {"-v"}, {""}};
  for (const auto& args : cases) {
    const ProgramRun run = run_program(RULESEARCH_PATH, args, dir_.path());
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "rulesearch: unexpected argument \"" + args[0] +
                           "\": rulesearch takes none (see rulesearch --help)\n");
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(change(), "") << args[0];
  }
}

}  // namespace
