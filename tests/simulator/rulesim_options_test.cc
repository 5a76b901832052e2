// rulesim's options: another rule file, data folder and result folder give the
// very files of a plain run; --csv adds one spreadsheet file that agrees with
// the series files; bad options stop the program before any file is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "cascade_data.h"
#include "folder_snapshot.h"
#include "result_files.h"
#include "rulesim_harness.h"

namespace rulesim_test {
namespace {

// The built-in period and scenarios, which the test data set follows.
constexpr int DAYS = 4383;
constexpr int SCENARIO_COUNT = 6;
using cascade::testing::folder_snapshot;
using cascade::testing::snapshot_difference;

std::map<std::string, std::string> read_results(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : result_file_names()) {
    if (fs::is_regular_file(dir / name)) files[name] = read_file(dir / name);
  }
  return files;
}

// A run folder with the fixture data set and the fixture rule as xinput.txt.
void fill_run_folder(const fs::path& dir) {
  write_files(dir, fixture_data_set());
  write_file(dir / "xinput.txt", rule_text(fixture_genes(), "\n"));
}

// The records of a result file, without their line feed and zero byte.
std::vector<std::string> records(const std::string& content) {
  std::vector<std::string> out;
  std::string problem;
  EXPECT_TRUE(split_records(content, out, problem)) << problem;
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

class RulesimOptions : public testing::Test {
 protected:
  // The 28 files of a plain run, without options, in a folder of its own.
  static void SetUpTestSuite() {
    plain_ = std::make_unique<std::map<std::string, std::string>>();
    TempDir dir;
    fill_run_folder(dir.path());
    const ProgramRun run = run_rulesim(dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    *plain_ = read_results(dir.path());
    ASSERT_EQ(plain_->size(), 28u);
  }
  static void TearDownTestSuite() { plain_.reset(); }

  static std::unique_ptr<std::map<std::string, std::string>> plain_;
};
std::unique_ptr<std::map<std::string, std::string>> RulesimOptions::plain_;

// The rule, the data and the results each in a folder of their own, named in
// both forms of the options: the same 28 files, byte for byte, and nothing
// written anywhere else.
TEST_F(RulesimOptions, RuleDataAndOutFoldersGiveTheFilesOfAPlainRun) {
  const std::vector<std::vector<std::string>> forms = {
      {"--rule", "rules/picked.txt", "--data", "data", "--out", "results"},
      {"--out=results", "--data=data", "--rule=rules/picked.txt"},
  };
  for (const auto& args : forms) {
    TempDir work;
    fs::create_directories(work.path() / "data");
    fs::create_directories(work.path() / "rules");
    fs::create_directories(work.path() / "results");
    write_files(work.path() / "data", fixture_data_set());
    write_file(work.path() / "rules" / "picked.txt", rule_text(fixture_genes(), " "));
    const auto data_before = folder_snapshot(work.path() / "data");

    const ProgramRun run = run_rulesim(work.path(), args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out + run.err, "") << args[0];
    EXPECT_TRUE(read_results(work.path() / "results") == *plain_) << args[0];
    EXPECT_EQ(entry_names(work.path() / "results").size(), 28u) << args[0];
    EXPECT_EQ(entry_names(work.path()), (std::set<std::string>{"data", "results", "rules"}));
    EXPECT_EQ(snapshot_difference(data_before, folder_snapshot(work.path() / "data")), "");
  }
}

// Every row of the CSV file holds what the series files hold for that scenario
// and day (read back exactly, then written as the series files write), with the
// calendar date of the day; the 28 files stay those of a plain run.
TEST_F(RulesimOptions, CsvFileHoldsEveryScenarioAndDayWithDateAndUnits) {
  TempDir dir;
  fill_run_folder(dir.path());
  const ProgramRun run = run_rulesim(dir.path(), {"--csv", "daily.csv"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_TRUE(read_results(dir.path()) == *plain_);

  const std::vector<std::string> lines = split(read_file(dir.path() / "daily.csv"), '\n');
  ASSERT_EQ(lines.size(), 1u + SCENARIO_COUNT * DAYS);
  EXPECT_EQ(lines[0],
            "date,scenario,level_1 (m),level_2 (m),level_3 (m),release_1 (m3/s),"
            "release_2 (m3/s),release_3 (m3/s),output (MW),price (p.u.)");

  // Record index of day d in the series files: days 4263..4382 come first.
  const auto record_of = [](int d) { return d >= 4263 ? d - 4263 : d + (DAYS - 4263); };
  const std::map<int, std::string> dates = {
      {0, "2008-05-01"},    {244, "2008-12-31"},  {245, "2009-01-01"}, {1399, "2012-02-29"},
      {4262, "2020-01-01"}, {4263, "2020-01-02"}, {4382, "2020-04-30"}};
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    const auto level = records((*plain_).at(series_file_name(k, cascade::SeriesKind::level)));
    const auto release = records((*plain_).at(series_file_name(k, cascade::SeriesKind::release)));
    const auto output = records((*plain_).at(series_file_name(k, cascade::SeriesKind::output)));
    const auto price = records((*plain_).at(series_file_name(k, cascade::SeriesKind::price)));
    for (int d = 0; d < DAYS; ++d) {
      const std::vector<std::string> cells = split(lines[1 + (k - 1) * DAYS + d], ',');
      ASSERT_EQ(cells.size(), 10u) << "scenario " << k << ", day " << d;
      if (dates.contains(d)) {
        EXPECT_EQ(cells[0], dates.at(d)) << d;
      }
      ASSERT_EQ(cells[1], std::to_string(k));
      std::vector<double> v;
      for (std::size_t c = 2; c < cells.size(); ++c) {
        char* end = nullptr;
        v.push_back(std::strtod(cells[c].c_str(), &end));
        ASSERT_EQ(*end, '\0') << cells[c];
      }
      const std::size_t r = static_cast<std::size_t>(record_of(d));
      ASSERT_EQ(g_record({v[0], v[1], v[2]}), level[r]) << "scenario " << k << ", day " << d;
      ASSERT_EQ(g_record({v[3], v[4], v[5]}), release[r]) << "scenario " << k << ", day " << d;
      ASSERT_EQ(g_record({v[6]}), output[r]) << "scenario " << k << ", day " << d;
      ASSERT_EQ(g_record({v[7]}), price[r]) << "scenario " << k << ", day " << d;
    }
  }
}

// Bad options: one line on standard error, exit status 2, and the folder (data
// set, rule, an earlier run's results) exactly as it was, down to the file times.
TEST(RulesimOptionsInput, BadOptionsStopBeforeAnyFileIsTouched) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--xinput", "other.txt"}, "rulesim: unknown option \"--xinput\" (see rulesim --help)"},
      {{"other.txt"}, "rulesim: unexpected argument \"other.txt\" (see rulesim --help)"},
      {{"--rule"}, "rulesim: --rule needs a value (see rulesim --help)"},
      {{"--out="}, "rulesim: --out needs a non-empty value"},
      {{"--out", "missing"}, "rulesim: --out \"missing\" is not a folder"},
      {{"--data", "xinput.txt"}, "rulesim: --data \"xinput.txt\" is not a folder"},
      {{"--csv", "xinput.txt"}, "rulesim: --csv \"xinput.txt\" would replace xinput.txt"},
      {{"--csv", "./TGRZQ.txt"}, "rulesim: --csv \"./TGRZQ.txt\" would replace ./TGRZQ.txt"},
      {{"--out", "old", "--csv", "old/rule_curves.txt"},
       "rulesim: --csv and --out name the same file 'old/rule_curves.txt'"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fill_run_folder(dir.path());
    fs::create_directory(dir.path() / "old");
    write_file(dir.path() / "old" / "rule_curves.txt", "an earlier run");
    const auto before = folder_snapshot(dir.path());
    const ProgramRun run = run_rulesim(dir.path(), c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir.path())), "") << c.message;
  }
}

