// rulerobust end to end on a small front of the sample data set: the
// historical record and a kept record give exactly what ruleeval gives on
// them, the file is the same for any thread or rank count, and what it
// refuses leaves nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exact_results.h"
#include "program_run.h"
#include "robustness_file.h"
#include "run_lock.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

// A run folder: the sample data set and a front of eight candidates.
class RulerobustRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR))
      if (entry.path().filename() != "xinput.txt") fs::copy(entry.path(), dir_.path());
    const ProgramRun search = run_program(
        RULEOPT_EXE, {"--seed", "3", "--population", "8", "--generations", "2"}, dir_.path());
    ASSERT_EQ(search.status, 0) << search.err;
  }

  ProgramRun robust(std::vector<std::string> args) const {
    return run_program(RULEROBUST_EXE, std::move(args), dir_.path());
  }

  std::vector<cascade::RobustnessRow> rows(const std::string& file = "robustness.csv") const {
    cascade::RobustnessRun run;
    std::vector<cascade::RobustnessRow> rows;
    const auto error = cascade::read_robustness_file(dir_.path() / file, run, rows);
    EXPECT_FALSE(error) << *error;
    return rows;
  }

  // ruleeval's objectives of every candidate's exact genes on the data set of
  // `data` (relative to the run folder).
  std::vector<std::vector<double>> ruleeval_objectives(const std::string& data) const {
    cascade::ExactResults exact;
    bool present = false;
    EXPECT_FALSE(cascade::read_exact_results(dir_.path() / "My_NSGA2.exact.csv", exact, present));
    std::vector<std::string> args{"--data", data};
    for (const auto& candidate : exact.candidates) {
      const std::string name = "genes" + std::to_string(candidate.position) + ".txt";
      write_file(dir_.path() / name, cascade::exact_gene_file_text(candidate));
      args.push_back(name);
    }
    const ProgramRun eval = run_program(RULEEVAL_EXE, args, dir_.path());
    EXPECT_EQ(eval.status, 0) << eval.err;
    std::vector<std::vector<double>> objectives;
    std::istringstream lines(eval.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream values(line);
      std::vector<double> o;
      for (std::string v; values >> v;) o.push_back(std::strtod(v.c_str(), nullptr));
      objectives.push_back(o);
    }
    return objectives;
  }

  TempDir dir_;
};

TEST_F(RulerobustRun, HistoricalAndKeptRecordGiveRuleevalsObjectivesToTheBit) {
  const ProgramRun run = robust({"--records", "1", "--keep-records", "kept", "--threads", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("8 candidates on 1 records (bootstrap, seed 1)"), std::string::npos);
  EXPECT_NE(run.err.find("record 1/1, "), std::string::npos) << run.err;
  const auto table = rows();
  ASSERT_EQ(table.size(), 8u);
  const auto historical = ruleeval_objectives(".");
  const auto kept = ruleeval_objectives("kept/record_001");
  ASSERT_EQ(historical.size(), 8u);
  ASSERT_EQ(kept.size(), 8u);
  for (std::size_t c = 0; c < table.size(); ++c) {
    const auto& v = table[c].value;
    EXPECT_EQ(v[0].historical, 200.0 - historical[c][0]) << c;
    EXPECT_EQ(v[1].historical, 200.0 - historical[c][1]) << c;
    EXPECT_EQ(v[2].historical, historical[c][2]) << c;
    // One record: its value is the mean, every percentile and the worst.
    EXPECT_EQ(v[0].mean, 200.0 - kept[c][0]) << c;
    EXPECT_EQ(v[1].p10, 200.0 - kept[c][1]) << c;
    EXPECT_EQ(v[2].worst, kept[c][2]) << c;
  }
  const ProgramRun check = run_program(RULECHECK_EXE, {"kept/record_001"}, dir_.path());
  EXPECT_LE(check.status, 1) << check.out;  // the sample's weight warning at most
}

TEST_F(RulerobustRun, TheSameSeedGivesTheSameFileForAnyThreadCountOrRanks) {
  for (const char* method : {"bootstrap", "generator"}) {
    const std::vector<std::string> common{"--records", "5", "--method",  method,
                                          "--seed",    "9", "--require", "guarantee>=90,spill<=20"};
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), common.begin(), common.end());
      return more;
    };
    ASSERT_EQ(robust(with({"--threads", "1", "--out", "one.csv"})).status, 0);
    ASSERT_EQ(robust(with({"--threads", "3", "--out", "three.csv"})).status, 0);
    const std::string one = read_file(dir_.path() / "one.csv");
    EXPECT_EQ(one, read_file(dir_.path() / "three.csv")) << method;
    EXPECT_NE(one.find("# require: guarantee>=90,spill<=20"), std::string::npos);
    EXPECT_TRUE(rows("one.csv")[0].share_meeting.has_value());
