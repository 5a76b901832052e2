// rulerobust end to end on a small front of the sample data set: the
// historical record and a kept record give exactly what ruleeval gives on
// them, the file is the same for any thread or rank count, and what it
// refuses leaves nothing written; records varied over ranges of factors and
// the discovery of where a candidate misses, the same for any thread or rank
// count, describing the very records that were evaluated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "exact_results.h"
#include "program_run.h"
#include "record_features.h"
#include "records_file.h"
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
    // GoogleTest builds a new fixture for each test, so every test gets its own copy of the data
    // and its own search. xinput.txt is left out, so nothing run here may count on finding it in
    // the folder.
    for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR))
      if (entry.path().filename() != "xinput.txt") fs::copy(entry.path(), dir_.path());
    // The fixed seed gives the tests the same front each time, and the population of 8 is where
    // the row count of 8 checked below comes from. Programs run inside the folder, so relative
    // names in their arguments resolve there.
    const ProgramRun search = run_program(
        RULEOPT_EXE, {"--seed", "3", "--population", "8", "--generations", "2"}, dir_.path());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // front.
    ASSERT_EQ(search.status, 0) << search.err;
  }

  ProgramRun robust(std::vector<std::string> args) const {
    return run_program(RULEROBUST_EXE, std::move(args), dir_.path());
  }

  std::vector<cascade::RobustnessRow> rows(const std::string& file = "robustness.csv") const {
    cascade::RobustnessRun run;
    std::vector<cascade::RobustnessRow> rows;
    const auto error = cascade::read_robustness_file(dir_.path() / file, run, rows);
    // ASSERT macros need a void function, so a read error is only recorded here and the rows are
    // still returned. The error text is dereferenced only when the check fails, which is when
    // there is one.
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
    // Arguments follow the order of the candidates, and the output is read back one line per
    // candidate, so index c in the result means the c-th candidate of the exact file. The callers
    // compare by that index and check the size first.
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
  // A single record makes all statistics of a value coincide, so they can be compared with one
  // ruleeval run on the kept folder.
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
    // The first two values are 200 minus the objective, so an objective of 105.5 stands for a
    // value of 94.5; the third is used as it is. EXPECT_EQ on doubles allows no tolerance, so a
    // different order of arithmetic in the tool can fail this.
    EXPECT_EQ(v[0].historical, 200.0 - historical[c][0]) << c;
    EXPECT_EQ(v[1].historical, 200.0 - historical[c][1]) << c;
    EXPECT_EQ(v[2].historical, historical[c][2]) << c;
    // One record: its value is the mean, every percentile and the worst.
    EXPECT_EQ(v[0].mean, 200.0 - kept[c][0]) << c;
    // Each of the three lines takes another statistic, so mean, p10 and worst are all covered.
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
    // Takes its arguments by value and puts the common ones in front, leaving `common` unchanged
    // for the next call.
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), common.begin(), common.end());
      return more;
    };
    ASSERT_EQ(robust(with({"--threads", "1", "--out", "one.csv"})).status, 0);
    ASSERT_EQ(robust(with({"--threads", "3", "--out", "three.csv"})).status, 0);
    const std::string one = read_file(dir_.path() / "one.csv");
    // The whole text is compared, so the file may hold neither the thread count nor its own output
    // name, which both differ between these runs.
    EXPECT_EQ(one, read_file(dir_.path() / "three.csv")) << method;
    EXPECT_NE(one.find("# require: guarantee>=90,spill<=20"), std::string::npos);
    EXPECT_TRUE(rows("one.csv")[0].share_meeting.has_value());
#ifdef MPIEXEC_PATH
    // ranks.csv is written anew for each count; the status is asserted before it is read, so a
    // failed run cannot pass on the previous file.
    for (const char* ranks : {"2", "3"}) {
      // Open MPI keeps memory until the process ends, in components that it
      // unloads: under the address sanitizer the ranks check all but leaks.
      std::string command =
          "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 OMPI_ALLOW_RUN_AS_ROOT=1 "
          "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 " +
          std::string(MPIEXEC_PATH) + " --oversubscribe -np " + ranks + " " + RULEROBUST_EXE;
      // The command relies on shell syntax, and an unquoted guarantee>=90 would be taken as a
      // redirection, so each argument is quoted.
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
  // A known text stands in for an earlier result; finding it unchanged after each case shows that
  // the refused run neither replaced nor emptied the file.
  write_file(dir_.path() / "robustness.csv", "an earlier file\n");
  fs::create_directory(dir_.path() / "full");
  write_file(dir_.path() / "full" / "note.txt", "kept\n");
  // Has no front in it, while the last case points --data at the good data set, so the missing
  // My_NSGA2.txt is what gets reported.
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
    // Equality with the full error output, not a search in it, also rules out extra lines.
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

// Records across ranges of factors, and where a candidate misses.
namespace exploring {

const std::vector<std::string> VARY = {
    "--vary", "inflow-scale=0.7:1.2,season-shift=-20:20,spread=0.8:1.3,market-level=0.9:1.1"};
const std::vector<std::string> REQUIRE = {"--require", "revenue>=48"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The rows of `kind` ("candidate", "step", "limit") of a discovery file,
// without the header row of that kind.
std::vector<std::string> rows_of(const std::string& text, const std::string& kind) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  bool header = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kind + ",", 0) != 0) continue;
    if (!header) rows.push_back(line);
    header = false;
  }
  return rows;
}

