// rulesearch as a user runs it: in a folder with (or without) the data set,
// looking at standard output, the exit status and My_NSGA2.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fixture_data.h"
#include "folder_snapshot.h"
#include "program_run.h"

namespace cascade {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` in `dir`; standard output is kept beside the folder.
ProgramRun run_in(const std::filesystem::path& dir, const std::string& command) {
  const std::filesystem::path out = dir.string() + ".stdout";
  const std::string line =
      "cd '" + dir.string() + "' && " + command + " > '" + out.string() + "' 2>/dev/null";
  const int raw = std::system(line.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  std::filesystem::remove(out);
  return run;
}

class RulesearchTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::fresh_temp_dir("rulesearch"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RulesearchTest, StopsWithTheLoadersMessageWhenADataFileIsMissing) {
  const testing::ProgramRun run = testing::run_in(dir_, RULESEARCH_PATH);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "The TGRZQ.txt can not be opened!\n");
  // rulesearch has no --data option: the hint says where to run it.
  EXPECT_NE(run.err.find(": run rulesearch in the data set's folder.\n"), std::string::npos)
      << run.err;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "My_NSGA2.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "My_NSGA2.txt"), 0u);
}

// A cascade description that cannot be read is refused before anything is
// written, as every other program refuses it: the result file and its exact
// file of the run before stay as they were (a missing data file, above, is
// the one case that still finds the result file created).
TEST_F(RulesearchTest, RefusesABrokenDescriptionBeforeTouchingTheResultFile) {
  struct Case {
    const char* what;
    const char* description;  // nullptr: cascade.toml is a folder
  };
  const Case cases[] = {
      {"a line that is not a key and value", "[period]\nstart_year 2004\n"},
      {"an empty file", ""},
      {"a folder", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path run_dir = dir_ / "run";
    std::filesystem::remove_all(run_dir);
    std::filesystem::create_directory(run_dir);
    testing::write_data_set(testing::fixture_data(), run_dir);
    if (c.description == nullptr) {
      std::filesystem::create_directory(run_dir / "cascade.toml");
    } else {
      std::ofstream(run_dir / "cascade.toml") << c.description;
    }
    std::ofstream(run_dir / "My_NSGA2.txt") << "the result of the run before";
    std::ofstream(run_dir / "My_NSGA2.exact.csv") << "its exact file";
    const testing::FolderSnapshot before = testing::folder_snapshot(run_dir);

    const testing::ProgramRun run = testing::run_in(run_dir, RULESEARCH_PATH);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.rfind("cascade.toml", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(read_file(run_dir / "My_NSGA2.txt"), "the result of the run before");
    EXPECT_EQ(read_file(run_dir / "My_NSGA2.exact.csv"), "its exact file");
    EXPECT_EQ(testing::snapshot_difference(before, testing::folder_snapshot(run_dir)), "");
  }
}

TEST_F(RulesearchTest, StopsBeforeAnyEvaluationWhenTheResultFileCannotBeCreated) {
  std::filesystem::create_directory(dir_ / "My_NSGA2.txt");
  const ProgramRun run = run_in(dir_, RULESEARCH_PATH);
  EXPECT_EQ(run.status, 2);
  // One line naming the result file, and no word of the (missing) data set.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("The My_NSGA2\\.txt can not be created: .*\n")))
      << run.out;
}

// The layout of My_NSGA2.txt for `parents` blocks of 48 genes.
std::regex result_layout(int parents) {
  std::string pattern = "Problem ZDT1\n\n";
  const std::string number = "-?[0-9]+\\.[0-9]{6}";
  for (int i = 0; i < parents; ++i) {
    pattern += "\nThe " + std::to_string(i) + " generation situation:\n";
    pattern += "(0\\.[0-9]{6}\n|1\\.000000\n){48}\n\n\n";
    pattern += "f1\\(x\\)=" + number + " f2\\(x\\)=" + number + " f3\\(x\\)=" + number;
  }
  return std::regex(pattern);
}

std::string small_run(const std::string& arguments) {
  return std::string(RULESEARCH_SMALL_PATH) + " " + arguments;
}

TEST_F(RulesearchTest, WritesTheFinalParentsAfterACompleteRunOnTheModel) {
  testing::write_data_set(testing::fixture_data(), dir_);
  const ProgramRun run = run_in(dir_, small_run("4 0 1234 2 literal"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string result = read_file(dir_ / "My_NSGA2.txt");
  EXPECT_TRUE(std::regex_match(result, result_layout(4))) << result;
}

TEST_F(RulesearchTest, PrintsTwoLinesPerGenerationAndRepeatsARunFromItsSeed) {
  testing::write_data_set(testing::fixture_data(), dir_);
  const ProgramRun run = run_in(dir_, small_run("6 3 1234 1 quick"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "The 2 generation\nsuccess\nThe 1 generation\nsuccess\nThe 0 generation\nsuccess\n");
  const std::string result = read_file(dir_ / "My_NSGA2.txt");
  EXPECT_TRUE(std::regex_match(result, result_layout(6))) << result;

  // The same seed gives the same file, on any number of threads; another seed
  // another file.
  EXPECT_EQ(run_in(dir_, small_run("6 3 1234 2 quick")).status, 1);
  EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), result);
  EXPECT_EQ(run_in(dir_, small_run("6 3 1235 2 quick")).status, 1);
  EXPECT_NE(read_file(dir_ / "My_NSGA2.txt"), result);
}

TEST_F(RulesearchTest, LeavesTheResultFileEmptyWhenAnEvaluationFindsTheDataSetBroken) {
  // A data file that holds too few values passes no evaluation.
  testing::write_data_set(testing::fixture_data(), dir_);
  std::ofstream(dir_ / "GZB.txt") << "1.0\n";
  for (const char* mode : {"literal", "fast"}) {
    const ProgramRun run = run_in(dir_, small_run(std::string("4 2 1234 2 ") + mode));
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_EQ(run.out, "GZB.txt: needs 4383 values (4383 rows of 1), found 1\n") << mode;
    EXPECT_EQ(std::filesystem::file_size(dir_ / "My_NSGA2.txt"), 0u) << mode;
  }
}

// My_NSGA2.txt as a symbolic link to a file elsewhere: the link is replaced
// by an empty file at the start and by the result at the end; the file it
// points to is never emptied or written.
TEST_F(RulesearchTest, ALinkedResultFileIsReplacedAndItsTargetLeftAlone) {
  struct Case {
    const char* what;
    const char* gzb;  // GZB.txt as written, or nullptr for the fixture's
    int status;
    int parents;  // blocks in the result, 0 for an empty file
  };
  const Case cases[] = {
      {"a complete run", nullptr, 1, 6},
      {"a run that stops at a broken data file", "1.0\n", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path run_dir = dir_ / "run";
    std::filesystem::remove_all(run_dir);
    std::filesystem::create_directory(run_dir);
    testing::write_data_set(testing::fixture_data(), run_dir);
    if (c.gzb != nullptr) std::ofstream(run_dir / "GZB.txt") << c.gzb;
    std::ofstream(dir_ / "elsewhere.txt") << "an earlier result kept elsewhere";
    std::filesystem::create_symlink("../elsewhere.txt", run_dir / "My_NSGA2.txt");

    const ProgramRun run = run_in(run_dir, small_run("6 2 1234 2 quick"));
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(read_file(dir_ / "elsewhere.txt"), "an earlier result kept elsewhere");
    const std::filesystem::path result = run_dir / "My_NSGA2.txt";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(result)));
    const std::string text = read_file(result);
    if (c.parents == 0) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_TRUE(std::regex_match(text, result_layout(c.parents))) << text;
    }
  }
}

TEST_F(RulesearchTest, FastSearchWritesTheLiteralSearchsResultOnAnyNumberOfThreads) {
  testing::write_data_set(testing::fixture_data(), dir_);
  ASSERT_EQ(run_in(dir_, small_run("8 4 4321 2 literal")).status, 1);
  const std::string literal = read_file(dir_ / "My_NSGA2.txt");
  EXPECT_TRUE(std::regex_match(literal, result_layout(8))) << literal;
  for (const char* threads : {"1", "4"}) {
    ASSERT_EQ(run_in(dir_, small_run(std::string("8 4 4321 ") + threads + " fast")).status, 1);
    EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), literal) << threads << " threads";
  }
}

}  // namespace
}  // namespace cascade
