// rulecheck end to end: each slip that the model would silently accept gives
// its warning, on a small hand-made data set with that one slip.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_description_file.h"
#include "evaluation.h"
#include "finite_objectives.h"
#include "fixture_data.h"
#include "message_text.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::ProgramRun;

// The rows of a file as lines, to be changed and written back.
struct Rows {
  // Held without their line feeds, so line i is row i + 1 in the program's messages.
  std::vector<std::string> lines;
  // Ends every line with a line feed, the last one included; an empty entry becomes a blank line.
  std::string text() const {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  }
};

// Gives each test a fresh folder with a complete data set, then lets it damage single files and
// run the program on them. The members are public because the slips below are free lambdas that
// get the fixture as a parameter and edit its files from outside the class.
class RuleCheck : public ::testing::Test {
 public:
  void SetUp() override {
    dir = testing::fresh_temp_dir("rulecheck");
    testing::write_data_set(testing::fixture_data(), dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Reads line by line and keeps blank lines, so row numbers stay true. A file that cannot be
  // opened gives no lines, which the edits by index below do not allow for.
  Rows rows(const std::string& name) {
    std::ifstream in(dir / name);
    Rows r;
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
  }
  // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
  // program started next reads the complete text; binary mode keeps the bytes as given.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  ProgramRun rulecheck() { return testing::run_program(RULECHECK_PATH, {dir.string()}, dir); }

  std::filesystem::path dir;
};

// The rows of a two-column file with its columns swapped.
Rows swapped(Rows r) {
  // Turns "0<tab>120" into "120<tab>0". Each line needs exactly one tab: without one, the whole
  // line would appear twice.
  for (std::string& line : r.lines) {
    const auto tab = line.find('\t');
    line = line.substr(tab + 1) + "\t" + line.substr(0, tab);
  }
  return r;
}

// Keeps the order of the output, so comparing the result with a list checks the number, wording
// and order of the messages at once.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) found.push_back(line);
  return found;
}

// Status 0 stands for no findings; the later tests expect 1 when there are warnings only and 2
// when there is an error.
TEST_F(RuleCheck, CleanDataSetGivesOneLinePerFileAndStatusZero) {
  const ProgramRun r = rulecheck();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(lines_starting(r.out, "warning:").size(), 0u) << r.out;
  // The prefix is the whole expected line, so this asks for exactly one such line with nothing
  // after it.
  EXPECT_EQ(
      lines_starting(r.out, "TGRZV_2.txt: 46 rows of 2; storage 0 .. 5000, water level 120 .. 261"),
      std::vector<std::string>{
          "TGRZV_2.txt: 46 rows of 2; storage 0 .. 5000, water level 120 .. 261"});
  // A line for the description (none here: the built-in numbers) and one per data file.
  EXPECT_EQ(lines_starting(r.out, "cascade.toml"),
            std::vector<std::string>{"cascade.toml: not there; the built-in numbers apply"});
  // Counting every line of the output catches an additional message that carries none of the
  // prefixes searched for above.
  std::istringstream in(r.out);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 18);
  // The sample's description has weights that add up to 0.9973: its only warning.
  const ProgramRun sample = testing::run_program(RULECHECK_PATH, {CASCADE_SAMPLE_DIR}, dir);
  // A single warning is enough to move the status from 0 to 1.
  EXPECT_EQ(sample.status, 1) << sample.out;
  EXPECT_EQ(lines_starting(sample.out, "warning:"),
            std::vector<std::string>{
                "warning: cascade.toml: scenario.weight: the scenario weights add up to 0.9973, "
                "not 1; the objectives' weighted sums are not divided by it"});
}

// One way to damage the data set, with the warnings it must give.
struct Slip {
  // Names the case in the failure message, as all slips share one loop.
  const char* what;
  // Edits the files of a freshly written data set through the fixture.
  std::function<void(RuleCheck&)> make;
  std::vector<std::string> warnings;  // exactly these, in this order
};

