// A rule taken out of a search's result reproduces the values the search
// listed for it: ruleopt writes the exact companion of its result file,
// rulepick takes a candidate's exact genes from it, and rulesim on them gives
// the listed values to the last bit. Without the companion rulepick says
// that it writes rounded genes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exact_results.h"
#include "population_file.h"
#include "program_run.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

// "Exact values...: f1 A f2 B f3 C" of a program's output, read as doubles.
std::vector<double> exact_values_in(const std::string& out) {
  const std::size_t line = out.find("Exact values");
  if (line == std::string::npos) return {};
  // The text between the label and the colon may vary, so the search goes on from the label to ":
  // f1 "; adding 2 skips the colon and the space.
  std::istringstream in(out.substr(out.find(": f1 ", line) + 2));
  std::string f1, f2, f3, a, b, c;
  in >> f1 >> a >> f2 >> b >> f3 >> c;
  return {std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr),
          std::strtod(c.c_str(), nullptr)};
}

// One search serves all tests of the suite, through a static folder and a static result. The tests
// share that folder, so a test that alters the search's files has to put them back.
class PickedRule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new TempDir();
    for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR)) {
      const std::string name = entry.path().filename().string();
      // xinput.txt is left out, so the genes that rulesim reads later come from rulepick.
      if (entry.path().extension() == ".txt" && name != "xinput.txt") {
        fs::copy_file(entry.path(), run_->path() / name);
      }
    }
    // The status is not checked here; each test asserts it first and shows the error text.
    search_ = run_program(
        RULEOPT_EXE, {"--seed", "3", "--population", "8", "--generations", "2", "--threads", "2"},
        run_->path());
  }
  static void TearDownTestSuite() {
    // Deleting the object removes the folder, so this happens at the end of the suite.
    delete run_;
    run_ = nullptr;
  }
  ProgramRun pick(int position) {
    return run_program(RULEPICK_EXE, {"--position", std::to_string(position), "--force"},
                       run_->path());
  }
  static fs::path path(const char* name) { return run_->path() / name; }

  static TempDir* run_;
  static ProgramRun search_;
};
TempDir* PickedRule::run_ = nullptr;
ProgramRun PickedRule::search_;

TEST_F(PickedRule, RulesimGivesTheListedValuesToTheLastBit) {
  ASSERT_EQ(search_.status, 0) << search_.err;
  cascade::ExactResults exact;
  bool present = false;
  ASSERT_EQ(cascade::read_exact_results(path("My_NSGA2.exact.csv"), exact, present), std::nullopt);
  // Also guards the indexing below: positions count from 0, and 0, 5 and 7 are the first, an inner
  // and the last of eight.
  ASSERT_EQ(exact.candidates.size(), 8u);
  for (int position : {0, 5, 7}) {
    SCOPED_TRACE("candidate " + std::to_string(position));
    const ProgramRun picked = pick(position);
    ASSERT_EQ(picked.status, 0) << picked.err;
    // A note about rounded genes would appear on this stream.
    EXPECT_EQ(picked.err, "");
    EXPECT_NE(picked.out.find("as the search found them (17 significant digits)"),
              std::string::npos)
        << picked.out;
    // Has to follow the pick, whose genes it evaluates; each round replaces those of the round
    // before.
    const ProgramRun sim = run_program(RULESIM_EXE, {"--summary"}, run_->path());
    ASSERT_EQ(sim.status, 0) << sim.out;
    const auto& listed = exact.candidates[position].values;
    // Copied to a vector to compare with what exact_values_in returns; output without the values
    // gives an empty vector and fails.
    const std::vector<double> expected(listed.begin(), listed.end());
    EXPECT_EQ(exact_values_in(picked.out), expected) << picked.out;
    EXPECT_EQ(exact_values_in(sim.out), expected) << sim.out;
    // The six-decimal line of the result file, as rulesim prints it too.
    std::vector<cascade::Candidate> candidates;
    ASSERT_EQ(cascade::read_population_file(path("My_NSGA2.txt"), candidates), std::nullopt);
    // The added newline makes the match reach the end of the line, so extra text after the values
    // would fail.
    EXPECT_NE(sim.out.find(cascade::objective_line(candidates[position]) + "\n"), std::string::npos)
        << sim.out;
  }
}

TEST_F(PickedRule, WithoutTheExactFileTheRoundedGenesAreSaidSo) {
  ASSERT_EQ(search_.status, 0) << search_.err;
  // Kept to build the cut version and to restore the file at the end.
  const std::string exact = read_file(path("My_NSGA2.exact.csv"));
  std::vector<cascade::Candidate> candidates;
  ASSERT_EQ(cascade::read_population_file(path("My_NSGA2.txt"), candidates), std::nullopt);
  std::string rounded;
  // Joined from the text of the genes and not from numbers, so xinput.txt can be compared
  // character for character.
  for (const std::string& gene : candidates[2].gene_text) rounded += gene + "\n";

  struct Case {
    const char* what;
    std::string exact_text;  // empty: no exact file
    const char* err;
  };
  // The second case cuts off the last line: the search starts before the final newline and finds
  // the one that ends the line above. With "h\na\nb\n" it starts at 4, finds 3 and keeps "h\na\n".
  // That leaves 7 candidates against 8.
  const Case cases[] = {
      {"no exact file", "", ""},
      {"an exact file of another run", exact.substr(0, exact.rfind('\n', exact.size() - 2) + 1),
       "rulepick: My_NSGA2.exact.csv is of another run: it holds 7 candidates, the result file "
       "8; the genes are written as My_NSGA2.txt rounds them\n"},
      {"a damaged exact file", "position,f1\n",
       "rulepick: My_NSGA2.exact.csv line 1 does not begin with the column line; the genes are "
       "written as My_NSGA2.txt rounds them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left; remove does not fail when the file is already missing.
    fs::remove(path("My_NSGA2.exact.csv"));
    if (!c.exact_text.empty()) write_file(path("My_NSGA2.exact.csv"), c.exact_text);
    // Position 2 has to agree with the candidate from which the expected genes were built.
    const ProgramRun picked = pick(2);
    EXPECT_EQ(picked.status, 0);
    // Without the file nothing is said on this stream; an unusable file is named there, yet the
    // status stays 0.
    EXPECT_EQ(picked.err, c.err);
    EXPECT_NE(picked.out.find("rounded to six decimals, as My_NSGA2.txt shows them"),
              std::string::npos)
        << picked.out;
    EXPECT_EQ(exact_values_in(picked.out), std::vector<double>{});
    EXPECT_EQ(read_file(path("xinput.txt")), rounded);
  }
  // Restores the file for the other test, whatever the order. The loop uses EXPECT and not ASSERT,
  // so a failed check does not return before this line.
  write_file(path("My_NSGA2.exact.csv"), exact);
}

}  // namespace
}  // namespace tools_test
