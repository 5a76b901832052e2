// rulecheck end to end: each slip that the model would silently accept gives
// its warning, on a small hand-made data set with that one slip.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_data.h"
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

// Compares the full list of warnings, so a slip that also sets off an unexpected check fails as
// surely as one that goes unnoticed. Several slips show up in more than one way; their follow-on
// warnings are listed as well.
TEST_F(RuleCheck, EverySlipTheModelAcceptsGivesItsWarning) {
  const Slip slips[] = {
      {"reversed storage table",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZV.txt");
         // Both columns rise in the sound table, so reversing the rows makes both fall. Each
         // column gives one warning, for its first fall, and not one for each row.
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
         // Indices 3 and 4 are rows 4 and 5: release 8000 now comes before 6000.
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
         // Read two at a time, row 5 still gets its own pair, but the 7 becomes the storage of row
         // 6. After it the water levels, at most 261, land in the storage column; its largest
         // value is then 444.4444444 from row 5, and the start storage of 2602.763 falls outside.
         r.lines[4] += "\t7";
         t.write("TGRZV_2.txt", r.text());
       },
       // The shifted values show up as a falling table, too.
       {"warning: TGRZV_2.txt: row 5 holds 3 values, the rows of this file hold 2: the model "
        "reads the values as one stream, so every value after it is read in the wrong place",
        "warning: TGRZV_2.txt: column 1 (storage) falls from 444.4444444 on row 5 to 7 on row 6: "
        "the model looks the table up from its first row and needs it rising (a reversed file or "
        "swapped columns?)",
        "warning: TGRZV_2.txt: reservoir 2 starts at storage 2602.763 (10^6 m3), outside the "
        "table's 0 .. 444.4444444: its first days are looked up at the table's end"}},
      {"a row with one value too few",
       [](RuleCheck& t) {
         Rows r = t.rows("intervalflow.txt");
         // Drops the second value of row 10, leaving the file one value short.
         r.lines[9] = r.lines[9].substr(0, r.lines[9].find('\t'));
         // The additional row makes up for the lost value: the file now holds 8767 values where
         // 4383 rows of two need 8766. The slip is thus one that the model would read to the end
         // without running out of numbers.
         r.lines.push_back("1\t2");
         t.write("intervalflow.txt", r.text());
       },
       {"warning: intervalflow.txt: row 10 holds 1 value, the rows of this file hold 2: the model "
        "reads the values as one stream, so every value after it is read in the wrong place",
        "warning: intervalflow.txt: holds 4384 rows, the model reads 4383 and ignores the rest: a "
        "header line, an extra row or a split row shifts the values"}},
      {"a blank line in the middle",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         // Index 99 makes the blank line row 100. It is added, not put in place of a row, so the
         // file still holds all its values.
         r.lines.insert(r.lines.begin() + 99, "");
         // The blank lines added at the end must give no warning: only a blank line with data
         // after it can stand for a missing day.
         t.write("qintenday.txt", r.text() + "\n\n");
       },
       {"warning: qintenday.txt: row 100 is blank: the model skips it; if it stands for a "
        "missing day, every later day is read one day early"}},
      {"a header line of numbers",
       [](RuleCheck& t) { t.write("TGRXZ_2.txt", "11\n" + t.rows("TGRXZ_2.txt").text()); },
       // Read one place off, outputs land in the head column.
       {"warning: TGRXZ_2.txt: row 1 holds 1 value, the rows of this file hold 2: a header line? "
        "The model reads the values as one stream, so every value is read one place off",
        "warning: TGRXZ_2.txt: holds 12 rows, the model reads 11 and ignores the rest: a header "
        "line, an extra row or a split row shifts the values",
        "warning: TGRXZ_2.txt: column 1 (head) reaches 1220 m, but reservoir 2 is held at 200 m "
        "at most: a head is the drop from the reservoir to the tail water (swapped columns?)"}},
      {"negative inflows",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         // Two negative values in one column give a single warning with their count; it quotes the
         // first, on row 3, and leaves out the -0.5 on row 8.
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
           // Scales the storage and keeps the tab and the level. Dividing by 4 leaves the column
           // rising, so no order warning joins in, but the table now ends at 200, below the start
           // storage of 375.85.
           line = std::to_string(std::stod(line.substr(0, tab)) / 4.0) + line.substr(tab);
         }
         t.write("TGRZV_3.txt", r.text());
       },
       {"warning: TGRZV_3.txt: reservoir 3 starts at storage 375.85 (10^6 m3), outside the "
        "table's 0 .. 200: its first days are looked up at the table's end"}},
      {"a price that is not positive",
       [](RuleCheck& t) {
         Rows r = t.rows("COR_PRICE.txt");
         // Only column 3 is wrong, and with zero rather than a negative number: zero must count as
         // not positive too.
         r.lines[1] = "0.3\t0.3\t0\t0.3\t0.3\t0.3";
         t.write("COR_PRICE.txt", r.text());
       },
       {"warning: COR_PRICE.txt: 1 non-positive price 3 values in column 3, the first 0 on row 2: "
        "prices are positive (a sign or unit slip?)"}},
      {"local inflows of 1e308, finite but out of the model's range",
       [](RuleCheck& t) {
         Rows r = t.rows("intervalflow.txt");
         // 1e308 is still below the largest double, about 1.8e308, so the check for finite numbers
         // lets it pass and the limit of 1e6 has to catch it. Both columns hold it, so each gives
         // a warning of its own.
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
         // The same limit on a file with a single column; index 4 is row 5.
         r.lines[4] = "1e300";
         t.write("qintenday.txt", r.text());
       },
       {"warning: qintenday.txt: 1 inflow values above 1e6 m3/s in column 1, the first 1e+300 on "
        "row 5: no river carries that much (a unit slip or a stray value?)"}},
      {"a release key beyond any river",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZQDOWN_3.txt");
         // Changed on the last row, the largest key stays the largest: the column still rises, and
         // only the limit on its size is exceeded.
         r.lines.back() = "2000000\t60";
         t.write("TGRZQDOWN_3.txt", r.text());
       },
       {"warning: TGRZQDOWN_3.txt: 1 release values above 1e6 m3/s in column 1, the first "
        "2000000 on row 11: no river carries that much (a unit slip or a stray value?)"}},
      {"a negative release limit",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRZQ_2.txt");
         // Keeps the water level and replaces the release alone, so the lookup column stays in
         // order and the sign is the one thing wrong.
         r.lines[2] = r.lines[2].substr(0, r.lines[2].find('\t')) + "\t-500";
         t.write("TGRZQ_2.txt", r.text());
       },
       {"warning: TGRZQ_2.txt: 1 negative maximum release values in column 2, the first -500 on "
        "row 3: releases are not negative (a sign or unit slip?)"}},
      {"a negative output limit",
       [](RuleCheck& t) {
         Rows r = t.rows("TGRXZ_2.txt");
         // The first row is changed, so the check has to start at row 1; the head in front of the
         // tab stays as it was.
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
        "held at 400 m at most: the tail water lies below the dam (swapped columns?)"}},
      {"output-limit table with swapped columns",
       [](RuleCheck& t) { t.write("TGRXZ_3.txt", swapped(t.rows("TGRXZ_3.txt")).text()); },
       {"warning: TGRXZ_3.txt: column 1 (head) reaches 300 m, but reservoir 3 is held at 80 m at "
        "most: a head is the drop from the reservoir to the tail water (swapped columns?)"}},
  };
  for (const Slip& s : slips) {
    // Writing the whole data set again undoes the slip before it, so each case starts from sound
    // files and the slips do not add up.
    testing::write_data_set(testing::fixture_data(), dir);
    s.make(*this);
    const ProgramRun r = rulecheck();
    // EXPECT rather than ASSERT lets the loop go on to the other slips after a failure.
    EXPECT_EQ(r.status, 1) << s.what << "\n" << r.out;
    EXPECT_EQ(lines_starting(r.out, "warning:"), s.warnings) << s.what;
    // A slip is something the model accepts, so it must stay a warning and not turn into an error.
    EXPECT_EQ(lines_starting(r.out, "error:").size(), 0u) << s.what;
  }
}

