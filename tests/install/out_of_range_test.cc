// Every program on a data set that drives the model out of range: a local
// inflow of 1e308 m3/s is a finite number, so the loader takes it, but the
// objectives come out as NaN. Each program stops with one line that names the
// rule and points to rulecheck, and leaves the run folder as it was: no NaN
// reaches a result, a history, a checkpoint, a CSV file or a page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "folder_snapshot.h"
#include "population_text.h"
#include "program_run.h"
#include "report_run_folder.h"

namespace {

using cascade::testing::folder_snapshot;
using cascade::testing::ProgramRun;
using cascade::testing::read_file;
using cascade::testing::run_in;
using cascade::testing::shell_quoted;
using cascade::testing::snapshot_difference;
using cascade::testing::TempDir;
using cascade::testing::write_file;

const std::string OUT_OF_RANGE =
    " has an objective that is not a number: the data set drives the model out of range; run "
    "rulecheck on it\n";

// The fixture data set with row 100 of intervalflow.txt set to 1e308 in both
// columns, and a rule.
class OutOfRange : public testing::Test {
 protected:
  void SetUp() override {
    cascade::testing::write_data_set(cascade::testing::fixture_data(), dir_.path());
    set_row_100("1e308\t1e308");
    write_file(dir_.path() / "xinput.txt", tools_test::gene_file_text(0));
    tools_test::write_stub_runtime(runtime_.path());
  }

  // A search result and the outputs of an earlier run, as a user finds them.
  void write_run_files() {
    write_file(dir_.path() / "My_NSGA2.txt",
               tools_test::population_text({{150.0, 99.0, 20.0}, {140.0, 98.0, 10.0}}));
    for (const char* name : {"search-history.csv", "report.html", "daily.csv"}) {
      write_file(dir_.path() / name, std::string("kept: ") + name + "\n");
    }
  }

  void set_row_100(const std::string& row) {
    const std::filesystem::path file = dir_.path() / "intervalflow.txt";
    std::ifstream in(file);
    std::string text;
    int number = 0;
    for (std::string line; std::getline(in, line);) text += (++number == 100 ? row : line) + "\n";
    in.close();
    write_file(file, text);
  }

  std::string path(const char* program) const { return shell_quoted(program); }

  TempDir dir_;
  TempDir runtime_;
};

TEST_F(OutOfRange, EveryProgramStopsWithOneLineNamingTheRuleAndWritesNothing) {
  struct Case {
    const char* what;
    std::string command;
    int status;
    std::string out;
    std::string err;
    const char* emptied = nullptr;  // rulesearch empties its result file first, as always
  };
  const std::string folder = dir_.path().string();
  const std::string ruleeval = path(RULEEVAL_PATH);
  const Case cases[] = {
      {"ruleeval, rules from a file", ruleeval + " xinput.txt", 2, "",
       "xinput.txt: rule 1" + OUT_OF_RANGE},
      {"ruleeval --detail, a search result", ruleeval + " --detail --threads 2 My_NSGA2.txt", 2, "",
       "My_NSGA2.txt: rule 1" + OUT_OF_RANGE},
      {"ruleeval, rules from standard input", ruleeval + " < xinput.txt", 2, "",
       "standard input: rule 1" + OUT_OF_RANGE},
      {"ruleopt",
       path(RULEOPT_PATH) + " --population 8 --generations 2 --seed 1 --threads 2 --history "
                            "search-history.csv --checkpoint run.ckpt",
       2, "", "Rule 1 of generation 0" + OUT_OF_RANGE},
      {"rulesearch", path(RULESEARCH_SMALL_PATH) + " 8 2 1 2 fast", 2,
       "Rule 1 of generation 0" + OUT_OF_RANGE, "", "My_NSGA2.txt"},
      {"rulesim", path(RULESIM_PATH) + " --csv daily.csv", 2,
       "The rule of xinput.txt" + OUT_OF_RANGE, ""},
      {"rulereport",
       path(RULEREPORT_PATH) + " " + shell_quoted(folder) + " --threads 2 --runtime " +
           shell_quoted(runtime_.path().string()),
       2, "",
       "rulereport: the candidate at position 0 of " + folder + "/My_NSGA2.txt" + OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    write_run_files();
    const auto before = folder_snapshot(dir_.path());
    const ProgramRun run = run_in(dir_.path(), c.command);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    auto after = folder_snapshot(dir_.path());
    if (c.emptied != nullptr) {
      EXPECT_EQ(read_file(dir_.path() / c.emptied), "") << c.what;
      after[c.emptied] = before.at(c.emptied);
    }
    EXPECT_EQ(snapshot_difference(before, after), "") << c.what;
  }
}

// The same data set without the stray value: every program runs, so the
// failures above come from that one row.
TEST_F(OutOfRange, TheDataSetWithoutTheStrayValueRuns) {
  set_row_100("80\t20");
  EXPECT_EQ(run_in(dir_.path(), path(RULEEVAL_PATH) + " xinput.txt").status, 0);
  EXPECT_EQ(run_in(dir_.path(), path(RULESIM_PATH)).status, 0);
}

}  // namespace