TEST_F(RuleCheck, EverySlipTheModelAcceptsGivesItsWarning) {
  const Slip slips[] = {
      {"reversed storage table",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZV.txt");
         std::reverse(r.lines.begin(), r.lines.end());
         t.write("TGRZV.txt", r.text());
       },
       {"warning: TGRZV.txt: column 1 (storage) falls from 8000 on row 1 to 7500 on row 2: the "
        "model looks the table up from its first row and needs it rising (a reversed file or "
        "swapped columns?)",
        "warning: TGRZV.txt: column 2 (water level) falls from 492 on row 1 to 480 on row 2: the "
        "model looks the table up from its first row and needs it rising (a reversed file or "
        "swapped columns?)"}},
      {"tail-water table out of order",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZQDOWN_2.txt");
         std::swap(r.lines[3], r.lines[4]);
         t.write("TGRZQDOWN_2.txt", r.text());
       },
       {"warning: TGRZQDOWN_2.txt: column 1 (release) falls from 8000 on row 4 to 6000 on row 5: "
        "the model looks the table up from its first row and needs it rising (a reversed file or "
        "swapped columns?)"}},
      {"release-limit table with swapped columns",
       [](RuleCheck& t) { t.write("TGRZQ_3.txt", swapped(t.rows("TGRZQ_3.txt")).text()); },
       {"warning: TGRZQ_3.txt: column 1 (water level) spans 800 .. 6000 m, but reservoir 3 is "
        "held between 59 and 80 m: outside the table the model holds its end value (swapped "
        "columns?)"}},
      {"a row with one value too many",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZV_2.txt");
         r.lines[4] += "\t7";
         t.write("TGRZV_2.txt", r.text());
       },
       // The shifted values show up as a falling table, too.
       {"warning: TGRZV_2.txt: row 5 holds 3 values, the model reads 2 per row: the model "
        "reads the values as one stream, so every value after it is read in the wrong place",
        "warning: TGRZV_2.txt: column 1 (storage) falls from 444.44444444444446 on row 5 to 7 on "
        "row 6: "
        "the model looks the table up from its first row and needs it rising (a reversed file or "
        "swapped columns?)",
        "warning: TGRZV_2.txt: reservoir 2 starts at storage 2602.763 (10^6 m3), outside the "
        "table's 0 .. 444.44444444444446: its first days are looked up at the table's end"}},
      {"a row with one value too few",
       [](RuleCheck& t) {
         Rows r = t.rows("intervalflow.txt");
         r.lines[9] = r.lines[9].substr(0, r.lines[9].find('\t'));
         r.lines.push_back("1\t2");
         t.write("intervalflow.txt", r.text());
       },
       {"warning: intervalflow.txt: row 10 holds 1 value, the model reads 2 per row: the model "
        "reads the values as one stream, so every value after it is read in the wrong place",
        "warning: intervalflow.txt: holds 4384 rows, the model reads 4383 and ignores the rest: a "
        "header line, an extra row or a split row shifts the values"}},
      {"a blank line in the middle",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         r.lines.insert(r.lines.begin() + 99, "");
         t.write("qintenday.txt", r.text() + "\n\n");
       },
       {"warning: qintenday.txt: row 100 is blank: the model skips it; if it stands for a "
        "missing day, every later day is read one day early"}},
      {"a blank line in the middle and a day too many",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         r.lines.insert(r.lines.begin() + 99, "");
         r.lines.push_back("100");
         t.write("qintenday.txt", r.text());
       },
       {"warning: qintenday.txt: row 100 is blank: the model skips it; if it stands for a "
        "missing day, every later day is read one day early",
        "warning: qintenday.txt: holds 4384 rows, the model reads 4383 and ignores the rest: a "
        "header line, an extra row or a split row shifts the values"}},
      {"a header line of numbers",
       [](RuleCheck& t) { t.write("TGRXZ_2.txt", "11\n" + t.rows("TGRXZ_2.txt").text()); },
       // Read one place off, outputs land in the head column.
       {"warning: TGRXZ_2.txt: row 1 holds 1 value, the model reads 2 per row: a header line? "
        "The model reads the values as one stream, so every value is read one place off",
        "warning: TGRXZ_2.txt: holds 12 rows, the model reads 11 and ignores the rest: a header "
        "line, an extra row or a split row shifts the values",
        "warning: TGRXZ_2.txt: column 1 (head) reaches 1220 m, but reservoir 2 is held at 200 m "
        "at most: a head is the drop from the reservoir to the tail water (swapped columns?)"}},
      {"negative inflows",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         r.lines[2] = "-5";
         r.lines[7] = "-0.5";
         t.write("qintenday.txt", r.text());
       },
       {"warning: qintenday.txt: 2 negative inflow values in column 1, the first -5 on row 3: "
        "inflows are not negative (a sign or unit slip?)"}},
      {"start storage outside its table",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZV_3.txt");
         for (std::string& line : r.lines) {
           const auto tab = line.find('\t');
           line = std::to_string(std::stod(line.substr(0, tab)) / 4.0) + line.substr(tab);
         }
         t.write("TGRZV_3.txt", r.text());
       },
       {"warning: TGRZV_3.txt: reservoir 3 starts at storage 375.85 (10^6 m3), outside the "
        "table's 0 .. 200: its first days are looked up at the table's end"}},
      {"a price that is not positive",
       [](RuleCheck& t) {
         Rows r = t.rows("COR_PRICE.txt");
         r.lines[1] = "0.3\t0.3\t0\t0.3\t0.3\t0.3";
         t.write("COR_PRICE.txt", r.text());
       },
       {"warning: COR_PRICE.txt: 1 non-positive price 3 values in column 3, the first 0 on row 2: "
        "prices are positive (a sign or unit slip?)"}},
      {"local inflows of 1e308, finite but out of the model's range",
       [](RuleCheck& t) {
         Rows r = t.rows("intervalflow.txt");
         r.lines[99] = "1e308\t1e308";
         t.write("intervalflow.txt", r.text());
       },
       {"warning: intervalflow.txt: 1 local inflow 1-2 values above 1e6 m3/s in column 1, the "
        "first 1e+308 on row 100: no river carries that much (a unit slip or a stray value?)",
        "warning: intervalflow.txt: 1 local inflow 2-3 values above 1e6 m3/s in column 2, the "
        "first 1e+308 on row 100: no river carries that much (a unit slip or a stray value?)"}},
      {"an inflow of 1e300",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         r.lines[4] = "1e300";
         t.write("qintenday.txt", r.text());
       },
       {"warning: qintenday.txt: 1 inflow values above 1e6 m3/s in column 1, the first 1e+300 on "
        "row 5: no river carries that much (a unit slip or a stray value?)"}},
      {"a release key beyond any river",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZQDOWN_3.txt");
         r.lines.back() = "2000000\t60";
         t.write("TGRZQDOWN_3.txt", r.text());
       },
       {"warning: TGRZQDOWN_3.txt: 1 release values above 1e6 m3/s in column 1, the first "
        "2000000 on row 11: no river carries that much (a unit slip or a stray value?)"}},
      {"a negative release limit",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZQ_2.txt");
         r.lines[2] = r.lines[2].substr(0, r.lines[2].find('\t')) + "\t-500";
         t.write("TGRZQ_2.txt", r.text());
       },
       {"warning: TGRZQ_2.txt: 1 negative maximum release values in column 2, the first -500 on "
        "row 3: releases are not negative (a sign or unit slip?)"}},
      {"a negative output limit",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRXZ_2.txt");
         r.lines[0] = r.lines[0].substr(0, r.lines[0].find('\t')) + "\t-5";
         t.write("TGRXZ_2.txt", r.text());
       },
       {"warning: TGRXZ_2.txt: 1 negative maximum output values in column 2, the first -5 on row "
        "1: output limits are not negative (a sign slip?)"}},
      // Both columns of these curves rise, so swapped columns still rise: the
      // values give them away.
      {"tail-water table with swapped columns",
       [](RuleCheck& t) { t.write("TGRZQDOWN.txt", swapped(t.rows("TGRZQDOWN.txt")).text()); },
       {"warning: TGRZQDOWN.txt: column 2 (tail-water level) reaches 20000 m, but reservoir 1 is "
        "held at 400 m at most: the tail water lies below the dam (swapped columns?)",
        "warning: TGRZQDOWN.txt: 6 tail-water level values outside -500 .. 9000 m in column 2, the "
        "first 10000 on row 6: no river lies there (a unit slip or a stray value?)"}},
      {"output-limit table with swapped columns",
       [](RuleCheck& t) { t.write("TGRXZ_3.txt", swapped(t.rows("TGRXZ_3.txt")).text()); },
       {"warning: TGRXZ_3.txt: column 1 (head) reaches 300 m, but reservoir 3 is held at 80 m at "
        "most: a head is the drop from the reservoir to the tail water (swapped columns?)"}},
  };
  for (const Slip& s : slips) {
    testing::write_data_set(testing::fixture_data(), dir);
    s.make(*this);
    const ProgramRun r = rulecheck();
    EXPECT_EQ(r.status, 1) << s.what << "\n" << r.out;
    EXPECT_EQ(lines_starting(r.out, "warning:"), s.warnings) << s.what;
    EXPECT_EQ(lines_starting(r.out, "error:").size(), 0u) << s.what;
  }
}

