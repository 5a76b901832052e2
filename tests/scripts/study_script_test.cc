// scripts/study.sh as a user runs it, on the hand-made data set: two operator
// sets on two seeds, two runs at a time, the comparison files, kept runs when
// the study is run again, and what stops a study.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exact_results.h"
#include "fixture_data.h"
#include "population_text.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::ProgramRun;
using testing::read_file;
using testing::run_in;
using testing::shell_quoted;

// The arguments are pasted into a shell command as they stand, so each caller writes its own
// quotes, as in --setting 'adaptive=--algorithm adaptive'. Both programs are passed by path, so
// the script runs the ones this test was built with.
std::string study(const std::string& arguments) {
  return std::string(STUDY_SCRIPT) + " --ruleopt " + RULEOPT_PATH + " --study-front " +
         STUDY_FRONT_PATH + " " + arguments;
}

// Two settings on two seeds make four runs, the number that the row checks and the count of kept
// runs rest on. The first test gives this same text twice, because the repeat has to find its own
// earlier runs. The folders study and data are relative to the test's folder.
const std::string SMALL_STUDY =
    "--operators classic,textbook --seeds 2 --population 8 --generations 2 --threads 1 "
    "--jobs 2 --out study data";

// A closing line feed adds no empty entry, so "a\nb\n" gives two lines. Empty text gives an empty
// vector, so check the size before indexing.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

class StudyScriptTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the data set, which is why one of them may delete a data file
  // without harming the next.
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("study");
    std::filesystem::create_directory(dir_ / "data");
    testing::write_data_set(testing::fixture_data(), dir_ / "data");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(StudyScriptTest, RunsEverySettingAndSeedAndComparesThemOnOneScale) {
  const ProgramRun run = run_in(dir_, study(SMALL_STUDY));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::filesystem::path out = dir_ / "study";

  // Each run is the run ruleopt makes alone with the same options.
  for (const std::string operators : {"classic", "textbook"}) {
    for (const std::string seed : {"1", "2"}) {
      // Here --out names ruleopt's result file, while for the study it names a folder. Each pass
      // writes alone.txt anew, so the comparison has to come before the next run.
      const ProgramRun alone = run_in(
          dir_, std::string(RULEOPT_PATH) + " --seed " + seed +
                    " --population 8 --generations 2 --threads 1 --data data --out alone.txt "
                    "--operators " +
                    operators);
      ASSERT_EQ(alone.status, 0) << alone.err;
      EXPECT_EQ(read_file(out / operators / ("seed-" + seed) / "My_NSGA2.txt"),
                read_file(dir_ / "alone.txt"))
          << operators << " " << seed;
    }
  }

  // One row per run, seed by seed, then one per setting.
  const std::vector<std::string> volumes = lines(read_file(out / "hypervolumes.csv"));
  // Three lines precede the column header at index 3 and four runs follow it: 4 + 4 = 8. The size
  // is asserted because the checks below index up to 7.
  ASSERT_EQ(volumes.size(), 8u) << read_file(out / "hypervolumes.csv");
  EXPECT_EQ(volumes[0].rfind("# joint ideal: f1 (revenue) ", 0), 0u);
  EXPECT_EQ(volumes[1].rfind("# joint nadir: f1 (revenue) ", 0), 0u);
  EXPECT_EQ(volumes[3], "file,front_size,hypervolume");
  const char* order[] = {"classic/seed-1/", "textbook/seed-1/", "classic/seed-2/",
                         "textbook/seed-2/"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(volumes[4 + i].rfind((out / order[i]).string() + "My_NSGA2.txt,", 0), 0u)
        << volumes[4 + i];
  }
  const std::vector<std::string> summary = lines(read_file(out / "summary.csv"));
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0], "setting,runs,median,smallest,largest");
  EXPECT_EQ(summary[1].rfind("classic,2,", 0), 0u);
  EXPECT_EQ(summary[2].rfind("textbook,2,", 0), 0u);
  EXPECT_NE(run.out.find("reference set: " + (out / "reference_front.txt").string()),
            std::string::npos)
      << run.out;

  // The merged front is a result file that rulepick takes a rule from.
  const ProgramRun pick =
      run_in(dir_, std::string(RULEPICK_PATH) + " --input study/reference_front.txt");
  EXPECT_EQ(pick.status, 0) << pick.out << pick.err;
  EXPECT_EQ(lines(read_file(dir_ / "xinput.txt")).size(), 48u);

  // The same command again keeps the complete runs and compares alike.
  const ProgramRun again = run_in(dir_, study(SMALL_STUDY));
  ASSERT_EQ(again.status, 0) << again.err;
  int kept = 0;
  // The bool counts as 0 or 1, so this adds one for each line that ends in " kept".
  for (const std::string& line : lines(again.out)) kept += line.ends_with(" kept");
  EXPECT_EQ(kept, 4) << again.out;
  EXPECT_EQ(lines(read_file(out / "hypervolumes.csv")), volumes);
}

