// rulepick end to end: which candidate each choice takes, what it writes, and
// what it refuses.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exact_results.h"
#include "front_pick.h"
#include "population_file.h"
#include "population_text.h"
#include "program_run.h"
#include "robustness_file.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

// A population in which every choice has its own answer:
// 0 is dominated by 1 and shares the highest revenue with it; 2 has the highest
// guarantee rate, 3 the lowest spill rate; 4 lies nearest the ideal point once
// the front {1, 2, 3, 4, 6} is scaled (distance 0.50), while 6 would be nearest
// without the scaling (it is 5 % spill away, but 1.0 in scaled units); 5 is
// dominated by all.
const std::vector<Values> CHOICES = {
    {150.0, 70.0, 4.0}, {150.0, 72.0, 4.0}, {120.0, 95.0, 6.0}, {110.0, 85.0, 1.0},
    {140.0, 88.0, 2.5}, {100.0, 60.0, 7.0}, {148.0, 93.0, 6.0},
};

// Googletest builds a new fixture object for each TEST_F, so each of these tests starts with its
// own temporary folder holding only the result file. Output of one test can't reach another; a
// loop inside one test has to clear up for itself.
class RulePickRun : public ::testing::Test {
 protected:
  // The result file gets the name rulepick reads when no --input is given, which lets the tests
  // pass nothing but the option under test.
  void SetUp() override { write_file(dir_.path() / "My_NSGA2.txt", population_text(CHOICES)); }
  ProgramRun pick(const std::vector<std::string>& args) {
    return run_program(RULEPICK_EXE, args, dir_.path());
  }
  // The path rulepick writes to when no --output is given. Its presence or absence is how the
  // tests tell a choice from a refusal.
  fs::path xinput() const { return dir_.path() / "xinput.txt"; }

  TempDir dir_;
};

// The criteria look only at the front: 0 ties with 1 at revenue 150, yet 1 is expected because 0
// is dominated (70 against 72 guarantee). --position ignores the front, so the dominated 5 and 0
// can still be taken. For the balanced choice the front spans 110 to 150 revenue, 72 to 95
// guarantee and 1 to 6 spill. Candidate 4 is then 10/40, 7/23 and 1.5/5 away from the best, about
// 0.50 in all. No option at all gives the same answer as balanced.
TEST_F(RulePickRun, EachChoiceWritesItsCandidate) {
  struct Case {
    std::vector<std::string> args;
    int expected;
  };
  const Case cases[] = {
      {{"--criterion", "revenue"}, 1},
      {{"--criterion=guarantee"}, 2},
      {{"--criterion", "spill"}, 3},
      {{"--criterion", "balanced"}, 4},
      {{}, 4},
      {{"--position", "5"}, 5},
      {{"--position=0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no option" : c.args[0]);
    // The cases share one folder, and rulepick refuses to replace an existing gene file without
    // --force, so the file of the previous case has to go first.
    fs::remove(xinput());
    const ProgramRun run = pick(c.args);
    // A failed ASSERT leaves the whole test, not just this case, because the checks below mean
    // nothing when no gene file was written.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(xinput()), gene_file_text(c.expected));
    // The total counts all seven members of the result file, including the dominated ones, and not
    // the five on the front.
    EXPECT_NE(run.out.find("Candidate " + std::to_string(c.expected) + " of 7"), std::string::npos)
        << run.out;
    // The line end is part of the search text, so nothing may follow the objectives on their line.
    EXPECT_NE(run.out.find(objective_text(CHOICES[c.expected]) + "\n"), std::string::npos)
        << run.out;
  }
}

// Two candidates that tie only at six decimals: the exact file tells them
// apart, so the choice follows the values the search found.
TEST_F(RulePickRun, TiesMadeByRoundingAreBrokenByTheExactValues) {
  // Both revenues print as 150.000000 at six decimals, and the other two values are equal, so the
  // result file shows two identical candidates.
  const std::vector<Values> shown = {{150.0000001, 90.0, 5.0}, {150.0000004, 90.0, 5.0}};
  write_file(dir_.path() / "My_NSGA2.txt", population_text(shown));
  std::vector<cascade::DecisionVector> genes(2);
  std::vector<cascade::ResultParent> parents;
  for (int i = 0; i < 2; ++i) {
    for (int g = 0; g < cascade::GENE_COUNT; ++g) genes[i][g] = std::stod(gene_lines(i)[g]);
    // The exact file takes objectives in the form the search minimises: revenue and guarantee rate
    // are stored as 200 minus the value, spill rate as it is. Revenue 150.0000004 becomes
    // 49.9999996, the smaller and so better one.
    parents.push_back({genes[i], {200.0 - shown[i][0], 200.0 - shown[i][1], shown[i][2]}});
  }
  // The run without the exact file must come first, because once My_NSGA2.exact.csv is written it
  // stays in the folder for the rest of the test.
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "with the exact file" : "without it");
    if (exact) {
      write_file(dir_.path() / "My_NSGA2.exact.csv",
                 cascade::exact_results_text(parents, "My_NSGA2.txt", 0));
    }
    // Without this the second run would be refused for the gene file the first one left.
    fs::remove(xinput());
    const ProgramRun run = pick({"--criterion", "revenue"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without the exact values the two tie and the lower position wins.
    EXPECT_NE(run.out.find(exact ? "Candidate 1 of 2" : "Candidate 0 of 2"), std::string::npos)
        << run.out;
  }
}

// Seven candidates have positions 0 to 6, so 7 is the first value past the end and catches a bound
// that is off by one.
TEST_F(RulePickRun, PositionOutOfRangeWritesNothing) {
  const ProgramRun run = pick({"--position", "7"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("position 7 is out of range: My_NSGA2.txt holds candidates 0 to 6"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(xinput()));
}

// The cases cover values that are no whole position (a letter, a sign, a fraction), an unknown
// criterion, two choices at once, an unknown option and an option without its value. The result
// file in the folder is good, so only the options can cause the refusal.
TEST_F(RulePickRun, BadOptionsAreRefusedBeforeAnyWork) {
  const std::vector<std::vector<std::string>> cases = {
      {"--position", "x"},
      {"--position", "-1"},
      {"--position", "1.5"},
      {"--criterion", "cheap"},
      {"--position", "1", "--criterion", "spill"},
      {"--bogus"},
      {"--input"},
  };
  for (const auto& args : cases) {
    // Some cases hold a single argument, so the second is added to the trace only when there is
    // one.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ProgramRun run = pick(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("rulepick: "), std::string::npos);
    EXPECT_FALSE(fs::exists(xinput()));
  }
}

// Both runs ask for the lowest spill rate, which is candidate 3, so --force is the only difference
// between the refusal and the replacement.
TEST_F(RulePickRun, NeverOverwritesWithoutForce) {
  write_file(xinput(), "keep me\n");
  const ProgramRun refused = pick({"--criterion", "spill"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("xinput.txt already exists (use --force to replace it)"),
            std::string::npos)
      << refused.err;
  // The old text must survive to the byte: the refusal has to come before the file is opened for
  // writing, since opening it would already empty it.
  EXPECT_EQ(read_file(xinput()), "keep me\n");

  const ProgramRun forced = pick({"--criterion", "spill", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read_file(xinput()), gene_file_text(3));
  // Nothing else is left behind, neither by the refusal nor by the replacement.
  EXPECT_EQ(entry_names(dir_.path()), (std::set<std::string>{"My_NSGA2.txt", "xinput.txt"}));
}

// Four candidates and their robustness over 100 records. The values of the
// result file do not matter to a choice by robustness.
const std::vector<Values> FOUR = {
    {150.0, 72.0, 4.0}, {120.0, 95.0, 6.0}, {110.0, 85.0, 1.0}, {140.0, 88.0, 2.5}};

// share_meeting and p10_revenue as given for each of the four; sd_revenue
// is lowest for 0 (highest for 2) and worst_spill lowest for 2 (highest for 1),
// so that a column ranked the wrong way round takes another candidate. The
// historical values are those of the result file, as rulerobust finds them.
std::vector<cascade::RobustnessRow> robustness_rows(const std::vector<std::optional<double>>& share,
                                                    const std::vector<double>& p10) {
  const double sd_revenue[] = {1.5, 3.0, 4.0, 2.0};
  const double worst_spill[] = {5.0, 7.0, 4.0, 6.0};
  std::vector<cascade::RobustnessRow> rows(FOUR.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].position = static_cast<int>(i);
    for (int v = 0; v < 3; ++v) rows[i].value[v].historical = FOUR[i][v];
    rows[i].value[0].p10 = p10[i];
    rows[i].value[0].sd = sd_revenue[i];
    rows[i].value[2].worst = worst_spill[i];
    rows[i].share_meeting = share[i];
  }
  return rows;
}

// The run that made `rows`: with thresholds when the rows have share_meeting.
cascade::RobustnessRun robustness_run(const std::vector<cascade::RobustnessRow>& rows,
                                      std::uint32_t fingerprint = 0) {
  cascade::RobustnessRun run;
  run.version = "1.0.0";
  // This has to match the file name of the result file in the test, or rulepick refuses the
  // robustness file. A folder in front doesn't matter: the run/My_NSGA2.txt case passes with this
  // plain name.
  run.front = "My_NSGA2.txt";
  run.records = 100;
  run.method = "bootstrap";
  // Row 0 decides for the whole run, so rows must not be empty. To get a file whose header and
  // rows disagree, a test has to change the rows after this call or pass others to
  // robustness_text.
  run.require = rows[0].share_meeting ? "revenue>=95,guarantee>=90" : "";
  run.fingerprint = fingerprint;
  return run;
}

// The exact companion of FOUR, and its file on the data set `fingerprint`.
std::vector<cascade::ExactCandidate> exact_of_four() {
  std::vector<cascade::ExactCandidate> exact(FOUR.size());
  for (std::size_t i = 0; i < FOUR.size(); ++i) {
    exact[i].position = static_cast<int>(i);
    exact[i].values = FOUR[i];
    for (int g = 0; g < cascade::GENE_COUNT; ++g) exact[i].genes[g] = std::stod(gene_lines(i)[g]);
  }
  return exact;
}
std::string exact_file_of_four(std::uint32_t fingerprint) {
  const std::vector<cascade::ExactCandidate> exact = exact_of_four();
  std::vector<cascade::ResultParent> parents;  // refer to the genes of `exact`
  for (const cascade::ExactCandidate& c : exact) {
    parents.push_back({c.genes, {200.0 - c.values[0], 200.0 - c.values[1], c.values[2]}});
  }
  return cascade::exact_results_text(parents, "My_NSGA2.txt", fingerprint);
}

// Parentheses make four empty optionals. With braces, {4} would be a list of one share of value 4.
const std::vector<std::optional<double>> NO_SHARES(4);
// 1 and 2 share the highest share_meeting, 2 has the higher p10_revenue; 3 has
// the highest p10_revenue of all.
const std::vector<std::optional<double>> SHARES = {0.6, 0.9, 0.9, 0.5};
// Between 1 and 2, tied on share, 130 beats 120 and candidate 2 wins. Ranked by this column alone,
// candidate 3 wins with 150, so the two rankings can't be mixed up unnoticed.
const std::vector<double> P10 = {140.0, 120.0, 130.0, 150.0};

// Each case gets its own folder, result file and robustness file, then checks both the genes
// written and the reason given.
TEST(RulePickRobust, EachRankingTakesItsCandidate) {
  struct Case {
    const char* what;
    std::vector<std::optional<double>> share;
    std::vector<double> p10;
    std::vector<std::string> args;
    int expected;
    std::string says;
    // The two file names come last and have defaults, so only the cases that move a file need to
    // spell them out.
    const char* result_file = "My_NSGA2.txt";
    const char* robust_file = "robustness.csv";
  };
  // In the second case 1, 2 and 3 share 0.9, but only 1 and 2 also share p10 130. The message must
  // therefore say two candidates, not three, and position 1 wins. The spread and worst-spill cases
  // expect the smallest number: 1.5 at candidate 0 and 4.0 at candidate 2. With --input in a
  // folder, robustness.csv is looked for beside the result file rather than in the working folder;
  // --robustness names its path directly.
  const Case cases[] = {
      {"share ties broken by p10 revenue",
       SHARES,
       P10,
       {"--robust"},
       2,
       "Candidate 2 of 4 in My_NSGA2.txt, chosen by the highest share_meeting of all 4 in "
       "robustness.csv:\n"},
      {"share and p10 revenue tie",
       {0.6, 0.9, 0.9, 0.9},
       {140.0, 130.0, 130.0, 120.0},
       {"--robust"},
       1,
       "2 candidates share this share_meeting and p10_revenue; the lowest "
       "position decided\n"},
      {"no thresholds",
       NO_SHARES,
       P10,
       {"--robust"},
       3,
       "chosen by the highest p10_revenue of all 4 in robustness.csv (no thresholds there, so no "
       "share_meeting):\n"},
      {"named column", SHARES, P10, {"--robust=p10_revenue"}, 3, "highest p10_revenue of all 4"},
      {"spread of revenue, lower is better",
       SHARES,
       P10,
       {"--robust", "sd_revenue"},
       0,
       "lowest sd_revenue"},
      {"worst spill, lower is better",
       NO_SHARES,
       P10,
       {"--robust", "worst_spill"},
       2,
       "Over 100 records (bootstrap; no thresholds): worst_spill 4.000000, p10_revenue "
       "130.000000\n"},
      {"named file",
       SHARES,
       P10,
       {"--robust", "--robustness", "wet/records.csv"},
       2,
       "in wet/records.csv:\n",
       "My_NSGA2.txt",
       "wet/records.csv"},
      {"result file in a folder",
       SHARES,
       P10,
       {"--robust", "--input", "run/My_NSGA2.txt"},
       2,
       "in run/robustness.csv:\n",
       "run/My_NSGA2.txt",
       "run/robustness.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // For a bare file name the parent path is empty, so this names the temporary folder itself,
    // and create_directories accepts a folder that already exists.
    fs::create_directories(dir.path() / fs::path(c.result_file).parent_path());
    fs::create_directories(dir.path() / fs::path(c.robust_file).parent_path());
    write_file(dir.path() / c.result_file, population_text(FOUR));
    const auto rows = robustness_rows(c.share, c.p10);
    write_file(dir.path() / c.robust_file, cascade::robustness_text(robustness_run(rows), rows));
    const ProgramRun run = run_program(RULEPICK_EXE, c.args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // A clean choice must not warn. No exact companion is written here, so there is no data set of
    // the search to compare the fingerprint with.
    EXPECT_EQ(run.err, "");
    // The gene file lands in the working folder even when the result file is read from run/.
    EXPECT_EQ(read_file(dir.path() / "xinput.txt"), gene_file_text(c.expected));
    EXPECT_NE(run.out.find("Candidate " + std::to_string(c.expected) + " of 4"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(objective_text(FOUR[c.expected]) + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

// The default choice in full: why it was made and what it wrote.
TEST(RulePickRobust, SaysWhyWithTheCandidatesNumbers) {
  TempDir dir;
  write_file(dir.path() / "My_NSGA2.txt", population_text(FOUR));
  const auto rows = robustness_rows(SHARES, P10);
  write_file(dir.path() / "robustness.csv", cascade::robustness_text(robustness_run(rows), rows));
  const ProgramRun run = run_program(RULEPICK_EXE, {"--robust"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so a change of wording or of line order shows up here, while the
  // table above only looks for fragments. Candidates 1 and 2 share 0.9, hence the count of 2, and
  // p10_revenue 130 against 120 decides. The last line depends on the folder holding no
  // My_NSGA2.exact.csv.
  EXPECT_EQ(run.out,
            "Candidate 2 of 4 in My_NSGA2.txt, chosen by the highest share_meeting of all 4 in "
            "robustness.csv:\n" +
                objective_text(FOUR[2]) +
                "\nOver 100 records (bootstrap; require revenue>=95,guarantee>=90): "
                "share_meeting 0.900000, p10_revenue 130.000000\n"
                "2 candidates share this share_meeting; the highest p10_revenue decided\n"
                "Wrote its 48 genes to xinput.txt rounded to six decimals, as My_NSGA2.txt "
                "shows them; My_NSGA2.exact.csv was not found, so rulesim on these rounded "
                "genes may give values that differ from the ones above in the last decimals\n");
}

// With the exact companion the genes are the search's own. A robustness file
// made on another data set than the search's is named, and the choice stands.
TEST(RulePickRobust, ExactCompanionGivesTheGenesAndTheSearchsDataSet) {
  const std::vector<cascade::ExactCandidate> exact = exact_of_four();
  const std::uint32_t search_data = 0x1a2b3c4d;
  for (const std::uint32_t robust_data : {search_data, 0x5e6f7a8bu}) {
    SCOPED_TRACE(robust_data);
    TempDir dir;
    write_file(dir.path() / "My_NSGA2.txt", population_text(FOUR));
    write_file(dir.path() / "My_NSGA2.exact.csv", exact_file_of_four(search_data));
    const auto rows = robustness_rows(SHARES, P10);
    write_file(dir.path() / "robustness.csv",
               cascade::robustness_text(robustness_run(rows, robust_data), rows));
    const ProgramRun run = run_program(RULEPICK_EXE, {"--robust"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.path() / "xinput.txt"), cascade::exact_gene_file_text(exact[2]));
    if (robust_data == search_data) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err,
                "rulepick: robustness.csv was made on another data set (fingerprint 5e6f7a8b) "
                "than the search's (1a2b3c4d in My_NSGA2.exact.csv); the choice follows its "
                "records all the same\n");
    }
  }
}

// A robustness file that is not there, cannot be read or is not of the
// result file's candidates stops rulepick with one line and nothing written.
TEST(RulePickRobust, RobustnessFileOfOtherCandidatesIsRefused) {
  const auto rows = robustness_rows(SHARES, P10);
  const std::string good = cascade::robustness_text(robustness_run(rows), rows);
  const auto with_positions = [&](const std::vector<int>& positions) {
    std::vector<cascade::RobustnessRow> moved;
    for (const int p : positions) {
      moved.push_back(rows[p % rows.size()]);
      moved.back().position = p;
    }
    return cascade::robustness_text(robustness_run(rows), moved);
  };
  auto other_front = robustness_run(rows);
  other_front.front = "wet/My_NSGA2_wet.txt";
  auto one_share_missing = rows;
  one_share_missing[3].share_meeting.reset();
  // The records of an earlier front, on the same data set as the search's:
  // as many candidates, but not these.
  auto earlier_front = rows;
  earlier_front[1].value[0].historical += 2.0;
  // What stands at robustness.csv.
  enum class Made { file, fifo, folder };
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nothing: no file
    std::vector<std::string> args;
    std::string message;
    Made made = Made::file;
    bool exact = false;  // My_NSGA2.exact.csv of the data set the records name
  };
  const std::string again = ": it is of another front (run rulerobust again)\n";
  const Case cases[] = {
      {"no file",
       std::nullopt,
       {"--robust"},
       "rulepick: robustness.csv not found beside My_NSGA2.txt: run rulerobust first\n"},
      {"no file beside the result file",
       good,
       {"--robust", "--input", "run/My_NSGA2.txt"},
       "rulepick: robustness.csv not found beside run/My_NSGA2.txt: run rulerobust first\n"},
      {"named file not there",
       good,
       {"--robust", "--robustness", "dry.csv"},
       "rulepick: dry.csv not found\n"},
      {"share not a number",
       good.substr(0, good.size() - 1) + "abc\n",
       {"--robust"},
       "rulepick: robustness.csv: line 14: \"0.5abc\" is not a share\n"},
      {"not a robustness file",
       "position,f1\n",
       {"--robust"},
       "rulepick: robustness.csv: line 1: not a robustness file of rulerobust\n"},
      {"a FIFO",
       std::nullopt,
       {"--robust"},
       "rulepick: cannot open robustness.csv: it is a FIFO, not a regular file\n",
       Made::fifo},
      {"a folder",
       std::nullopt,
       {"--robust"},
       "rulepick: robustness.csv is a folder, not a robustness file\n",
       Made::folder},
      {"a candidate the result file lacks",
       with_positions({0, 1, 2, 3, 4}),
       {"--robust"},
       "rulepick: robustness.csv holds 5 candidates, My_NSGA2.txt 4 candidates" + again},
      {"a candidate missing",
       with_positions({0, 1, 3, 7}),
       {"--robust"},
       "rulepick: robustness.csv has no row for candidate 2 of My_NSGA2.txt" + again},
      {"a candidate twice",
       with_positions({0, 1, 1, 2}),
       {"--robust"},
       "rulepick: robustness.csv lists position 1 twice" + again},
      {"made for another result file",
       cascade::robustness_text(other_front, rows),
       {"--robust"},
       "rulepick: robustness.csv was made for My_NSGA2_wet.txt, not My_NSGA2.txt (its \"# front:\" "
       "line)" +
           again},
      {"an earlier front on the search's data set",
       cascade::robustness_text(robustness_run(rows), earlier_front),
       {"--robust"},
       "rulepick: robustness.csv gives candidate 1 a weighted revenue of 122.000000 on the "
       "historical record, My_NSGA2.txt 120.000000, on the same data set (fingerprint "
       "00000000)" +
           again,
       Made::file,
       true},
      {"share_meeting on some rows only",
       cascade::robustness_text(robustness_run(rows), one_share_missing),
       {"--robust"},
       "rulepick: robustness.csv: line 14: candidate 3 has no share_meeting, but the file gives "
       "thresholds\n"},
      {"share_meeting asked of a file without thresholds",
       [] {
         const auto plain = robustness_rows(NO_SHARES, P10);
         return cascade::robustness_text(robustness_run(plain), plain);
       }(),
       {"--robust", "share_meeting"},
       "rulepick: robustness.csv has no share_meeting: rulerobust was given no thresholds; rank "
       "by another column, such as p10_revenue\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir.path() / "run");
    write_file(dir.path() / "My_NSGA2.txt", population_text(FOUR));
    write_file(dir.path() / "run" / "My_NSGA2.txt", population_text(FOUR));
    const fs::path robust = dir.path() / "robustness.csv";
    if (c.made == Made::fifo) ASSERT_EQ(mkfifo(robust.c_str(), 0644), 0);
    if (c.made == Made::folder) fs::create_directory(robust);
    if (c.content) write_file(robust, *c.content);
    if (c.exact) write_file(dir.path() / "My_NSGA2.exact.csv", exact_file_of_four(0));
    const std::set<std::string> before = entry_names(dir.path());
    const ProgramRun run = run_program_within(10, RULEPICK_EXE, c.args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(entry_names(dir.path()), before);
    EXPECT_EQ(entry_names(dir.path() / "run"), std::set<std::string>{"My_NSGA2.txt"});
  }
}

// A result file whose name holds a line feed or another control character:
// rulerobust's robustness.csv names it on its "# front:" line, which once broke
// in two and had the file refused.
TEST(RulePickRobust, ResultFileOfAnyNameIsMatchedByItsFrontLine) {
  for (const std::string name : {"wet\nrun.txt", "tab\there.txt", "back\\slash\\n.txt"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(dir.path() / name, population_text(FOUR));
    const auto rows = robustness_rows(SHARES, P10);
    auto run_of_rows = robustness_run(rows);
    run_of_rows.front = name;
    write_file(dir.path() / "robustness.csv", cascade::robustness_text(run_of_rows, rows));
    const ProgramRun run = run_program(RULEPICK_EXE, {"--robust", "--input", name}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.path() / "xinput.txt"), gene_file_text(2));
  }
}

// These are mistakes in the options themselves, so the message ends with a pointer to --help,
// unlike the refusals of file contents above. The word position is refused although each row
// carries one: it is no column to rank by.
TEST(RulePickRobust, OtherChoicesAndStrayOptionsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--robust", "--position", "1"}, "give one of --position, --criterion and --robust"},
      {{"--criterion", "spill", "--robust", "sd_spill"},
       "give one of --position, --criterion and --robust"},
      {{"--robustness", "robustness.csv"}, "--robustness is the file of --robust: give both"},
      {{"--robust", "position"}, "unknown robustness column \"position\""},
      {{"--robust", "p10_inflow"}, "unknown robustness column \"p10_inflow\""},
  };
  TempDir dir;
  // Both files are good, so nothing but the options can cause the refusal.
  write_file(dir.path() / "My_NSGA2.txt", population_text(FOUR));
  const auto rows = robustness_rows(SHARES, P10);
  write_file(dir.path() / "robustness.csv", cascade::robustness_text(robustness_run(rows), rows));
  for (const Case& c : cases) {
    // Reading args[1] relies on each case having at least two arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProgramRun run = run_program(RULEPICK_EXE, c.args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("rulepick: " + c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(see rulepick --help)\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "xinput.txt"));
  }
}

TEST(RulePickText, GenesAreCopiedAsWritten) {
  // Gene lines in forms the search never writes, and Windows line ends: the
  // text between the line ends is what xinput.txt receives.
  TempDir dir;
  // The three changed genes would look different after being parsed and printed again: 0.5 would
  // become 0.500000 at six decimals. They reveal any conversion on the way to the output.
  std::vector<std::string> genes = gene_lines(0);
  genes[0] = "0.5";
  genes[1] = "1.000000";
  genes[2] = "2.5e-01";
  std::string text = "Problem ZDT1\n\n" + member_block(0, genes, {1.0, 2.0, 3.0});
  std::string crlf;
  // Each line end becomes a carriage return and a line feed, the blank lines included, so the
  // parser meets the carriage return in every kind of line.
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_file(dir.path() / "run.txt", crlf);

  const ProgramRun run =
      run_program(RULEPICK_EXE, {"--input", "run.txt", "--output", "rule.txt"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected;
  // The expected lines end in a line feed alone: the carriage return belongs to the line end and
  // not to the gene.
  for (const std::string& gene : genes) expected += gene + "\n";
  EXPECT_EQ(read_file(dir.path() / "rule.txt"), expected);
}

TEST(RulePickInput, MalformedFilesAreRefusedWithTheirName) {
  const std::string good = population_text({{1, 2, 3}, {4, 5, 6}});
  const std::vector<std::string> genes = gene_lines(0);
  const auto first_block_with = [&](std::vector<std::string> g, const std::string& tail) {
    std::string block = "Problem ZDT1\n\n\nThe 0 generation situation:\n";
    for (const std::string& gene : g) block += gene + "\n";
    return block + tail;
  };
  std::vector<std::string> short_genes(genes.begin(), genes.end() - 1);
  std::vector<std::string> long_genes = genes;
  long_genes.push_back("0.5");
  std::vector<std::string> bad_gene = genes;
  // The text starts with a valid number, so a parser that stops at the first odd character would
  // wrongly take it as 0.12.
  bad_gene[7] = "0.12abc";
  std::vector<std::string> marked_gene = genes;
  // The mark is invisible in an editor, which is why the expected message shows its three bytes as
  // \xEF\xBB\xBF.
  marked_gene[0] = "\xEF\xBB\xBF" + marked_gene[0];
  struct Case {
    const char* what;
    std::string content;
    std::string message;
  };
  // The offset 13 is the length of the first line with its line end, so only that line is
  // exchanged. The cut inside the genes falls 30 characters after the start of the first gene of
  // candidate 1, leaving candidate 0 whole. The last case puts candidate 2 straight after
  // candidate 0, since positions must count up by one from 0.
  const Case cases[] = {
      {"empty", "", "My_NSGA2.txt is empty"},
      {"blank lines only", "\n \n", "My_NSGA2.txt is empty"},
      {"first line only", "Problem ZDT1\n\n", "holds no candidates"},
      {"another first line", "Problem ZDT2\n" + good.substr(13), "expected \"Problem ZDT1\""},
      {"cut inside the genes", good.substr(0, good.find("0.", good.find("The 1 gen")) + 30),
       "is cut short: candidate 1 ends after"},
      {"cut before the objective line", first_block_with(genes, "\n\n\n"),
       "candidate 0 has no line f1(x)="},
      {"objective line cut", first_block_with(genes, "\n\n\nf1(x)=1.000000 f2(x)=2.0"),
       "line 56: expected \"f1(x)=<number> f2(x)=<number> f3(x)=<number>\""},
      {"objective not finite", first_block_with(genes, "\n\n\nf1(x)=1 f2(x)=2 f3(x)=nan"),
       "expected \"f1(x)=<number>"},
      {"gene not a number", first_block_with(bad_gene, "\n\n\nf1(x)=1 f2(x)=2 f3(x)=3"),
       "line 12: gene 7 of candidate 0 is not a number: \"0.12abc\""},
      {"byte-order mark before a gene",
       first_block_with(marked_gene, "\n\n\nf1(x)=1 f2(x)=2 f3(x)=3"),
       "line 5: gene 0 of candidate 0 is not a number: \"\\xEF\\xBB\\xBF" + genes[0] + "\""},
      {"47 genes", first_block_with(short_genes, "\n\n\nf1(x)=1 f2(x)=2 f3(x)=3"),
       "candidate 0 has 47 genes, expected 48"},
      {"49 genes", first_block_with(long_genes, "\n\n\nf1(x)=1 f2(x)=2 f3(x)=3"),
       "candidate 0 has more than 48 genes"},
      {"positions out of order",
       population_text({{1, 2, 3}}) + member_block(2, gene_lines(2), {1, 2, 3}),
       "expected candidate 1, found \"The 2 generation situation:\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.path() / "My_NSGA2.txt", c.content);
    const ProgramRun run = run_program(RULEPICK_EXE, {}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("rulepick: My_NSGA2.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Exactly one line end means exactly one line of error, also where the message quotes a piece
    // of the file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{"My_NSGA2.txt"});
  }
}

TEST(RulePickInput, MissingFileIsNamed) {
  TempDir dir;
  const ProgramRun run = run_program(RULEPICK_EXE, {"--input", "none.txt"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot open none.txt"), std::string::npos) << run.err;
}

// On Linux a folder can be opened for reading and only the read fails, so without a check of its
// own it could pass for an empty file. Both a named folder and one that has the default name are
// tried.
TEST(RulePickInput, FolderIsNotAResultFile) {
  struct Case {
    std::vector<std::string> args;
    const char* folder;
  };
  const Case cases[] = {{{"--input", "out"}, "out"}, {{}, "My_NSGA2.txt"}};
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir.path() / c.folder);
    const ProgramRun run = run_program(RULEPICK_EXE, c.args, dir.path());
    EXPECT_EQ(run.status, 2) << c.folder;
    EXPECT_EQ(run.err, "rulepick: " + std::string(c.folder) + " is a folder, not a result file\n");
    EXPECT_EQ(entry_names(dir.path()), std::set<std::string>{c.folder});
  }
}

// A small tmpfs mounted on a folder for the length of a test (root only).
class SmallDisk {
 public:
  // The parent of the folder must exist, as only one level is created. The constructor doesn't
  // throw when mounting fails: it stores the reason, and the folder is then an ordinary one on the
  // normal disk. Callers must look at why_not() before they call fill().
  explicit SmallDisk(const fs::path& folder) : folder_(folder) {
    fs::create_directory(folder_);
    if (::geteuid() != 0) {
      why_not_ = "mounting a tmpfs needs root";
    } else if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    // Unmounts only what the constructor mounted. MNT_DETACH takes the mount out of the tree at
    // once even if something still uses it, so the folder can be removed afterwards.
    if (why_not_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time when it is destroyed.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& why_not() const { return why_not_; }

  // Writes a file until the disk is full.
  void fill() const {
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block makes a full disk show at that block instead of staying hidden in
    // the stream's buffer. The limit of 1024 blocks, 4 MiB, stops the loop if the disk turns out
    // not to be small.
    for (int i = 0; i < 1024 && filler.write(block.data(), block.size()) && filler.flush(); ++i) {
    }
  }

 private:
  fs::path folder_;
  // Empty means the tmpfs is mounted; the destructor relies on this too.
  std::string why_not_;
};

// On a full disk the gene file is named with the system's reason. --force
// cannot help there, so it is not offered; an old gene file stays as it was.
TEST(RulePickOutput, FullDiskIsNamedWithTheSystemsReason) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool old_gene_file;
  };
  const Case cases[] = {
      {"no gene file yet", {}, false},
      {"a gene file to replace", {"--force"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Declared after dir so that it is destroyed first: the disk is unmounted before the temporary
    // folder around it goes away.
    SmallDisk disk(dir.path() / "disk");
    // GTEST_SKIP returns from the test, so the remaining case is skipped with this one.
    if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
    write_file(dir.path() / "My_NSGA2.txt", population_text(CHOICES));
    // The old gene file has to be written before the disk is filled, as there is no room for it
    // afterwards.
    if (c.old_gene_file) write_file(dir.path() / "disk" / "xinput.txt", "keep me\n");
    disk.fill();
    std::vector<std::string> args = {"--output", "disk/xinput.txt"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun run = run_program(RULEPICK_EXE, args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rulepick: cannot write disk/xinput.txt: No space left on device\n");
    EXPECT_EQ(run.out, "");
    // Besides the filler only the old gene file may remain, so a half-written or temporary file
    // left behind fails the test.
    std::set<std::string> left = {"filler"};
    if (c.old_gene_file) left.insert("xinput.txt");
    EXPECT_EQ(entry_names(dir.path() / "disk"), left);
    if (c.old_gene_file) {
      // Keeping the old text under --force means the new file must be written completely before it
      // takes the old one's place.
      EXPECT_EQ(read_file(dir.path() / "disk" / "xinput.txt"), "keep me\n");
    }
  }
}

// Ties: the same revenue on two front members, and two members at the same
// compromise distance (both exactly 1 from the ideal point), go to position 0.
TEST(FrontPick, TiesGoToTheLowestPosition) {
  std::vector<cascade::Candidate> tied;
  // The parser's result converts to false on success, so ASSERT_FALSE stops the test when the text
  // could not be read.
  ASSERT_FALSE(cascade::parse_population_text(
      population_text({{150.0, 72.0, 4.0}, {150.0, 60.0, 3.0}}), "tied", tied));
  using cascade::PickCriterion;
  EXPECT_EQ(cascade::pick_candidate(tied, PickCriterion::revenue), 0u);
  EXPECT_EQ(cascade::pick_candidate(tied, PickCriterion::guarantee), 0u);
  // Spill is the one criterion without a tie (3 against 4), which shows that position 0 isn't
  // simply the answer to everything.
  EXPECT_EQ(cascade::pick_candidate(tied, PickCriterion::spill), 1u);
  EXPECT_EQ(cascade::pick_candidate(tied, PickCriterion::balanced), 0u);
  const std::vector<double> distance =
      cascade::compromise_distances(tied, cascade::first_front_mask(tied));
  // Revenue is equal on both and adds nothing to the distance, although its range is zero.
  // Candidate 0 is best in guarantee and worst in spill, candidate 1 the reverse, so each is 0
  // away in one and 1 in the other. These values are exact in floating point and can be compared
  // with ==.
  EXPECT_EQ(distance, (std::vector<double>{1.0, 1.0}));
}

// Equal values do not dominate each other: duplicates stay on the front.
TEST(FrontPick, FirstFrontKeepsDuplicatesAndDropsTheDominated) {
  std::vector<cascade::Candidate> members;
  ASSERT_FALSE(cascade::parse_population_text(
      population_text({{140, 88, 2.5}, {150, 72, 4}, {140, 88, 2.5}, {140, 88, 2.6}}), "dup",
      members));
  // Candidates 0 and 2 are equal and both stay. Candidate 3 matches them except for a spill of 2.6
  // against 2.5, which is enough to be dominated. Candidate 1 stays for its higher revenue. The
  // mask is indexed by position, not by rank.
  EXPECT_EQ(cascade::first_front_mask(members), (std::vector<bool>{true, true, true, false}));
}

}  // namespace
}  // namespace tools_test