// Errors outrank warnings: the status is 2, and each case names its one error line in full.
TEST_F(RuleCheck, WhatTheProgramsRefuseIsAnError) {
  // Like Slip, but with a single message, as each case expects exactly one error line.
  struct Refusal {
    const char* what;
    std::function<void(RuleCheck&)> make;
    std::string error;
  };
  const Refusal refusals[] = {
      {"infinite inflow",
       [](RuleCheck& t) {
         Rows r = t.rows("qintenday.txt");
         // Reads as a number but is not finite, hence a message of its own, apart from the one for
         // words. Index 20 is row 21.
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
         // The existing file has to go first, as create_symlink fails on a name in use. The
         // relative target is looked up in the link's own folder, so the link leads back to itself
         // and opening it fails with too many levels.
         std::filesystem::remove(t.dir / "COR_PRICE.txt");
         std::filesystem::create_symlink("COR_PRICE.txt", t.dir / "COR_PRICE.txt");
       },
       "error: The COR_PRICE.txt can not be opened: Too many levels of symbolic links"},
  };
  // A name that is no folder ends the run with one line, before any file is reported on.
  const ProgramRun no_folder = testing::run_program(RULECHECK_PATH, {"no-such-folder"}, dir);
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_EQ(no_folder.out, "error: no-such-folder is not a folder\n");
  for (const Refusal& c : refusals) {
    // Removes a link left by an earlier case, and not what it points to. Otherwise writing the
    // data set would try to open the file through the link to itself, and fail; with this line the
    // cases may stand in any order.
    std::filesystem::remove(dir / "COR_PRICE.txt");
    testing::write_data_set(testing::fixture_data(), dir);
    c.make(*this);
    const ProgramRun r = rulecheck();
    EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
    EXPECT_EQ(lines_starting(r.out, "error:"), std::vector<std::string>{c.error}) << c.what;
  }
  // The hint after a missing file points the way rulecheck takes its folder;
  // it has no --data option.
  std::filesystem::remove(dir / "SX.txt");
  const ProgramRun missing = rulecheck();
  // The two streams are joined, so the test does not depend on which of them carries the hint.
  // COR_PRICE.txt is still the link of the last case here, which is why the checks search for
  // parts of the text instead of comparing all of it.
  const std::string both = missing.out + missing.err;
  EXPECT_NE(both.find("No SX.txt in "), std::string::npos) << both;
  EXPECT_NE(both.find(": name that folder as in rulecheck DIR."), std::string::npos) << both;
  EXPECT_EQ(both.find("--data"), std::string::npos) << both;
}

}  // namespace
}  // namespace cascade