// The last history row's evaluation count.
std::string last_evaluations(const std::string& history) {
  const std::vector<std::string> rows = lines(history);
  if (rows.empty()) return "";
  const std::string& last = rows.back();
  const size_t first = last.find(',');
  // Takes the text between the first two commas: in "4,40,7" they are at 1 and 4, so this is
  // substr(2, 2), "40". In a row with a single comma the second find gives npos, and the length
  // becomes so large that substr runs to the end of the row.
  return last.substr(first + 1, last.find(',', first + 1) - first - 1);
}

TEST_F(StudyScriptTest, GivesSearchesOfEveryKindTheSameNumberOfEvaluations) {
  // NSGA-II evaluates 8 + 8 before its first generation, the adaptive search
  // 8: three generations of the one and four of the other make 40.
  const ProgramRun run =
      run_in(dir_, study("--setting nsga2= --setting 'adaptive=--algorithm adaptive' --seeds 1 "
                         "--population 8 --evaluations 40 --threads 1 --out even data"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("population 8, evaluations 40"), std::string::npos) << run.out;
  for (const std::string setting : {"nsga2", "adaptive"}) {
    const std::filesystem::path folder = dir_ / "even" / setting / "seed-1";
    EXPECT_EQ(last_evaluations(read_file(folder / "history.csv")), "40") << setting;
  }
  // The header and one row for each of the two settings.
  EXPECT_EQ(lines(read_file(dir_ / "even" / "summary.csv")).size(), 3u);
}

TEST_F(StudyScriptTest, StopsWithTheMessageOfAFailedRunOrABadSetting) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  // The misspelt option comes back as ruleopt's own message behind the setting's name; the other
  // four messages are the script's. In the last case 10 leaves a remainder of 2 when divided by 4.
  const Case cases[] = {
      {"--setting 'fast=--populaton 8' --out bad data",
       "study.sh: setting 'fast': ruleopt: unknown option '--populaton'"},
      {"--setting 'seeded=--seed 3' --out bad data",
       "study.sh: setting 'seeded': the study sets --seed itself"},
      {"--operators classic,classic --out bad data", "study.sh: setting 'classic' is given twice"},
      {"--setting 'a b=' --out bad data", "study.sh: setting name 'a b' may hold only"},
      {"--deap --population 10 --out bad data",
       "study.sh: --deap needs a --population that is a multiple of 4"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_in(dir_, study(c.arguments));
    EXPECT_EQ(run.status, 2) << c.arguments;
    // Only the start of the message is compared, so a case may give just its first words, as "may
    // hold only" does.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad")) << c.arguments;  // nothing started
  }

  // A data file gone: the run fails with ruleopt's message and status, and
  // nothing is compared.
  std::filesystem::remove(dir_ / "data" / "TGRZQ.txt");
  const ProgramRun run =
      run_in(dir_, study("--seeds 1 --population 8 --generations 1 --out broken data"));
  EXPECT_EQ(run.status, 2);
  // No setting was named, so the run's folder is default/seed-1. The message may stand anywhere in
  // the error output, since ruleopt's own text is expected there too.
  EXPECT_NE(run.err.find("study.sh: the run in " + (dir_ / "broken/default/seed-1").string() +
                         " failed (exit status 2):"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("TGRZQ.txt"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "broken" / "hypervolumes.csv"));
  // A failed run must not leave this file, or it would look like a finished one.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "broken" / "default" / "seed-1" / "complete"));
}

TEST_F(StudyScriptTest, StudyFrontNamesAFileItCannotReadAndWritesNothing) {
  // The text breaks off after the first number under its generation heading, so the file can be
  // opened but holds no whole population.
  testing::write_file(dir_ / "cut.txt", "Problem ZDT1\n\n\nThe 0 generation situation:\n0.5\n");
  const std::string command = std::string(STUDY_FRONT_PATH) + " --merged merged.txt ";
  struct Case {
    std::string files;
    std::string message;
  };
  const Case cases[] = {
      {"cut.txt", "study_front: cut.txt"},
      {"missing.txt", "study_front: "},
      {"", "study_front: no result file given"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_in(dir_, command + c.files);
    EXPECT_EQ(run.status, 2) << c.files;
    EXPECT_EQ(run.out, "") << c.files;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    // For missing.txt the expected start is only the program's name, so this search is what proves
    // that the message names the file.
    EXPECT_NE(run.err.find(c.files), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "merged.txt")) << c.files;
  }
}

// Two members that only the six-decimal rounding of the result file makes one
// dominate the other: with the exact file beside it both stay on the front.
TEST_F(StudyScriptTest, StudyFrontTakesTheExactValuesWhereRoundingWouldDecide) {
  // At six decimals the rows become 150.000001, 90, 5.000000 and 150.000000, 90, 5.000000: the
  // first wins on the first value and ties on the rest. Unrounded, the second has the smaller
  // third value, 4.9999996 against 5.0000004, so neither dominates. Changing these digits can undo
  // either half of the test.
  const std::vector<tools_test::Values> values = {{150.0000006, 90.0, 5.0000004},
                                                  {150.0000004, 90.0, 4.9999996}};
  testing::write_file(dir_ / "run.txt", tools_test::population_text(values));
  std::vector<DecisionVector> genes(values.size());
  std::vector<ResultParent> parents;
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (int g = 0; g < GENE_COUNT; ++g) {
      // Parsing the gene text gives the very doubles that a reader of that text gets, so the exact
      // file does not differ from it in the genes.
      genes[i][g] = std::stod(tools_test::gene_lines(static_cast<int>(i))[g]);
    }
    // The first two values are better when larger, so they are stored as 200 minus the value:
    // 150.0000006 becomes about 49.9999994. After that, smaller is better in all three.
    parents.push_back({genes[i], {200.0 - values[i][0], 200.0 - values[i][1], values[i][2]}});
  }
  struct Case {
    const char* what;
    std::string exact_text;  // empty: no exact file
    const char* row;
  };
  // The number after the file name is the front size: one member when rounding decides, two when
  // the exact values do.
  const Case cases[] = {
      {"six decimals only", "", "run.txt,1,"},
      {"with the exact file", exact_results_text(parents, "run.txt", 0), "run.txt,2,"},
  };
  for (const Case& c : cases) {
    // Clears the exact file of an earlier case, so the order of the cases does not matter.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dir_ / "run.exact.csv");
    if (!c.exact_text.empty()) testing::write_file(dir_ / "run.exact.csv", c.exact_text);
    const ProgramRun run = run_in(dir_, std::string(STUDY_FRONT_PATH) + " run.txt");
    ASSERT_EQ(run.status, 0) << c.what << run.err;
    EXPECT_EQ(run.err, "") << c.what;
    // The line feed in front ties the match to the start of a row.
    EXPECT_NE(run.out.find(std::string("\n") + c.row), std::string::npos) << c.what << run.out;
  }
}

}  // namespace
}  // namespace cascade
