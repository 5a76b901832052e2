// Data sets of other periods, as the sample-data generator writes them with
// their cascade.toml: every program runs on them, rulesim's files and
// rulerobust's records follow the period, and the reference evaluation (rulesim) and the fast one (ruleeval)
// give the same objectives to the last bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "program_run.h"
#include "report_run_folder.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

// One generated data set and what the programs must make of it. The number of days is written out,
// not computed from the years, so that it checks the programs' calendar independently.
struct Period {
  int first_year;
  int years;
  int days;
  const char* first_date;
  const char* last_date;
  const char* period_text;  // as the report states it
};

// Counts newlines: a last line without one is not counted, and a heading line would be.
int records_in(const std::string& file_text) {
  int records = 0;
  for (char c : file_text) records += c == '\n' ? 1 : 0;
  return records;
}

// The newline at the end of the text adds no empty last line, so the size is the number of lines
// printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The three numbers after "Exact values: f1 A f2 B f3 C".
std::vector<double> exact_values_in(const std::string& out) {
  const std::size_t at = out.find("Exact values: ");
  if (at == std::string::npos) return {};
  // The searched text is 14 characters long, so the stream starts at the name f1.
  std::istringstream in(out.substr(at + 14));
  std::string name, a, b, c;
  in >> name >> a >> name >> b >> name >> c;
  // A word that is missing stays empty and becomes 0.0; only a missing label gives an empty
  // vector, which the caller tests by its size.
  return {std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr),
          std::strtod(c.c_str(), nullptr)};
}

class OtherPeriods : public ::testing::TestWithParam<Period> {};

TEST_P(OtherPeriods, EveryProgramRunsAndRulesimFollowsThePeriod) {
  const Period p = GetParam();
  TempDir dir;
  // The script's path is relative, so it runs from the source folder and gets the data folder as
  // an argument; the programs below run in the data folder itself.
  const ProgramRun made = run_in(
      fs::path(SOURCE_DIR), "python3 data/make_sample_data.py --years " + std::to_string(p.years) +
                                " --first-year " + std::to_string(p.first_year) + " " +
                                shell_quoted(dir.path().string()));
  // Everything below reads the generated files, so a failure ends the test here.
  ASSERT_EQ(made.status, 0) << made.err;

  // Status 1 is accepted as well, so the output is also searched for "error:".
  const ProgramRun check = run_program(RULECHECK_EXE, {"."}, dir.path());
  EXPECT_LE(check.status, 1) << check.out;
  EXPECT_EQ(check.out.find("error:"), std::string::npos) << check.out;

  const ProgramRun sim = run_program(RULESIM_EXE, {"--summary", "--csv", "daily.csv"}, dir.path());
  ASSERT_EQ(sim.status, 0) << sim.out << sim.err;
  // rfind with position 0 matches only at the very start: the first thing printed must name the
  // description in the data folder.
  EXPECT_EQ(sim.out.rfind("Cascade description: ./cascade.toml (checksum ", 0), 0u) << sim.out;
  for (const char* name : {"sce1PP.txt", "sce1Zup.txt", "sce6Qout.txt", "sce6PRICE.txt"}) {
    // One newline per day and none besides, so these files must not gain a heading line.
    EXPECT_EQ(records_in(read_file(dir.path() / name)), p.days) << name;
  }
  const std::vector<std::string> csv = lines_of(read_file(dir.path() / "daily.csv"));
  // A heading and six rows for each day: 1 + 6 * 1095 = 6571 lines for the three-year set. The
  // assertion also guards the access to csv[1] below.
  ASSERT_EQ(static_cast<int>(csv.size()), 1 + 6 * p.days);
  // Ten characters of date, a comma and one digit make 12. The rows run from number 1 on the first
  // day to number 6 on the last.
  EXPECT_EQ(csv[1].substr(0, 12), std::string(p.first_date) + ",1");
  EXPECT_EQ(csv.back().substr(0, 12), std::string(p.last_date) + ",6");

  // The fast grouped evaluation of ruleeval against rulesim's reference run.
  const ProgramRun eval = run_program(RULEEVAL_EXE, {"xinput.txt"}, dir.path());
  ASSERT_EQ(eval.status, 0) << eval.err;
  std::istringstream objectives(eval.out);
  double f[3];
  ASSERT_TRUE(objectives >> f[0] >> f[1] >> f[2]) << eval.out;
  const std::vector<double> shown = exact_values_in(sim.out);
  ASSERT_EQ(shown.size(), 3u) << sim.out;
  // ruleeval's first two numbers are subtracted from 200 before the comparison, so 49.5 there has
  // to match 150.5 from rulesim; the third is compared as it stands. EXPECT_EQ on doubles allows
  // no tolerance.
  EXPECT_EQ(shown[0], 200.0 - f[0]);
  EXPECT_EQ(shown[1], 200.0 - f[1]);
  EXPECT_EQ(shown[2], f[2]);

  const ProgramRun search = run_program(RULEOPT_EXE,
                                        {"--seed", "5", "--population", "8", "--generations", "2",
                                         "--threads", "2", "--history", "history.csv"},
                                        dir.path());
  ASSERT_EQ(search.status, 0) << search.err;
  EXPECT_NE(read_file(dir.path() / "history.csv").find("# cascade description: ./cascade.toml"),
            std::string::npos);
  // rulepick needs the result of the search above. It also writes new genes to xinput.txt, so it
  // must not run between the rulesim and ruleeval runs that are compared.
  const ProgramRun pick = run_program(RULEPICK_EXE, {"--position", "0", "--force"}, dir.path());
  EXPECT_EQ(pick.status, 0) << pick.out << pick.err;

  // Synthetic records of the period's length, by both methods.
  for (const char* method : {"bootstrap", "generator"}) {
    // Each method gets its own folder, so the second run does not meet the records of the first.
    const std::string kept = std::string("kept_") + method;
    const ProgramRun robust = run_program(
        RULEROBUST_EXE, {"--records", "2", "--method", method, "--keep-records", kept}, dir.path());
    ASSERT_EQ(robust.status, 0) << method << ": " << robust.err;
    // This is the second of the two records asked for; it must have one line for each day of the
    // period.
    EXPECT_EQ(records_in(read_file(dir.path() / kept / "record_002" / "qintenday.txt")), p.days);
  }

  TempDir runtime;
  write_stub_runtime(runtime.path());
  const ProgramRun report =
      run_program(RULEREPORT_EXE, {".", "--runtime", runtime.path().string()}, dir.path());
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string html = read_file(dir.path() / "report.html");
  // The period is checked as wording and, below, as a number in the report's embedded data.
  EXPECT_NE(html.find(p.period_text), std::string::npos);
  EXPECT_NE(html.find("\"days\":" + std::to_string(p.days)), std::string::npos);
}

