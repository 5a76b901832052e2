// ruleopt as a user runs it, on the hand-made data set of the model tests:
// the result file against rulesearch's, the clock seed, threads, the history,
// failures and bad options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cascade_description_file.h"
#include "fixture_data.h"
#include "history_text.h"
#include "program_run.h"
#include "search_history.h"

namespace cascade {
namespace {

using testing::history_without_timing;
using testing::ProgramRun;
using testing::read_file;
using testing::run_in;

// 2026-01-01 00:00:00 UTC in seconds since 1970.
constexpr std::uint32_t NEW_YEAR_2026 = 1767225600;

// Starts a command with the calendar clock stopped at that second, so that the
// seed does not depend on how long the program takes to start (seconds, on a
// busy machine under the sanitizers). The monotonic clock keeps running, so
// waits and progress timing behave as usual. faketime's library comes before
// the address sanitizer's, which must then be allowed.
const std::string FAKE_CLOCK =
    "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 TZ=UTC "
    "faketime --exclude-monotonic -f '2026-01-01 00:00:00' ";

std::string ruleopt(const std::string& arguments) {
  return std::string(RULEOPT_PATH) + " " + arguments;
}

std::string small_ruleopt(const std::string& arguments) {
  return ruleopt("--population 8 --generations 3 " + arguments);
}

class RuleoptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("ruleopt");
    testing::write_data_set(testing::fixture_data(), dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string result() const { return read_file(dir_ / "My_NSGA2.txt"); }

  std::filesystem::path dir_;
};

TEST_F(RuleoptTest, WritesWhatRulesearchWritesFromTheSameSeed) {
  const std::string seed = std::to_string(NEW_YEAR_2026);
  ASSERT_EQ(run_in(dir_, std::string(RULESEARCH_SMALL_PATH) + " 8 3 " + seed + " 1 fast").status,
            1);
  const std::string rulesearch = result();
  const ProgramRun run = run_in(dir_, small_ruleopt("--seed " + seed));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(result(), rulesearch);
  // Progress on standard error only; not a terminal here, so plain lines.
  EXPECT_EQ(run.out, "");
  const std::regex progress(
      "(generation [1-3]/3, [0-9]+\\.[0-9] evaluations/s, [0-9:]+ left\n){3}");
  EXPECT_TRUE(std::regex_match(run.err, progress)) << run.err;
}

TEST_F(RuleoptTest, TakesTheSeedFromTheClockInSecondsAsRulesearchDoes) {
  if (std::system("command -v faketime > /dev/null") != 0) GTEST_SKIP() << "no faketime";
  ASSERT_EQ(run_in(dir_, small_ruleopt("--seed " + std::to_string(NEW_YEAR_2026))).status, 0);
  const std::string seeded = result();
  // The clock stands still at the given second for the whole run.
  const ProgramRun run = run_in(dir_, FAKE_CLOCK + small_ruleopt("--history history.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(result(), seeded);
  EXPECT_EQ(
      read_file(dir_ / "history.csv").rfind("# seed 1767225600, population 8, generations 3\n", 0),
      0u);
}

TEST_F(RuleoptTest, OneThreadAndTwoThreadsWriteTheSameFiles) {
  std::string classic_result;
  for (const std::string operators :
       {"--operators classic", "--operators textbook", "--algorithm adaptive"}) {
    const std::string args = "--seed 99 --history history.csv " + operators;
    ASSERT_EQ(run_in(dir_, small_ruleopt(args + " --threads 1")).status, 0) << operators;
    const std::string one_result = result();
    const std::string one_history = read_file(dir_ / "history.csv");
    ASSERT_EQ(run_in(dir_, small_ruleopt(args + " --threads 2")).status, 0) << operators;
    EXPECT_EQ(result(), one_result) << operators;
    EXPECT_EQ(history_without_timing(read_file(dir_ / "history.csv")),
              history_without_timing(one_history))
        << operators;
    EXPECT_NE(result(), classic_result) << operators;  // the searches differ
    classic_result = result();
  }
}

struct HistoryRow {
  int generation;
  long long evaluations;
  double seconds;
  int front_size;
  Objectives best;  // revenue, guarantee rate, spill rate
  double hypervolume;
};

std::vector<HistoryRow> history_rows(const std::string& text) {
  const std::string header =
      "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
      "hypervolume\n";
  const size_t at = text.find(header);
  EXPECT_NE(at, std::string::npos) << text;
  std::vector<HistoryRow> rows;
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(at + header.size()));
  for (std::string line; std::getline(in, line);) {
    HistoryRow r{};
    char c[7];
    std::istringstream fields(line);
    fields >> r.generation >> c[0] >> r.evaluations >> c[1] >> r.seconds >> c[2] >> r.front_size >>
        c[3] >> r.best[0] >> c[4] >> r.best[1] >> c[5] >> r.best[2] >> c[6] >> r.hypervolume;
    EXPECT_TRUE(fields && fields.peek() == EOF) << line;
    rows.push_back(r);
  }
  return rows;
}

// The final parents as My_NSGA2.txt shows them, back in the objectives as the
// search minimises them.
std::vector<Individual> final_parents(const std::string& result) {
  const std::regex objective_line("f1\\(x\\)=(\\S+) f2\\(x\\)=(\\S+) f3\\(x\\)=(\\S+)");
  std::vector<Individual> parents;
  for (auto m = std::sregex_iterator(result.begin(), result.end(), objective_line);
       m != std::sregex_iterator(); ++m) {
    Individual parent;
    parent.objectives = {200 - std::stod((*m)[1]), 200 - std::stod((*m)[2]), std::stod((*m)[3])};
    parents.push_back(parent);
  }
  return parents;
}

TEST_F(RuleoptTest, HistoryHasARowPerGenerationAndItsLastRowDescribesTheResult) {
  const ProgramRun run = run_in(dir_, small_ruleopt("--seed 7 --history history.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<HistoryRow> rows = history_rows(read_file(dir_ / "history.csv"));
  ASSERT_EQ(rows.size(), 4u);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(rows[g].generation, g);
    EXPECT_GE(rows[g].front_size, 1);
    EXPECT_LE(rows[g].front_size, 8);
    if (g > 0) {
      EXPECT_GT(rows[g].evaluations, rows[g - 1].evaluations);
      EXPECT_GE(rows[g].seconds, rows[g - 1].seconds);
    }
  }
  // The initial population alone, then its children and those of every
  // generation; parents carried over unchanged are not evaluated again.
  EXPECT_EQ(rows[0].evaluations, 8);
  EXPECT_LE(rows[3].evaluations, 8 + 8 + 3 * 16);

  const std::vector<Individual> parents = final_parents(result());
  ASSERT_EQ(parents.size(), 8u);
  FrontMeasure measure;
  const FrontSummary front = measure.measure(parents);
  EXPECT_EQ(rows[3].front_size, front.size);
  // The best of each objective in the planner's terms, as the result file shows them.
  const Objectives best{200 - front.ideal[0], 200 - front.ideal[1], front.ideal[2]};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rows[3].best[k], best[k], 2e-6) << k;
  EXPECT_NEAR(rows[3].hypervolume, front.hypervolume, 1e-6);
}

TEST_F(RuleoptTest, FailuresGiveOneLineAndStatusTwoAndLeaveThePreviousFilesAsTheyWere) {
  std::filesystem::create_directory(dir_ / "empty");
  std::filesystem::create_directory(dir_ / "folder");
  struct Case {
    std::string arguments;
    std::string message;  // the first line of standard error, or its start (ending in ": ")
    int lines = 1;        // a data file that cannot be opened: the folder hint follows
  };
  const Case cases[] = {
      {"--data empty", "The TGRZQ.txt can not be opened!\nNo TGRZQ.txt in ", 2},
      {"--history missing/history.csv",
       "The history file missing/history.csv can not be created: "},
      {"--out missing/r.txt", "The missing/r.txt can not be created: "},
      {"--out folder", "The folder can not be created: Is a directory\n"},
      {"--checkpoint missing/ck.bin", "The checkpoint missing/ck.bin can not be created: "},
  };
  for (const Case& c : cases) {
    // The files of an earlier run, as a user finds them before starting again.
    testing::write_file(dir_ / "My_NSGA2.txt", "earlier result");
    testing::write_file(dir_ / "history.csv", "earlier history");
    const std::set<std::string> before = testing::entry_names(dir_);
    const ProgramRun run =
        run_in(dir_, small_ruleopt("--seed 1 --history history.csv " + c.arguments));
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.lines) << run.err;
    EXPECT_EQ(result(), "earlier result") << c.arguments;
    EXPECT_EQ(read_file(dir_ / "history.csv"), "earlier history") << c.arguments;
    EXPECT_EQ(testing::entry_names(dir_), before) << c.arguments;
  }
}

TEST_F(RuleoptTest, ACompleteRunReplacesTheFilesAndLeavesNothingElse) {
  testing::write_file(dir_ / "My_NSGA2.txt", "earlier result");
  testing::write_file(dir_ / "history.csv", "earlier history");
  std::set<std::string> expected = testing::entry_names(dir_);
  const ProgramRun run = run_in(dir_, small_ruleopt("--seed 1 --history history.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(result().rfind("Problem ZDT1\n", 0), 0u);
  EXPECT_EQ(read_file(dir_ / "history.csv").rfind("# seed 1, population 8", 0), 0u);
  // The exact companion of the result file is the one file added.
  expected.insert("My_NSGA2.exact.csv");
  EXPECT_EQ(testing::entry_names(dir_), expected);
}

TEST_F(RuleoptTest, BadOptionsStopBeforeAnyFileIsTouched) {
  const std::string bad[] = {"--population 3",
                             "--generations -2",
                             "--threads 0",
                             "--seed x",
                             "--frobnicate",
                             "--data no_such_folder",
                             "--checkpoint-every 0",
                             "--checkpoint My_NSGA2.txt",
                             "--history history.csv --resume history.csv",
                             "--history My_NSGA2.exact.csv",
                             "--resume"};
  for (const std::string& arguments : bad) {
    const ProgramRun run = run_in(dir_, ruleopt(arguments));
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    const std::string option = arguments.substr(0, arguments.find(' '));
    EXPECT_EQ(run.err.rfind("ruleopt: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "My_NSGA2.txt")) << arguments;
  }
  const ProgramRun help = run_in(dir_, ruleopt("--help"));
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: ruleopt [options]\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "My_NSGA2.txt"));
}

// The default thread count is the cores the process may run on (taskset, a
// batch system's CPU set), not every core of the machine.
TEST(RuleoptHelp, DefaultThreadsAreTheCoresTheProcessMayRunOn) {
  const bool two = std::thread::hardware_concurrency() >= 2;
  for (const char* cores : {"0", two ? "0,1" : "0"}) {
    const ProgramRun run = run_in(std::filesystem::temp_directory_path(),
                                  std::string("taskset -c ") + cores + " " + ruleopt("--help"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string count = std::string(cores) == "0" ? "1" : "2";
    // The help wraps its lines: the words may stand on two.
    std::string text = std::regex_replace(run.out, std::regex("\\s+"), " ");
    EXPECT_NE(text.find("(default: every core this process may run on, here " + count + ")"),
              std::string::npos)
        << run.out;
  }
}

// The sample's description over its first year alone, with three typical
// years that fit it: a full search on it takes seconds, not minutes.
std::string one_year_description() {
  std::string text = read_file(std::filesystem::path(SAMPLE_DATA_DIR) / "cascade.toml");
  const auto replace = [&](const std::string& from, const std::string& to, std::size_t end) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, end == 0 ? from.size() : end - at, to);
  };
  replace("years = 12", "years = 1", 0);
  replace("typical_years = [", "typical_years = [[[0, 120]], [[121, 240]], [[241, 364]]]\n\n",
          text.find("[market]"));
  return text;
}

// The claim the demo rests on: the real rulesearch, at its full size (200
// candidates, 500 generations), started at a chosen clock second, writes what
// ruleopt --seed with that second writes, the exact values too. What is
// compared is the search, which both programs run on the same data: one year
// of the hand-made data set serves, and both runs take seconds (the sample's
// twelve years would take minutes).
TEST(RuleoptFullRun, WritesWhatRulesearchStartedAtTheSeedSecondWrites) {
  const std::filesystem::path dir = testing::fresh_temp_dir("ruleopt_full");
  const std::string description = one_year_description();
  CascadeDescription numbers;
  ASSERT_FALSE(parse_cascade_description(description, "cascade.toml", numbers));
  testing::write_data_set(testing::fixture_data(numbers), dir);
  testing::write_file(dir / "cascade.toml", description);
  ASSERT_EQ(run_in(dir, FAKE_CLOCK + RULESEARCH_PATH).status, 1);
  const ProgramRun run =
      run_in(dir, ruleopt("--seed " + std::to_string(NEW_YEAR_2026) + " --out ruleopt.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string result = read_file(dir / "My_NSGA2.txt");
  EXPECT_EQ(read_file(dir / "ruleopt.txt"), result);
  EXPECT_NE(result.find("The 199 generation situation:"), std::string::npos);
  // The exact files differ in the result file they name on their first line.
  const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(body(read_file(dir / "ruleopt.exact.csv")),
            body(read_file(dir / "My_NSGA2.exact.csv")));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade
