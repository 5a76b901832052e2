// ruleeval end to end: the objectives of the reference evaluation to the last
// bit, from files on any number of threads and from standard input one rule
// at a time, as an optimisation framework drives it; bad input refused with a
// message on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "evaluation.h"
#include "fast_evaluation.h"
#include "fixture_data.h"
#include "gene_reader.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::ProgramRun;

// `args` goes to the shell as it stands, so callers can add a redirection such as "< rules.txt"
// and must quote paths themselves.
ProgramRun ruleeval(const std::filesystem::path& dir, const std::string& args) {
  return testing::run_in(dir, testing::shell_quoted(RULEEVAL_PATH) + " " + args);
}

// Puts the separator after every gene, the last one too, so another rule or a stray value can be
// appended directly. The stream's six digits are enough for the round values used here.
std::string rule_text(double g, const char* sep) {
  std::ostringstream s;
  for (int i = 0; i < GENE_COUNT; ++i) s << g << sep;
  return s.str();
}

// 17 significant digits bring back the same double when read, so the program evaluates the very
// genes the reference gets. Unlike rule_text, it ends without a separator.
std::string genes_text(const DecisionVector& genes, const char* sep) {
  std::string text;
  char number[32];
  for (int i = 0; i < GENE_COUNT; ++i) {
    std::snprintf(number, sizeof number, "%.17g", genes[i]);
    text += (i == 0 ? "" : sep);
    text += number;
  }
  return text;
}

// Random rules with genes in [0, 1], the ends of the range included now and then.
std::vector<DecisionVector> random_rules(int count, unsigned seed) {
  // The seed makes a run repeatable. The expected results are computed from the same rules, so a
  // library that draws other numbers from this seed does no harm.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> gene(0.0, 1.0);
  std::vector<DecisionVector> rules(count);
  for (DecisionVector& r : rules) {
    for (double& g : r) {
      g = gene(random);
      if (g < 0.03) g = 0.0;
      if (g > 0.97) g = 1.0;
    }
  }
  return rules;
}

// Different finite doubles print differently with 17 digits, so comparing these lines as text
// compares the results to the last bit.
std::string objectives_line(const ObjectiveVector& f) {
  char line[128];
  std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", f[0], f[1], f[2]);
  return line;
}

class RuleEval : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::fresh_temp_dir("ruleeval");
    // The program reads from files the same data that reference_lines evaluates in memory.
    testing::write_data_set(data, dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  // What the reference evaluation prints for `rules`.
  std::string reference_lines(const std::vector<DecisionVector>& rules) {
    std::string lines;
    for (const DecisionVector& r : rules) lines += objectives_line(evaluate_rule(data, r, *ws));
    return lines;
  }

  CascadeData data = testing::fixture_data();
  // One workspace serves all reference evaluations of a test, one after another.
  std::unique_ptr<EvaluationWorkspace> ws = std::make_unique<EvaluationWorkspace>();
  std::filesystem::path dir;
};

TEST_F(RuleEval, EqualsTheReferenceEvaluationOnRandomRulesForAnyThreadCount) {
  const std::vector<DecisionVector> rules = random_rules(10, 20261214);
  std::string text;
  // Alternates the layout: even rules stand on one line, odd rules have one gene a line. A reader
  // that took a line for a rule would fail here.
  for (std::size_t i = 0; i < rules.size(); ++i)
    text += genes_text(rules[i], i % 2 ? "\n" : " ") + "\n";
  write("rules.txt", text);
  const std::string expected = reference_lines(rules);
  // Ten rules do not divide evenly among three threads, and the output must still come in the
  // order of the input.
  for (const char* threads : {"1", "2", "3"}) {
    const ProgramRun r = ruleeval(dir, std::string("--threads ") + threads + " rules.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected) << threads << " threads";
    EXPECT_EQ(r.err, "");
  }
  // The same from a closed standard input, and with the data set elsewhere.
  const ProgramRun piped =
      ruleeval("/", "--data " + testing::shell_quoted(dir.string()) + " --threads 2 < " +
                        testing::shell_quoted((dir / "rules.txt").string()));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
}

TEST_F(RuleEval, ReadsRulesFromSeveralFilesCsvRowsAndResultFiles) {
  // The two rules differ in layout; what ends a rule is its 48th gene, not a line feed.
  write("two.txt", rule_text(0.25, "\n") + rule_text(0.75, " "));
  // A row as a spreadsheet may save it: a byte order mark in front, a comma after the last gene
  // and a carriage return. None of these may count as a gene or an empty field.
  write("one.csv", "\xEF\xBB\xBF" + rule_text(0.5, ",") + "\r\n");
  std::ostringstream result;
  result << "Problem ZDT1\n\n";
  for (int c = 0; c < 2; ++c) {
    result << "\nThe " << c << " generation situation:\n";
    for (int g = 0; g < GENE_COUNT; ++g) result << (c == 0 ? "0.250000\n" : "0.500000\n");
    // The stored objectives are made up, so they would show if the program copied them instead of
    // evaluating the genes. The next block starts right after them with its own line feed.
    result << "\n\n\nf1(x)=1.000000 f2(x)=2.000000 f3(x)=3.000000";
  }
  write("My_NSGA2.txt", result.str());
  const ProgramRun r = ruleeval(dir, "two.txt one.csv My_NSGA2.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<DecisionVector> rules;
  // Files count in the order of the arguments: 0.25 and 0.75 from two.txt, 0.5 from one.csv, then
  // the two members of the result file.
  for (double g : {0.25, 0.75, 0.5, 0.25, 0.5})
    rules.push_back(DecisionVector{}), rules.back().fill(g);
  EXPECT_EQ(r.out, reference_lines(rules));
}

TEST_F(RuleEval, DetailAddsRatesAndTheRevenueOfEveryScenario) {
  const std::vector<DecisionVector> rules = random_rules(3, 7);
  std::string text;
  for (const DecisionVector& r : rules) text += genes_text(r, ", ") + "\n";
  write("rules.csv", text);
  const ProgramRun r = ruleeval(dir, "--detail --threads 2 rules.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const PreparedDataSet prepared(data);
  std::string expected;
  for (const DecisionVector& rule : rules) {
    const RuleDetail d = evaluate_rule_fast_detail(prepared, rule, *ws);
    std::string line = objectives_line(evaluate_rule(data, rule, *ws));
    // Takes off the line feed so that the further columns join the same line.
    line.pop_back();
    char number[40];
    // The two rates are those of scenario 1 alone; the revenues after them cover every scenario
    // from index 1 on, as entry 0 is not printed.
    for (double v : {d.scenario[1].guarantee_rate, d.scenario[1].spill_rate}) {
      std::snprintf(number, sizeof number, " %.17g", v);
      line += number;
    }
    for (std::size_t k = 1; k < d.scenario.size(); ++k) {
      std::snprintf(number, sizeof number, " %.17g", d.scenario[k].mean_annual_revenue);
      line += number;
    }
    expected += line + "\n";
  }
  EXPECT_EQ(r.out, expected);
}

// A child process with its standard input and output on pipes.
class Coprocess {
 public:
  explicit Coprocess(const std::vector<std::string>& args) {
    int to_child[2], from_child[2];
    // On failure pid_ stays -1, which started() reports.
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      // The duplicates on 0 and 1 remain. The child must also let go of to_child[1]: holding a
      // write end of its own input, it would wait for an end of input that could not come.
      for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without flushing the test program's copied
      // output buffers a second time.
      _exit(127);
    }
    // The parent drops the child's ends; while it held from_child[1], read_line would block
    // instead of seeing the output end.
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  // Closes both pipes before waiting, so the child meets the end of its input and cannot hang on a
  // full output pipe. A process already reaped by finish() is skipped.
  ~Coprocess() {
    close_input();
    if (out_ >= 0) close(out_);
    if (pid_ > 0) finish();
  }
  bool started() const { return pid_ > 0; }
  void write_text(const std::string& text) {
    // A short write counts as a failure. The assertion leaves only this function, not the calling
    // test.
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Blocks until a whole line has come; "" when the output ended first.
  std::string read_line() {
    std::string line;
    char c = 0;
    // Reads byte by byte so that nothing after the line feed is taken from the pipe and lost to
    // the next call.
    while (::read(out_, &c, 1) == 1) {
      line += c;
      if (c == '\n') return line;
    }
    return "";
  }
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  int finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from waiting for the same process twice.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// The framework's side of the line protocol: one rule out, its objectives
// back, before the next rule is written; the input stays open all along.
TEST_F(RuleEval, AnswersEachRuleBeforeTheNextIsWritten) {
  Coprocess evaluator({RULEEVAL_PATH, "--data", dir.string()});
  ASSERT_TRUE(evaluator.started());
  const std::vector<DecisionVector> rules = random_rules(4, 99);
  for (const DecisionVector& rule : rules) {
    evaluator.write_text(genes_text(rule, " ") + "\n");
    // A program that held its answers back until the input ended would block here, since the input
    // is still open.
    EXPECT_EQ(evaluator.read_line(), reference_lines({rule}));
  }
  // A rule of one gene a line is answered with its 48th line.
  for (int g = 0; g < GENE_COUNT; ++g) evaluator.write_text("0.5\n");
  DecisionVector half;
  half.fill(0.5);
  EXPECT_EQ(evaluator.read_line(), reference_lines({half}));
  // The order matters: end the input, see the output end, then collect the status.
  evaluator.close_input();
  EXPECT_EQ(evaluator.read_line(), "") << "nothing more once the input ends";
  EXPECT_EQ(evaluator.finish(), 0);
}

TEST_F(RuleEval, StreamAnswersTheRulesBeforeABadOneThenStops) {
  // Rules are counted from 1 and genes from 0, so the x after 0.5 is gene 1 of rule 2. The sound
  // third rule must go unanswered.
  write("mixed.txt", rule_text(0.5, " ") + "\n" + "0.5 x\n" + rule_text(0.25, " ") + "\n");
  const ProgramRun r = ruleeval(dir, "< mixed.txt");
  EXPECT_EQ(r.status, 2);
  DecisionVector half;
  half.fill(0.5);
  EXPECT_EQ(r.out, reference_lines({half}));
  EXPECT_EQ(r.err, "standard input: rule 2, gene 1: \"x\" is not a number\n");
}

// `file_text` becomes bad.txt, `args` is the command line, and `message` is all that standard
// error may hold.
struct BadRun {
  const char* what;
  std::string file_text;
  std::string args;
  const char* message;
};

TEST_F(RuleEval, RefusesBadInputOnStandardErrorWithoutPrintingResults) {
  const BadRun cases[] = {
      {"too few genes", rule_text(0.5, " ") + "0.1 0.2", "bad.txt",
       "bad.txt: rule 2 has only 2 of 48 genes\n"},
      {"not a number", "0.5 x " + rule_text(0.5, " "), "bad.txt",
       "bad.txt: rule 1, gene 1: \"x\" is not a number\n"},
      {"above one", rule_text(0.5, " ") + "0.5 1.5", "bad.txt",
       "bad.txt: rule 2, gene 1: 1.5 lies outside [0, 1]\n"},
      {"NaN", "nan " + rule_text(0.5, " "), "bad.txt",
       "bad.txt: rule 1, gene 0: nan lies outside [0, 1]\n"},
      {"empty CSV field", "0.5,,0.5", "bad.txt",
       "bad.txt: rule 1, gene 1: an empty value between commas\n"},
      {"missing rule file", "", "good.txt nothere.txt", "The nothere.txt can not be opened!\n"},
      {"unknown option", "", "--hlep", "ruleeval: unknown option --hlep (see ruleeval --help)\n"},
      {"bad thread count", "", "--threads 0 good.txt",
       "ruleeval: --threads takes a whole number from 1 to 1024, not \"0\" (see ruleeval "
       "--help)\n"},
      {"option without value", "", "good.txt --data",
       "ruleeval: --data needs a value (see ruleeval --help)\n"},
  };
  write("good.txt", rule_text(0.5, " "));
  for (const BadRun& c : cases) {
    write("bad.txt", c.file_text);
    // With an empty standard input, a program that turned to it by mistake would end at once
    // instead of waiting.
    const ProgramRun r = ruleeval(dir, c.args + " < /dev/null");
    EXPECT_EQ(r.status, 2) << c.what;
    // Holds even where good.txt comes before the missing file: with rule files, unlike the stream,
    // one bad input keeps back all results.
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.message) << c.what;
  }
}

TEST_F(RuleEval, MissingDataFileNamesTheFolderOnStandardError) {
  std::filesystem::remove(dir / "intervalflow.txt");
  write("one.txt", rule_text(0.5, "\n"));
  const ProgramRun r = ruleeval(dir, "one.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The first line calls the file interval.txt although its name is intervalflow.txt; the hint
  // after it carries the real path, which the last check looks for.
  EXPECT_EQ(r.err,
            "The interval.txt can not be opened!\n" +
                data_folder_hint(dir, {FailureKind::cannot_open, "", dir / "intervalflow.txt"}) +
                "\n");
  EXPECT_NE(r.err.find("intervalflow.txt"), std::string::npos);
}

}  // namespace
}  // namespace cascade
