// ruleeval end to end: one line per rule, bad rules refused with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "evaluation.h"
#include "fixture_data.h"
#include "gene_reader.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::ProgramRun;

// The program path is quoted but args goes in as it stands, so a test can pass several file names
// or a redirection such as "< one.txt".
ProgramRun ruleeval(const std::filesystem::path& dir, const std::string& args) {
  return testing::run_in(dir, testing::shell_quoted(RULEEVAL_PATH) + " " + args);
}

// A rule whose genes all equal g. The separator also follows the last gene, so texts can be joined
// without two numbers running together.
std::string rule_text(double g, const char* sep) {
  std::ostringstream s;
  for (int i = 0; i < GENE_COUNT; ++i) s << g << sep;
  return s.str();
}

class RuleEval : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::fresh_temp_dir("ruleeval");
    testing::write_data_set(data, dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }

  CascadeData data = testing::fixture_data();
  std::filesystem::path dir;
};

TEST_F(RuleEval, PrintsTheObjectivesOfEveryRuleAtFullPrecision) {
  // The first rule spans 48 lines and the second a single one, so rules must be told apart by
  // counting genes, not lines. The three gene values are exact in binary, so their short text
  // reads back as the same doubles.
  write("two.txt", rule_text(0.25, "\n") + rule_text(0.75, " "));
  write("one.txt", rule_text(0.5, "\t"));
  const ProgramRun r = ruleeval(dir, "two.txt one.txt");
  ASSERT_EQ(r.status, 0) << r.out;

  auto ws = std::make_unique<EvaluationWorkspace>();
  std::ostringstream expected;
  for (double g : {0.25, 0.75, 0.5}) {
    DecisionVector genes;
    genes.fill(g);
    const ObjectiveVector f = evaluate_rule(data, genes, *ws);
    char line[128];
    // Seventeen significant digits identify a double uniquely, so comparing text compares the
    // exact values.
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", f[0], f[1], f[2]);
    expected << line;
  }
  EXPECT_EQ(r.out, expected.str());
  // The search for a newline starts before the final one and finds the end of the second line.
  // What follows is the third line, the result of one.txt, which the run on standard input must
  // print alone.
  EXPECT_EQ(ruleeval(dir, "< one.txt").out, r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1));
}

struct BadRule {
  const char* what;
  std::string text;
  const char* message;
};

TEST_F(RuleEval, RefusesMalformedRulesWithoutPrintingResults) {
  // Rules count from 1 and genes from 0. In "above one" the first 48 numbers fill rule 1, so 0.5
  // is gene 0 of rule 2 and 1.5 is gene 1.
  const BadRule cases[] = {
      {"too few genes", rule_text(0.5, " ") + "0.1 0.2",
       "bad.txt: rule 2 has only 2 of 48 genes\n"},
      {"not a number", "0.5 x " + rule_text(0.5, " "),
       "bad.txt: rule 1, gene 1: \"x\" is not a number\n"},
      {"above one", rule_text(0.5, " ") + "0.5 1.5",
       "bad.txt: rule 2, gene 1: 1.5 lies outside [0, 1]\n"},
      {"NaN", "nan " + rule_text(0.5, " "), "bad.txt: rule 1, gene 0: nan lies outside [0, 1]\n"},
  };
  for (const BadRule& c : cases) {
    write("bad.txt", c.text);
    const ProgramRun r = ruleeval(dir, "bad.txt");
    EXPECT_EQ(r.status, 2) << c.what;
    // Equality with the message alone also shows that a good rule ahead of the bad one printed
    // nothing.
    EXPECT_EQ(r.out, c.message) << c.what;
  }
}

TEST_F(RuleEval, MissingDataFileStopsWithItsMessage) {
  std::filesystem::remove(dir / "TGRZQ_2.txt");
  write("one.txt", rule_text(0.5, "\n"));
  const ProgramRun r = ruleeval(dir, "one.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "The TGRZQ_2.txt can not be opened!\n");
}

}  // namespace
}  // namespace cascade