TEST_F(RuleCheck, WhatTheProgramsRefuseIsAnError) {
  struct Refusal {
    const char* what;
    std::function<void(RuleCheck&)> make;
    std::string error;
  };
  const Refusal refusals[] = {
      {"infinite inflow",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         r.lines[20] = "inf";
         t.write("qintenday.txt", r.text());
       },
       "error: qintenday.txt: row 21, column 1 holds \"inf\", which is not a finite number"},
      {"a header line of words",
       [](RuleCheck& t) { t.write("TGRXZ.txt", "head\toutput\n" + t.rows("TGRXZ.txt").text()); },
       "error: TGRXZ.txt: row 1, column 1 holds \"head\", which is not a number (a header line? "
       "data files hold numbers only)"},
      {"missing file", [](RuleCheck& t) { std::filesystem::remove(t.dir / "SX.txt"); },
       "error: The SX.txt can not be opened!"},
      // Not missing, although the system cannot reach it: the one file that
      // may be missing is an error here, not "not there".
      {"reference prices as a link to themselves",
       [](RuleCheck& t) {
         std::filesystem::remove(t.dir / "COR_PRICE.txt");
         std::filesystem::create_symlink("COR_PRICE.txt", t.dir / "COR_PRICE.txt");
       },
       "error: The COR_PRICE.txt can not be opened: Too many levels of symbolic links"},
  };
  const ProgramRun no_folder = testing::run_program(RULECHECK_PATH, {"no-such-folder"}, dir);
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_EQ(no_folder.out, "error: no-such-folder is not a folder\n");
  for (const Refusal& c : refusals) {
    std::filesystem::remove(dir / "COR_PRICE.txt");
    testing::write_data_set(testing::fixture_data(), dir);
    c.make(*this);
    const ProgramRun r = rulecheck();
    EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
    EXPECT_EQ(lines_starting(r.out, "error:"), std::vector<std::string>{c.error}) << c.what;
  }
  // The hint after a missing file: in the data set's folder, what it lacks;
  // in a folder without any of the data set, the way rulecheck takes its
  // folder (it has no --data option).
  std::filesystem::remove(dir / "SX.txt");
  const ProgramRun missing = rulecheck();
  const std::string both = missing.out + missing.err;
  EXPECT_NE(both.find("No SX.txt in "), std::string::npos) << both;
  EXPECT_NE(both.find(": it holds 15 of the 16 files of a data set but not SX.txt; put it there"),
            std::string::npos)
      << both;
  EXPECT_EQ(both.find("--data"), std::string::npos) << both;
  std::filesystem::create_directory(dir / "other");
  const ProgramRun elsewhere =
      testing::run_program(RULECHECK_PATH, {(dir / "other").string()}, dir);
  EXPECT_NE(elsewhere.out.find(", nor any other file of a data set: name that folder as in "
                               "rulecheck DIR.\n"),
            std::string::npos)
      << elsewhere.out;
  EXPECT_EQ(elsewhere.out.find("--data"), std::string::npos) << elsewhere.out;
}

