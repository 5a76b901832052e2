// ruleopt --records: the robust search end to end on the hand-made data set.
// Its final candidates' objectives are rulerobust's columns on the same
// records to the last bit, its files are the same on any number of threads
// and after a kill and a resume, and what it is given wrong is refused with
// one line before anything is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "evaluation.h"
#include "exact_results.h"
#include "fixture_data.h"
#include "folder_snapshot.h"
#include "held_run.h"
#include "program_run.h"
#include "robust_objectives.h"
#include "robustness_file.h"
#include "search_checkpoint.h"

namespace cascade {
namespace {

using testing::BackgroundRun;
using testing::ProgramRun;
using testing::read_file;
using testing::run_in;
using testing::run_program;
using testing::shell_quoted;

const std::vector<std::string> SMALL_RUN{"--seed",        "17", "--population", "8",
                                         "--generations", "2",  "--records",    "3"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The three files a robust search writes.
struct RobustFiles {
  std::string result, exact, robustness;
  bool operator==(const RobustFiles&) const = default;
};

class RuleoptRobustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("ruleopt_robust");
    testing::write_data_set(testing::fixture_data(), dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ProgramRun ruleopt(const std::vector<std::string>& args) {
    return run_program(RULEOPT_PATH, args, dir_);
  }
  RobustFiles files() const {
    return {read_file(dir_ / "My_NSGA2.txt"), read_file(dir_ / "My_NSGA2.exact.csv"),
            read_file(dir_ / ROBUSTNESS_FILE)};
  }

  std::filesystem::path dir_;
};

// The final candidates of a small run of each search, with other measures
// and records: their values in the exact file are the minimised measures as
// the result file shows them, the measures being rulerobust's columns for
// them on the same records; the robustness file ruleopt writes is the very
// file rulerobust writes there.
TEST_F(RuleoptRobustTest, FinalObjectivesAreRulerobustsColumnsOnTheSameRecordsBitForBit) {
  struct Case {
    std::vector<std::string> search;
    std::vector<std::string> records;  // the options both programs take alike
    std::string records_seed;
    std::string measures;
  };
  const Case cases[] = {
      {{}, {}, "1", DEFAULT_ROBUST_OBJECTIVES},
      {{"--algorithm", "adaptive"},
       {"--method", "generator", "--spread", "1.2", "--require", "guarantee>=60,spill<=40"},
       "5",
       "historical_revenue,share_meeting,sd_spill"},
      {{"--operators", "textbook"},
       {"--inflow-scale", "0.9"},
       "3",
       "mean_revenue,worst_guarantee,worst_spill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measures);
    const ProgramRun run = ruleopt(
        with(with(SMALL_RUN, c.search),
             with(c.records, {"--records-seed", c.records_seed, "--objectives", c.measures})));
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun robust = run_program(
        RULEROBUST_PATH,
        with(c.records, {"--records", "3", "--seed", c.records_seed, "--out", "rr.csv"}), dir_);
    ASSERT_EQ(robust.status, 0) << robust.err;
    EXPECT_EQ(read_file(dir_ / ROBUSTNESS_FILE), read_file(dir_ / "rr.csv"));

    RobustnessRun lines;
    std::vector<RobustnessRow> rows;
    ASSERT_EQ(read_robustness_file(dir_ / "rr.csv", lines, rows), std::nullopt);
    EXPECT_EQ(lines.sample, "in-sample");
    EXPECT_EQ(lines.front_values, c.measures);
    ExactResults exact;
    bool present = false;
    ASSERT_EQ(read_exact_results(dir_ / "My_NSGA2.exact.csv", exact, present), std::nullopt);
    ASSERT_EQ(exact.candidates.size(), rows.size());
    EXPECT_EQ(exact.note("objectives"), c.measures);
    EXPECT_EQ(exact.note("records"), "3");
    EXPECT_EQ(exact.note("records seed"), c.records_seed);
    RobustMeasures measures{};
    ASSERT_EQ(parse_robust_measures(c.measures, !lines.require.empty(), measures), std::nullopt);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ObjectiveVector objectives{};
      for (int k = 0; k < ROBUST_OBJECTIVES; ++k)
        objectives[k] = minimised(measures[k], measure_value(rows[i], measures[k]));
      EXPECT_EQ(exact.candidates[i].values, shown_values(objectives)) << "candidate " << i;
    }
  }
}

TEST_F(RuleoptRobustTest, OneTwoAndFourThreadsWriteTheSameFiles) {
  for (const auto& search : {std::vector<std::string>{}, {"--algorithm", "adaptive"}}) {
    std::optional<RobustFiles> first;
    for (const char* threads : {"1", "2", "4"}) {
      const ProgramRun run = ruleopt(with(with(SMALL_RUN, search), {"--threads", threads}));
      ASSERT_EQ(run.status, 0) << run.err;
      if (!first) first = files();
      EXPECT_EQ(files(), *first) << threads << " threads";
    }
    EXPECT_FALSE(first->robustness.empty());
  }
}

// The programs that read a search's files read a robust search's: its
// robustness.csv is compared with the front by its measures (in-sample) or
// its genes, and one left by a robust search is not taken for the front of a
// classic search run later in the same folder.
TEST_F(RuleoptRobustTest, EveryReaderTakesTheFilesOfARobustSearch) {
  ASSERT_EQ(ruleopt(with(SMALL_RUN, {"--history", "history.csv"})).status, 0);
  const struct {
    std::filesystem::path program;
    std::vector<std::string> args;
  } readers[] = {
      {RULEPICK_PATH, {"--force"}},
      {RULEPICK_PATH, {"--robust", "--force"}},
      {RULEREPORT_PATH, {".", "--out", "report.html", "--strict"}},
      {STUDY_FRONT_PATH, {"My_NSGA2.txt"}},
      {RULEROBUST_PATH, {"--records", "4", "--seed", "2"}},
      {RULEPICK_PATH, {"--robust", "--force"}},  // on the fresh records
  };
  for (const auto& r : readers) {
    const ProgramRun run = run_program(r.program, r.args, dir_);
    EXPECT_EQ(run.status, 0) << r.program.filename() << " " << r.args.front() << ": " << run.err;
  }
  RobustnessRun lines;
  std::vector<RobustnessRow> rows;
  ASSERT_EQ(read_robustness_file(dir_ / ROBUSTNESS_FILE, lines, rows), std::nullopt);
  EXPECT_EQ(lines.sample, "");
  EXPECT_EQ(lines.front_values, DEFAULT_ROBUST_OBJECTIVES);
  // A classic search in the same folder leaves that robustness.csv behind.
  ASSERT_EQ(ruleopt({"--seed", "17", "--population", "8", "--generations", "2"}).status, 0);
  const ProgramRun stale = run_program(RULEPICK_PATH, {"--robust", "--force"}, dir_);
  EXPECT_EQ(stale.status, 2);
  EXPECT_EQ(stale.err,
            "rulepick: robustness.csv was made for other candidates than those of My_NSGA2.txt "
            "(its \"# front genes:\" line): it is of another front (run rulerobust again)\n");
}

// The generation of the checkpoint in `file`, or -1 while there is none.
int checkpoint_generation(const std::filesystem::path& file) {
  Checkpoint checkpoint;
  if (!std::filesystem::exists(file) || read_checkpoint(file, checkpoint)) return -1;
  return checkpoint.state.generation;
}

// Killed after the checkpoint of generation 1, then resumed with the
// checkpoint alone (the records' settings taken from it and the records made
// again), the run writes the files of one that never stopped.
TEST_F(RuleoptRobustTest, AKilledRunResumesToTheFilesOfARunThatNeverStopped) {
  const std::vector<std::string> run_options =
      with(SMALL_RUN, {"--method", "generator", "--records-seed", "9", "--generations", "3"});
  for (const auto& search : {std::vector<std::string>{}, {"--algorithm", "adaptive"}}) {
    const std::vector<std::string> options = with(run_options, search);
    ASSERT_EQ(ruleopt(with(options, {"--threads", "2"})).status, 0);
    const RobustFiles uninterrupted = files();
    for (const char* name : {"My_NSGA2.txt", "My_NSGA2.exact.csv", ROBUSTNESS_FILE, "ck.bin"})
      std::filesystem::remove(dir_ / name);
    {
      BackgroundRun run(RULEOPT_HELD_PATH,
                        with(with({"1"}, options), {"--threads", "1", "--checkpoint", "ck.bin",
                                                    "--checkpoint-every", "1"}),
                        dir_);
      ASSERT_TRUE(run.wait_until([&] { return checkpoint_generation(dir_ / "ck.bin") == 1; }))
          << run.wait().err;
      run.send(SIGKILL);
      run.wait();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / ROBUSTNESS_FILE));
    const ProgramRun resumed = ruleopt({"--resume", "ck.bin", "--threads", "2"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(files(), uninterrupted);
  }
}

// A checkpoint of a robust search is of its records: other record options, a
// classic search, or records that come out otherwise than those it was
// written with are refused before anything is written.
TEST_F(RuleoptRobustTest, ACheckpointOfOtherRecordsIsRefused) {
  ASSERT_EQ(ruleopt(with(SMALL_RUN, {"--checkpoint", "ck.bin"})).status, 0);
  ASSERT_EQ(ruleopt({"--seed", "17", "--population", "8", "--generations", "2", "--checkpoint",
                     "classic.bin", "--out", "classic.txt"})
                .status,
            0);
  // The same checkpoint, but for records that come out otherwise.
  Checkpoint checkpoint;
  ASSERT_EQ(read_checkpoint(dir_ / "ck.bin", checkpoint), std::nullopt);
  for (SettingText& setting : checkpoint.settings)
    if (setting.name == "records checksum") setting.value = "00000000";
  testing::write_file(dir_ / "other.bin", checkpoint_bytes(checkpoint));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--resume", "ck.bin", "--records-seed", "2"},
       "The checkpoint ck.bin is of another search: records seed 1 in it, 2 here\n"},
      {{"--resume", "ck.bin", "--records", "4"},
       "The checkpoint ck.bin is of another search: records 3 in it, 4 here\n"},
      {{"--resume", "ck.bin", "--objectives", "mean_revenue,p10_guarantee,p90_spill"},
       "The checkpoint ck.bin is of another search: objectives p10_revenue,p10_guarantee,"
       "p90_spill in it, mean_revenue,p10_guarantee,p90_spill here\n"},
      {{"--resume", "classic.bin", "--records", "3"},
       "The checkpoint classic.bin is of another search: records not in it, 3 here\n"},
      {{"--resume", "other.bin"},
       "The checkpoint other.bin is of another search: records checksum 00000000 in it, "},
  };
  const testing::FolderSnapshot before = testing::folder_snapshot(dir_);
  for (const auto& c : cases) {
    const ProgramRun run = ruleopt(c.args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(testing::snapshot_difference(before, testing::folder_snapshot(dir_)), "");
  }
}

// Wrong record options, and a robust option anywhere it does not belong, are
// refused with one line that names the option, status 2 and the folder as it
// was.
TEST_F(RuleoptRobustTest, WhatIsGivenWrongIsRefusedWithOneLineAndNothingWritten) {
  const std::string ruleopt_exe = shell_quoted(RULEOPT_PATH);
  const std::string small = " --population 8 --generations 1";
  const struct {
    std::string command;
    std::string line;  // the whole line, or its start when it ends in "..."
  } cases[] = {
      {ruleopt_exe + small + " --records 0",
       "ruleopt: --records '0' is not a whole number from 1 to 100000"},
      {ruleopt_exe + small + " --records 100001",
       "ruleopt: --records '100001' is not a whole number from 1 to 100000"},
      {ruleopt_exe + small + " --records 3 --objectives p10_revenue,p10_profit,p90_spill",
       "ruleopt: --objectives: \"p10_profit\" is not a measure of robustness.csv (historical, "
       "mean, sd, p10, p90 or worst, then _ and revenue, guarantee or spill; or share_meeting)"},
      {ruleopt_exe + small + " --records 3 --objectives p10_revenue,share_meeting,p90_spill",
       "ruleopt: --objectives: share_meeting needs --require: it is the share of records in "
       "which a candidate meets those thresholds"},
      {ruleopt_exe + small + " --records 3 --objectives regret_revenue,p10_guarantee,p90_spill",
       "ruleopt: --objectives: \"regret_revenue\" measures a candidate against the others of "
       "its front, which the search changes from one generation to the next: it can not be a "
       "search objective"},
      {ruleopt_exe + small + " --records 3 --require 'revenue>48'",
       "ruleopt: --require: \"revenue>48\" is not NAME>=LIMIT or NAME<=LIMIT"},
      {ruleopt_exe + small + " --records 3 --method wavelet",
       "ruleopt: --method 'wavelet' is not bootstrap or generator"},
      {ruleopt_exe + small + " --objectives p10_revenue,p10_guarantee,p90_spill",
       "ruleopt: --objectives applies to a search on records (--records N) only"},
      {ruleopt_exe + small + " --records-seed 4",
       "ruleopt: --records-seed applies to a search on records (--records N) only"},
      {ruleopt_exe + small + " --spread 1.2",
       "ruleopt: --spread applies to a search on records (--records N) only"},
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory alone exceeds such a limit
      // 100,000 records of the hand-made data set do not fit in 200 MB.
      {"ulimit -v 200000 && exec " + ruleopt_exe + small + " --threads 1 --records 100000",
       "ruleopt: --records 100000: 100000 records of this data set would need ..."},
#endif
      // rulesearch stays as it is: it takes no option at all.
      {shell_quoted(RULESEARCH_PATH) + " --records 3",
       "rulesearch: unexpected argument \"--records\": rulesearch takes none (see rulesearch "
       "--help)"},
      {shell_quoted(RULESEARCH_PATH) + " --objectives p10_revenue,p10_guarantee,p90_spill",
       "rulesearch: unexpected argument \"--objectives\": rulesearch takes none (see rulesearch "
       "--help)"},
  };
  testing::write_file(dir_ / "My_NSGA2.txt", "earlier result");
  const testing::FolderSnapshot before = testing::folder_snapshot(dir_);
  for (const auto& c : cases) {
    const ProgramRun run = run_in(dir_, c.command);
    EXPECT_EQ(run.status, 2) << c.command << ": " << run.err;
    if (c.line.ends_with("...")) {
      EXPECT_EQ(run.err.rfind(c.line.substr(0, c.line.size() - 3), 0), 0u) << run.err;
      EXPECT_NE(run.err.find(" of memory, more than the "), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      EXPECT_EQ(run.err, c.line + "\n") << c.command;
    }
    EXPECT_EQ(testing::snapshot_difference(before, testing::folder_snapshot(dir_)), "")
        << c.command;
  }
}

}  // namespace
}  // namespace cascade