// Input problems with options: the message names the file as given, and
// nothing is written, the CSV file included.
TEST(RulesimOptionsInput, MessagesNameTheFilesGivenAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  const Case cases[] = {
      {{"--rule", "picked.txt"}, "The picked.txt can not be opened!\n"},
      {{"--rule", "short.txt"},
       "short.txt: number 48 (gene 47) is missing: the file holds 47 numbers, a rule needs 48\n"},
      {{"--data", "empty"}, "The TGRZQ.txt can not be opened!\n"},
      {{"--csv", "no-such-folder/daily.csv"},
       "The no-such-folder/daily.csv can not be written: No such file or directory\n"},
      {{"--csv", "old"}, "The old can not be written: it is a folder\n"},
  };
  const std::vector<double> genes = fixture_genes();
  for (const Case& c : cases) {
    TempDir dir;
    fill_run_folder(dir.path());
    fs::create_directory(dir.path() / "empty");
    fs::create_directory(dir.path() / "old");
    write_file(dir.path() / "short.txt", rule_text({genes.begin(), genes.end() - 1}, "\n"));
    const auto before = folder_snapshot(dir.path());
    const ProgramRun run = run_rulesim(dir.path(), c.args);
    EXPECT_EQ(run.status, 2) << c.console;
    EXPECT_EQ(run.out, c.console);
    // A data file that cannot be opened is followed, on standard error, by
    // where it was looked for; every other message stands alone.
    const bool missing_data = c.args.front() == "--data";
    EXPECT_EQ(run.err.empty(), !missing_data) << c.console << run.err;
    if (missing_data) {
      EXPECT_NE(run.err.find("No TGRZQ.txt in "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("--data DIR"), std::string::npos) << run.err;
    }
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir.path())), "") << c.console;
  }
}

// The summary names an odd rule file safely and shows a description's numbers
// in a few digits even when they are extreme (rulecheck warns about such a
// description; rulesim runs it).
TEST(RulesimOptionsInput, SummaryShowsOddNamesAndExtremeNumbersShortly) {
  TempDir dir;
  fill_run_folder(dir.path());
  std::string description = read_file(fs::path(CASCADE_SAMPLE_DIR) / "cascade.toml");
  const auto at = description.find("firm_output = ");
  ASSERT_NE(at, std::string::npos);
  description.replace(at, description.find('\n', at) - at, "firm_output = 1e308");
  write_file(dir.path() / "cascade.toml", description);
  fs::copy_file(dir.path() / "xinput.txt", dir.path() / "rule\x1B[2J.txt");
  const ProgramRun run = run_rulesim(dir.path(), {"--summary", "--rule", "rule\x1B[2J.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Rule \"rule\\x1B[2J.txt\" on the data set in .:\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("of at least 1e+308 MW"), std::string::npos) << run.out;
  for (const std::string& line : split(run.out, '\n')) EXPECT_LT(line.size(), 300u) << line;
}

}  // namespace
}  // namespace rulesim_test