#ifdef MPIEXEC_PATH
    for (const char* ranks : {"2", "3"}) {
      // Open MPI keeps memory until the process ends, in components that it
      // unloads: under the address sanitizer the ranks check all but leaks.
      std::string command =
          "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 OMPI_ALLOW_RUN_AS_ROOT=1 "
          "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 " +
          std::string(MPIEXEC_PATH) + " --oversubscribe -np " + ranks + " " + RULEROBUST_EXE;
      for (const std::string& arg : with({"--threads", "1", "--out", "ranks.csv"})) {
        command += ' ';
        command += shell_quoted(arg);
      }
      const ProgramRun mpi = run_in(dir_.path(), command);
      ASSERT_EQ(mpi.status, 0) << mpi.err;
      EXPECT_EQ(read_file(dir_.path() / "ranks.csv"), one) << method << " on " << ranks << " ranks";
    }
#endif
  }
}

TEST_F(RulerobustRun, RefusesWithOneLineAndLeavesTheFormerFile) {
  write_file(dir_.path() / "robustness.csv", "an earlier file\n");
  fs::create_directory(dir_.path() / "full");
  write_file(dir_.path() / "full" / "note.txt", "kept\n");
  fs::create_directory(dir_.path() / "empty_run");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--require", "revenue>95"},
       "rulerobust: --require: \"revenue>95\" is not NAME>=LIMIT or NAME<=LIMIT (see rulerobust "
       "--help)\n"},
      {{"--records", "0"},
       "rulerobust: --records takes a whole number from 1 to 100000, not \"0\" (see rulerobust "
       "--help)\n"},
      {{"--method", "resample"},
       "rulerobust: --method takes bootstrap or generator, not \"resample\" (see rulerobust "
       "--help)\n"},
      {{"--records", "2", "--keep-records", "full"},
       "rulerobust: full is not empty: the records go into a new or empty folder\n"},
      {{"--records", "2", "--inflow-scale", "0"},
       "rulerobust: --inflow-scale takes a number above 0, not \"0\" (see rulerobust --help)\n"},
      {{"empty_run", "--data", "."},
       "rulerobust: cannot open empty_run/My_NSGA2.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = robust(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(read_file(dir_.path() / "robustness.csv"), "an earlier file\n");
  }
  EXPECT_EQ(entry_names(dir_.path() / "full"), std::set<std::string>{"note.txt"});
}

// A second run into the same robustness file is refused before any record is
// made, while the first holds its lock.
TEST_F(RulerobustRun, RobustnessFileThatAnotherRunWritesIsRefused) {
  cascade::RunLock first;
  ASSERT_FALSE(first.take_file(dir_.path() / "robustness.csv"));
  const ProgramRun run = robust({"--records", "1", "--keep-records", "kept"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "rulerobust: the robustness file \"./robustness.csv\" is busy: another run "
            "(process " +
                std::to_string(getpid()) + ") writes it\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "robustness.csv"));
  EXPECT_FALSE(fs::exists(dir_.path() / "kept"));
}

}  // namespace
}  // namespace tools_test