cascade::RecordTable records_of(const fs::path& file) {
  cascade::RecordsRun run;
  cascade::RecordTable table;
  const auto error = cascade::read_records_file(file, run, table);
  EXPECT_FALSE(error) << *error;
  return table;
}

TEST_F(RulerobustRun, VariedRecordsAndTheirDiscoveryAreTheSameForAnyThreadCountOrRanks) {
  const auto args = [&](const std::string& threads, const std::string& tag) {
    return joined({{"--records", "30", "--seed", "5", "--discover", "all", "--threads", threads,
                    "--out", "robust_" + tag + ".csv", "--records-out", "records_" + tag + ".csv",
                    "--discovery-out", "discovery_" + tag + ".csv"},
                   VARY,
                   REQUIRE});
  };
  const ProgramRun one = robust(args("1", "one"));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(robust(args("3", "three")).status, 0);
  std::vector<std::string> tags = {"three"};
#ifdef MPIEXEC_PATH
  std::string command =
      "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 OMPI_ALLOW_RUN_AS_ROOT=1 "
      "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 " +
      std::string(MPIEXEC_PATH) + " --oversubscribe -np 2 " + RULEROBUST_EXE;
  for (const std::string& arg : args("1", "ranks")) {
    command += ' ';
    command += shell_quoted(arg);
  }
  const ProgramRun mpi = run_in(dir_.path(), command);
  ASSERT_EQ(mpi.status, 0) << mpi.err;
  tags.push_back("ranks");
#endif
  // The same but for the name of its records file.
  const auto file_of = [&](const std::string& file, const std::string& tag) {
    std::string text = read_file(dir_.path() / (file + tag + ".csv"));
    const std::string name = "records_" + tag + ".csv";
    if (const std::size_t at = text.find(name); at != std::string::npos)
      text.replace(at, name.size(), "records.csv");
    return text;
  };
  for (const std::string file : {"robust_", "records_", "discovery_"}) {
    for (const std::string& tag : tags)
      EXPECT_EQ(file_of(file, tag), file_of(file, "one")) << file << tag;
  }
  // The robustness file says that the records were varied; the records file
  // holds each record's factors within their ranges and a met column for
  // every candidate; the discovery file a box for each.
  EXPECT_NE(read_file(dir_.path() / "robust_one.csv").find("\n# vary: inflow-scale=0.69"),
            std::string::npos);
  const cascade::RecordTable table = records_of(dir_.path() / "records_one.csv");
  ASSERT_EQ(table.records(), 30);
  EXPECT_EQ(table.met_positions.size(), 8u);
  for (const auto& f : table.factors) {
    EXPECT_GE(f[0], 0.7);
    EXPECT_LE(f[0], 1.2);
    EXPECT_LE(std::fabs(f[1]), 20.0);
    EXPECT_EQ(f[1], std::round(f[1]));
  }
  const std::string discovery = read_file(dir_.path() / "discovery_one.csv");
  EXPECT_EQ(rows_of(discovery, "candidate").size(), 8u);
  EXPECT_NE(one.out.find("the failure box of 8 candidates"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\nCandidate 0 misses the thresholds (revenue>=48) in "),
            std::string::npos)
      << one.out;
  EXPECT_FALSE(rows_of(discovery, "limit").empty());
}

// The kept record is the very record that was described and evaluated: its
// features are those of the records file, and ruleeval on it gives the values
// whose thresholds the met column says.
TEST_F(RulerobustRun, TheRecordsFileDescribesTheVeryRecordsThatWereEvaluated) {
  const ProgramRun run = robust(
      joined({{"--records", "2", "--discover", "4", "--keep-records", "kept", "--threads", "2"},
              VARY,
              REQUIRE}));
  ASSERT_EQ(run.status, 0) << run.err;
  // One candidate alone: robustness.csv, of the whole front, is not written.
  EXPECT_FALSE(fs::exists(dir_.path() / "robustness.csv"));
  EXPECT_NE(run.out.find("\nCandidate 4 m"), std::string::npos) << run.out;
  const cascade::RecordTable table = records_of(dir_.path() / "records.csv");
  ASSERT_EQ(table.met_positions, std::vector<int>{4});
  const auto objectives = ruleeval_objectives("kept/record_002");
  for (int r = 0; r < 2; ++r) {
    cascade::CascadeData kept;
    const std::string folder = "kept/record_00" + std::to_string(r + 1);
    ASSERT_FALSE(cascade::load_data_set(dir_.path() / folder, cascade::DataSetKind::search, kept));
    const cascade::RecordFeatures features =
        cascade::record_features(cascade::historical_record(kept), cascade::hydro_years(kept));
    EXPECT_EQ(features, table.features[r]) << folder;
  }
  EXPECT_EQ(table.met[0][1], 200.0 - objectives[4][0] >= 48.0);
  const std::string discovery = read_file(dir_.path() / "discovery.csv");
  ASSERT_EQ(rows_of(discovery, "candidate").size(), 1u);
  EXPECT_EQ(rows_of(discovery, "candidate")[0].rfind("candidate,4,2,", 0), 0u);
}

TEST_F(RulerobustRun, DiscoveryTakesTheRuleOfXinputByDefault) {
  cascade::ExactResults exact;
  bool present = false;
  ASSERT_FALSE(cascade::read_exact_results(dir_.path() / "My_NSGA2.exact.csv", exact, present));
  write_file(dir_.path() / "xinput.txt", cascade::exact_gene_file_text(exact.candidates[5]));
  const ProgramRun run = robust(joined({{"--records", "3", "--discover"}, REQUIRE}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string discovery = read_file(dir_.path() / "discovery.csv");
  ASSERT_EQ(rows_of(discovery, "candidate").size(), 1u);
  EXPECT_EQ(rows_of(discovery, "candidate")[0].rfind(
                "candidate," + std::to_string(exact.candidates[5].position) + ",3,", 0),
            0u);
  // Without --vary every record keeps the run's factors.
  for (const auto& f : records_of(dir_.path() / "records.csv").factors)
    EXPECT_EQ(f, (std::array<double, cascade::FACTOR_COUNT>{1, 0, 1, 1}));
}

TEST_F(RulerobustRun, BadExplorationIsRefusedWithOneLineAndNothingWritten) {
  write_file(dir_.path() / "robustness.csv", "an earlier file\n");
  // The sample's own rule, which is no candidate of this front.
  fs::copy(fs::path(CASCADE_SAMPLE_DIR) / "xinput.txt", dir_.path() / "xinput.txt");
  const std::string help = " (see rulerobust --help)\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--vary", "rain=0:1"},
       "rulerobust: --vary: \"rain\" is not a factor: inflow-scale, season-shift, spread or "
       "market-level" +
           help},
      {{"--vary", "spread=1.3:0.8"}, "rulerobust: --vary: spread: LOW is above HIGH" + help},
      {{"--discover"},
       "rulerobust: --discover needs --require: the thresholds say on which records a candidate "
       "misses" +
           help},
      {joined({{"--discover", "99"}, REQUIRE}),
       "rulerobust: --discover 99: ./My_NSGA2.txt holds no candidate at position 99\n"},
      {joined({{"--discover"}, REQUIRE}),
       "rulerobust: --discover: the rule of ./xinput.txt is no candidate of ./My_NSGA2.txt (name "
       "a position of the front, or all)\n"},
      {{"--discover", "first"},
       "rulerobust: --discover takes a position of the front or all, not \"first\"" + help},
      {{"--box", "3"}, "rulerobust: --box is an option of --discover: give both" + help},
      {joined({{"--discover", "0", "--peel", "0.6"}, REQUIRE}),
       "rulerobust: --peel takes a share above 0 and at most 0.5, not \"0.6\"" + help},
      {joined({VARY, {"--records-out", "My_NSGA2.txt"}}),
       "rulerobust: --records-out \"My_NSGA2.txt\" would replace ./My_NSGA2.txt\n"},
      {joined({VARY, {"--records-out", "robustness.csv"}}),
       "rulerobust: --records-out and --out name the same file 'robustness.csv'\n"},
      {joined({{"--discover", "0", "--records-out", "robustness.csv"}, REQUIRE}),
       "rulerobust: --records-out \"robustness.csv\" would replace ./robustness.csv\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = robust(joined({{"--records", "2"}, c.args}));
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(read_file(dir_.path() / "robustness.csv"), "an earlier file\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "records.csv")) << c.message;
    EXPECT_FALSE(fs::exists(dir_.path() / "discovery.csv")) << c.message;
  }
  // The records file is locked as robustness.csv is.
  cascade::RunLock other;
  ASSERT_FALSE(other.take_file(dir_.path() / "records.csv"));
  const ProgramRun busy = robust(joined({{"--records", "1"}, VARY}));
  EXPECT_EQ(busy.status, 2);
  EXPECT_EQ(busy.err,
            "rulerobust: the records file \"./records.csv\" is busy: another run (process " +
                std::to_string(getpid()) + ") writes it\n");
  EXPECT_EQ(read_file(dir_.path() / "robustness.csv"), "an earlier file\n");
}

}  // namespace exploring

}  // namespace
}  // namespace tools_test