// --- The cascade description under rulecheck.

std::string sample_description() {
  return testing::read_file(std::filesystem::path(CASCADE_SAMPLE_DIR) / "cascade.toml");
}

// `text` with the first `from` after `anchor` replaced by `to`.
std::string replaced(std::string text, const std::string& anchor, const std::string& from,
                     const std::string& to) {
  const std::size_t at = text.find(from, text.find(anchor));
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The sample description with its scenarios replaced by `count` of weight
// 1 / count and rising demand, over the first year of the period (365 days).
std::string one_year_with_scenarios(int count) {
  std::string text = sample_description();
  const std::size_t first = text.find("[[scenario]]");
  std::string tables;
  for (int k = 0; k < count; ++k) {
    tables += "[[scenario]]\nweight = " + message_number(1.0 / count) +
              "\ndemand_level = " + message_number(5.0 + 0.01 * k) + "\n\n";
  }
  text.replace(first, text.find("[solver]") - first, tables);
  text = replaced(text, "[period]", "years = 12", "years = 1");
  const std::size_t spans = text.find("typical_years = [");
  return text.replace(spans, text.find("[market]") - spans,
                      "typical_years = [[[0, 120]], [[121, 240]], [[241, 364]]]\n\n");
}

CascadeDescription parsed(const std::string& text) {
  CascadeDescription d;
  const std::optional<Failure> failure = parse_cascade_description(text, "cascade.toml", d);
  EXPECT_FALSE(failure) << failure->message;
  return d;
}

// The description's number of scenarios, from one to the most it may have,
// through rulecheck and rulesim: every array follows the count (seven or more
// scenarios once ended rulecheck with SIGSEGV), and one more than the most is
// refused by both with one line.
TEST_F(RuleCheck, EveryScenarioCountUpToTheMostRunsThrough) {
  for (const int count : {1, 6, 7, 9, MAX_SCENARIOS, MAX_SCENARIOS + 1}) {
    SCOPED_TRACE(count);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string text = one_year_with_scenarios(count);
    const int data_count = std::min(count, MAX_SCENARIOS);
    testing::write_data_set(testing::fixture_data(parsed(one_year_with_scenarios(data_count))),
                            dir);
    write("cascade.toml", text);
    std::string genes;
    for (int g = 0; g < GENE_COUNT; ++g) genes += "0.5\n";
    write("xinput.txt", genes);
    const ProgramRun check = rulecheck();
    const ProgramRun sim =
        testing::run_program(RULESIM_PATH, {"--data", dir.string(), "--out", dir.string()}, dir);
    if (count > MAX_SCENARIOS) {
      const std::string refusal =
          "cascade.toml: scenario holds 101 tables; the model takes 100 scenarios at most";
      EXPECT_EQ(check.status, 2) << check.out;
      // The files are then checked against the built-in numbers.
      EXPECT_EQ(lines_starting(check.out, "error:").front(), "error: " + refusal);
      EXPECT_EQ(sim.status, 2) << sim.out << sim.err;
      EXPECT_NE((sim.out + sim.err).find(refusal + "\n"), std::string::npos) << sim.out << sim.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "sce1PP.txt"));
      continue;
    }
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(lines_starting(check.out,
                             "COR_PRICE.txt: 365 rows of " + std::to_string(count) + "; price 1 ")
                  .size(),
              1u)
        << check.out;
    EXPECT_NE(check.out.find(" price " + std::to_string(count) + " "), std::string::npos);
    EXPECT_EQ(sim.status, 0) << sim.out << sim.err;
    EXPECT_TRUE(std::filesystem::exists(dir / ("sce" + std::to_string(count) + "PRICE.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir / ("sce" + std::to_string(count + 1) + "PP.txt")));
  }
}

// A file of many overlapping typical-year spans gives a few lines: the first
// overlaps and their count, found by sorting (30,000 spans once needed some
// hundred GB and 450 million lines).
TEST_F(RuleCheck, ManyOverlappingSpansGiveAFewLines) {
  std::string spans = "typical_years = [\n  [";
  for (int s = 0; s < 30000; ++s) spans += (s == 0 ? "" : ", ") + std::string("[0, 10]");
  spans += "],\n  [[245, 609]],\n  [[1340, 1705]],\n]\n\n";
  std::string text = sample_description();
  const std::size_t at = text.find("typical_years = [");
  write("cascade.toml", text.replace(at, text.find("[market]") - at, spans));
  const ProgramRun r = rulecheck();
  EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
  const std::vector<std::string> warnings = lines_starting(r.out, "warning: cascade.toml: ");
  ASSERT_EQ(warnings.size(), 7u) << r.out.substr(0, 2000);
  EXPECT_EQ(warnings[1],
            "warning: cascade.toml: period.typical_years[1][2] [0, 10] overlaps "
            "period.typical_years[1][1] [0, 10]; the days of both count for the first");
  EXPECT_EQ(warnings[6],
            "warning: cascade.toml: period.typical_years: 449985000 pairs of spans that overlap in "
            "all; the first 5 are listed above");
}

// The rows of the reference prices against the description's scenarios: the
// message gives what the file holds and what the model reads.
TEST_F(RuleCheck, PriceColumnsAreCountedAgainstTheScenarios) {
  struct Case {
    int scenarios;  // of the description; the file has six columns
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {3,
       {"warning: COR_PRICE.txt: every row holds 6 values, the model reads 3 per row (one "
        "reference price per scenario: the description has 3): the model reads the values as one "
        "stream, so every row after the first is read in the wrong place"}},
      {9,
       {"error: COR_PRICE.txt: needs 3285 values (365 rows of 9), found 2190",
        "warning: COR_PRICE.txt: every row holds 6 values, the model reads 9 per row (one "
        "reference price per scenario: the description has 9): the model reads the values as one "
        "stream, so every row after the first is read in the wrong place"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenarios);
    testing::write_data_set(testing::fixture_data(parsed(one_year_with_scenarios(6))), dir);
    write("cascade.toml", one_year_with_scenarios(c.scenarios));
    const ProgramRun r = rulecheck();
    std::vector<std::string> problems = lines_starting(r.out, "error:");
    for (const std::string& w : lines_starting(r.out, "warning:")) problems.push_back(w);
    EXPECT_EQ(problems, c.problems) << r.out;
  }
}

// Whatever makes a program say "run rulecheck on it" is named by rulecheck:
// each of these values is accepted by the programs and drives the model out
// of range (its objectives are no numbers), and rulecheck warns about the key.
// Some values stay in range but are as wrong; they are named too.
TEST_F(RuleCheck, NamesEveryNumberThatDrivesTheModelOutOfRange) {
  struct Case {
    std::string anchor, from, to;
    bool out_of_range;
    std::vector<std::string> warnings;  // exactly these, in this order
  };
  const Case cases[] = {
      {"[reservoir1]",
       "head_loss = 0.6",
       "head_loss = 1e308",
       true,
       {"warning: cascade.toml: reservoir1.head_loss 1e+308 lies above 9500 m: more than any "
        "head on earth (a unit slip or a stray value?)",
        "warning: cascade.toml: reservoir1.head_loss 1e+308 m leaves the station no head: its "
        "highest level held, 400 m, lies 210 m above its lowest tail-water level in "
        "TGRZQDOWN.txt, 190 m (a unit slip or a stray value?)"}},
      {"[reservoir2]",
       "head_loss = 0.6",
       "head_loss = 150",
       false,
       {"warning: cascade.toml: reservoir2.head_loss 150 m leaves the station no head: its "
        "highest level held, 200 m, lies 120 m above its lowest tail-water level in "
        "TGRZQDOWN_2.txt, 80 m (a unit slip or a stray value?)"}},
      {"[reservoir2]",
       "substitute_release = 46.0",
       "substitute_release = 1e308",
       false,
       {"warning: cascade.toml: reservoir2.substitute_release 1e+308 lies above 1000000 m3/s: "
        "more than any river carries (a unit slip or a stray value?)"}},
      {"[reservoir3]",
       "initial_storage = 375.85",
       "initial_storage = 1e308",
       true,
       {"warning: cascade.toml: reservoir3.initial_storage 1e+308 lies above 1000000 (10^6 m3): "
        "five times the largest reservoir on earth (a unit slip or a stray value?)",
        "warning: TGRZV_3.txt: reservoir 3 starts at storage 1e+308 (10^6 m3), outside the "
        "table's 0 .. 800: its first days are looked up at the table's end"}},
      {"[reservoir3]",
       "output_coefficient = 8.4",
       "output_coefficient = 84",
       false,
       {"warning: cascade.toml: reservoir3.output_coefficient 84 lies above 9.81 kW per m3/s and "
        "m of head: more power than falling water gives, an efficiency above 1 (a unit slip or a "
        "stray value?)"}},
      {"[market]",
       "contract_energy = 0.1",
       "contract_energy = 1e308",
       true,
       {"warning: cascade.toml: market.contract_energy 1e+308 lies above 24 (100 GWh a day): "
        "what 100,000 MW give all day, more than a cascade sells (a unit slip or a stray value?)"}},
      {"[market]",
       "contract_price = 0.377",
       "contract_price = 1e308",
       true,
       {"warning: cascade.toml: market.contract_price 1e+308 lies above 1000 p.u.: a thousand "
        "times the base price (a unit slip or a stray value?)"}},
      {"[market]",
       "price_floor = 0.188",
       "price_floor = -1e308",
       true,
       {"warning: cascade.toml: market.price_floor -1e+308 lies below -1000 p.u.: a negative "
        "price of a thousand times the base price (a unit slip or a stray value?)"}},
      {"[market]",
       "sx_weight = 0.167",
       "sx_weight = -1e308",
       true,
       {"warning: cascade.toml: market.sx_weight -1e+308 times SX.txt's 6.999737767331265 on row "
        "25 adds -inf "
        "(100 GWh a day) to the supply offset, beyond -10000 .. 10000: ten times the world's "
        "consumption of a day (a unit slip or a stray value?)"}},
  };
  // One year, so that the model's release searches, which never meet their
  // target under some of these values, end soon.
  const std::string description = one_year_with_scenarios(6);
  testing::write_data_set(testing::fixture_data(parsed(description)), dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    write("cascade.toml", replaced(description, c.anchor, c.from, c.to));
    CascadeData data;
    ASSERT_FALSE(load_data_set(dir, DataSetKind::search, data));
    EvaluationWorkspace ws;
    const DecisionVector genes = testing::random_rules(1, 34).front();
    EXPECT_EQ(!objectives_finite(evaluate_rule(data, genes, ws)), c.out_of_range);
    const ProgramRun r = rulecheck();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(lines_starting(r.out, "warning:"), c.warnings);
  }
}

// Numbers of the description that the model takes to agree with one another
// (or with the data set): a bound changed without the levels that must lie
// within it, an initial level changed without its storage, a firm output no
// day can reach. Each warning names both keys; the sample's numbers on the
// fixture data set give none of them.
TEST_F(RuleCheck, NumbersThatMustMoveTogetherAreNamedInPairs) {
  struct Change {
    std::string anchor, from, to;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    std::vector<std::string> warnings;  // exactly these, after the weights' warning
  };
  const std::string c = "warning: cascade.toml: ";
  const Case cases[] = {
      {"the sample's numbers", {}, {}},
      {"a lower summer bound alone",
       {{"[reservoir1.may_sep]", "upper_level = 391.8", "upper_level = 390"}},
       {c + "reservoir1.initial_level 391.8 lies above reservoir1.may_sep.upper_level 390: the "
            "period starts on 1 May, when the daily operation holds the level at 390 m at most",
        c + "reservoir1.summer_level 391.8 lies above reservoir1.may_sep.upper_level 390: rule "
            "curves 1 and 2 hold the summer level in June and July, when the daily operation "
            "holds the level at 390 m at most",
        c + "reservoir1.curve[3].level_high[2] 391.8 lies above reservoir1.may_sep.upper_level "
            "390, the highest level held on the anchor's days 122 .. 240: the zone above the "
            "curve is out of reach there",
        c + "reservoir1.initial_storage 3815.2 (10^6 m3) gives 391.5648 m in TGRZV.txt, above "
            "reservoir1.may_sep.upper_level 390: the period starts from it on 1 May"}},
      {"the bound with the summer level, the anchor and the initial state",
       {{"[reservoir1.may_sep]", "upper_level = 391.8", "upper_level = 390"},
        {"[reservoir1]", "summer_level = 391.8", "summer_level = 390"},
        {"[reservoir1]", "initial_level = 391.8", "initial_level = 390"},
        {"[reservoir1]", "initial_storage = 3815.2", "initial_storage = 3750"},
        {"[[reservoir1.curve]]\nlevel_low = [380.0", "391.8, 400.0]", "390.0, 400.0]"}},
       {}},
      {"the initial level without its storage",
       {{"[reservoir1]", "initial_level = 391.8", "initial_level = 390"}},
       {c + "reservoir1.initial_level 390 m is not the 391.5648 m that reservoir1.initial_storage "
            "3815.2 (10^6 m3) gives in TGRZV.txt: the model starts from the storage and reads the "
            "first level from it; change both together"}},
      {"the storage without its initial level",
       {{"[reservoir2]", "initial_storage = 2602.763", "initial_storage = 2000"}},
       {c + "reservoir2.initial_level 193.6 m is not the 176.4 m that reservoir2.initial_storage "
            "2000 (10^6 m3) gives in TGRZV_2.txt: the model starts from the storage and reads the "
            "first level from it; change both together"}},
      {"a storage below the summer bound, with its level",
       {{"[reservoir2]", "initial_storage = 2602.763", "initial_storage = 1500"},
        {"[reservoir2]", "initial_level = 193.6", "initial_level = 162.3"}},
       {c + "reservoir2.initial_level 162.3 lies below reservoir2.may_sep.lower_level 170: the "
            "period starts on 1 May, when the daily operation holds the level at 170 m at least",
        c + "reservoir2.initial_storage 1500 (10^6 m3) gives 162.3 m in TGRZV_2.txt, below "
            "reservoir2.may_sep.lower_level 170: the period starts from it on 1 May"}},
      {"a full level above the autumn bound",
       {{"[reservoir2]", "full_level = 200.0", "full_level = 201"}},
       {c + "reservoir2.full_level 201 lies above reservoir2.oct_dec.upper_level 200: the rule "
            "curves come down from the full level in the autumn, when the daily operation holds "
            "the level at 200 m at most"}},
      {"a summer level below its bound",
       {{"[reservoir2]", "summer_level = 193.6", "summer_level = 165"}},
       {c + "reservoir2.summer_level 165 lies below reservoir2.may_sep.lower_level 170: rule "
            "curves 1 and 2 hold the summer level in June and July, when the daily operation "
            "holds the level at 170 m at least"}},
      {"a raised lower summer bound",
       {{"[reservoir1.may_sep]", "lower_level = 370.0", "lower_level = 385"}},
       {c + "reservoir1.curve[3].level_low[2] 380 lies below reservoir1.may_sep.lower_level "
            "385, the lowest level held on the anchor's days 122 .. 240: the zone below the "
            "curve is out of reach there"}},
      {"the zone-5 floor above the autumn bounds",
       {{"[reservoir1]", "oct_dec_zone5_floor = 350.0", "oct_dec_zone5_floor = 401"}},
       {c + "reservoir1.oct_dec_zone5_floor 401 lies above reservoir1.oct_dec.upper_level 400: "
            "reservoir 1 never releases in zone 5 from October to December"}},
      {"the zone-5 floor below the autumn bounds",
       {{"[reservoir1]", "oct_dec_zone5_floor = 350.0", "oct_dec_zone5_floor = 340"}},
       {c + "reservoir1.oct_dec_zone5_floor 340 lies below reservoir1.oct_dec.lower_level 350: "
            "the level never falls below it, so the floor never stops a zone-5 release"}},
      {"a firm output beyond the stations",
       {{"[market]", "firm_output = 617.5", "firm_output = 3800.5"}},
       {"warning: cascade.toml: market.firm_output 3800.5 MW lies above 3800 MW, the most the "
        "three stations give together (the largest maximum outputs of TGRXZ.txt, TGRXZ_2.txt "
        "and TGRXZ_3.txt): no day reaches it, and every rule's guarantee rate is 0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string text = sample_description();
    for (const Change& change : k.changes)
      text = replaced(text, change.anchor, change.from, change.to);
    write("cascade.toml", text);
    const ProgramRun r = rulecheck();
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<std::string> warnings = lines_starting(r.out, "warning:");
    ASSERT_FALSE(warnings.empty()) << r.out;
    EXPECT_EQ(warnings.front().find(c + "scenario.weight: "), 0u) << warnings.front();
    warnings.erase(warnings.begin());
    EXPECT_EQ(warnings, k.warnings) << r.out;
  }
}

// Names and keys from outside reach the terminal escaped and whole.
TEST_F(RuleCheck, QuotesOddKeysAndFoldersSafely) {
  std::string text = sample_description();
  text = replaced(text, "[solver]", "max_iterations = 10000",
                  "max_iterations = 10000\n\"a\\u0000b\\u001b[2J\" = 1");
  write("cascade.toml", text);
  const ProgramRun r = rulecheck();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_starting(r.out, "error: cascade.toml:"),
            std::vector<std::string>{
                "error: cascade.toml: unknown key solver.\"a\\x00b\\x1B[2J\" (solver takes "
                "max_iterations, negative_fallback)"});
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(r.out.find('\0'), std::string::npos);
  const ProgramRun folder = testing::run_program(RULECHECK_PATH, {"no\nsuch\x1B[2J"}, dir);
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.out, "error: \"no\\nsuch\\x1B[2J\" is not a folder\n");
}

}  // namespace
}  // namespace cascade