// A description that the model cannot use stops every program before it
// writes anything: one line that names the file and the key, exit status 2.
TEST(BadDescription, StopsEveryProgramWithOneLineAndNothingWritten) {
  TempDir dir;
  // The test changes the description, so it works on a copy. copy_file throws for a folder, so the
  // sample folder may hold plain files only.
  for (const auto& entry : fs::directory_iterator(SAMPLE_DIR)) {
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  std::string text = read_file(dir.path() / "cascade.toml");
  // This must match the sample file character for character; if the sample changes, the assertion
  // below stops the test before it runs the programs on a valid description.
  const std::string bound = "[reservoir2.may_sep]\nupper_level = 193.6\nlower_level = 170.0";
  const std::size_t at = text.find(bound);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, bound.size(), "[reservoir2.may_sep]\nupper_level = 190\nlower_level = 192");
  write_file(dir.path() / "cascade.toml", text);
  const std::string message =
      "cascade.toml: reservoir2.may_sep.upper_level 190 lies below lower_level 192";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } runs[] = {
      {RULESIM_EXE, {}},
      {RULEEVAL_EXE, {"xinput.txt"}},
      {RULEOPT_EXE, {"--population", "8", "--generations", "2", "--history", "history.csv"}},
      {RULECHECK_EXE, {"."}},
      // Last: as it always has, rulesearch opens an empty My_NSGA2.txt first.
      {RULESEARCH_EXE, {}},
  };
  // One snapshot serves all runs, so a file left by one program would fail the later ones too. The
  // program exempt from the comparison therefore has to stay last.
  const auto before = folder_snapshot(dir.path());
  for (const auto& run : runs) {
    const ProgramRun r = run_program(run.program, run.arguments, dir.path());
    const std::string program = fs::path(run.program).filename().string();
    EXPECT_EQ(r.status, 2) << program;
    // The message may come on either stream, so both are searched together.
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(message), std::string::npos) << program << ": " << all;
    // rulecheck may print more than this line, but the message and the status are still required
    // of it.
    if (program != "rulecheck") {
      EXPECT_EQ(lines_of(all).size(), 1u) << program << ": " << all;
    }
    if (program != "rulesearch") {
      EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir.path())), "") << program;
    }
  }
}

// The day counts include the leap days: May 2008 to April 2011 contains no 29 February, 3 * 365 =
// 1095, and May 2000 to April 2020 contains five, 20 * 365 + 5 = 7305. The name function gives
// 3YearsFrom2008; test names must be unique and without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(GeneratedDataSets, OtherPeriods,
                         ::testing::Values(Period{2008, 3, 1095, "2008-05-01", "2011-04-30",
                                                  "1 May 2008 to 30 April 2011"},
                                           Period{2000, 20, 7305, "2000-05-01", "2020-04-30",
                                                  "1 May 2000 to 30 April 2020"}),
                         [](const ::testing::TestParamInfo<Period>& info) {
                           return std::to_string(info.param.years) + "YearsFrom" +
                                  std::to_string(info.param.first_year);
                         });

}  // namespace
}  // namespace tools_test
