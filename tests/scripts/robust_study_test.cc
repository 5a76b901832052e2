// scripts/robust_study.sh as a user runs it, on the hand-made data set: the
// historical and the robust search on two seeds, every front on the same
// fresh records, the comparison files, and kept runs when it is run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fixture_data.h"
#include "program_run.h"

namespace cascade {
namespace {

using testing::ProgramRun;
using testing::read_file;
using testing::run_in;

std::string study(const std::string& arguments) {
  return std::string(ROBUST_STUDY_SCRIPT) + " --build " + BUILD_DIR + " " + arguments;
}

const std::string SMALL_STUDY =
    "--seeds 2 --population 8 --evaluations 24 --records 2 --fresh 3 --threads 1 --out study "
    "data";

class RobustStudyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("robust_study");
    std::filesystem::create_directory(dir_ / "data");
    testing::write_data_set(testing::fixture_data(), dir_ / "data");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RobustStudyTest, RunsBothSearchesAndComparesTheirFrontsOnTheSameFreshRecords) {
  const ProgramRun run = run_in(dir_, study(SMALL_STUDY));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::filesystem::path out = dir_ / "study";

  // The runs are those ruleopt and rulerobust make alone with the same options.
  const struct {
    const char* setting;
    const char* options;
  } runs[] = {{"historical", "--evaluations 24"},
              {"historical-sims", "--evaluations 48"},
              {"robust", "--evaluations 24 --records 2 --records-seed 1"}};
  for (const auto& r : runs) {
    const std::filesystem::path folder = out / r.setting / "seed-2";
    const ProgramRun alone =
        run_in(dir_, std::string(BUILD_DIR) + "/optimizer/ruleopt --seed 2 --algorithm adaptive " +
                         "--population 8 --threads 1 --data data --out alone.txt " + r.options);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(read_file(folder / "My_NSGA2.txt"), read_file(dir_ / "alone.txt")) << r.setting;
    const ProgramRun fresh =
        run_in(dir_, std::string(BUILD_DIR) + "/tools/rulerobust/rulerobust " + folder.string() +
                         " --data data --records 3 --seed 9001 --method generator --threads 1 " +
                         "--out fresh.csv");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(read_file(folder / "fresh" / "robustness.csv"), read_file(dir_ / "fresh.csv"))
        << r.setting;
  }

  // One row per front, setting by setting; the summary has each setting.
  const std::string fronts = read_file(out / "fronts.csv");
  EXPECT_EQ(std::count(fronts.begin(), fronts.end(), '\n'), 7) << fronts;
  EXPECT_EQ(fronts.rfind("setting,seed,front_size,hypervolume,best_p10_guarantee,", 0), 0u);
  EXPECT_NE(fronts.find("\nrobust,2,"), std::string::npos) << fronts;
  const std::string summary = read_file(out / "summary.md");
  for (const char* setting : {"| historical |", "| historical-sims |", "| robust |"})
    EXPECT_NE(summary.find(setting), std::string::npos) << summary;
  EXPECT_EQ(run.out, summary);

  // Run again, it keeps every run and gives the same comparison.
  const auto written = std::filesystem::last_write_time(out / "robust/seed-1/My_NSGA2.txt");
  const ProgramRun again = run_in(dir_, study(SMALL_STUDY));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(std::filesystem::last_write_time(out / "robust/seed-1/My_NSGA2.txt"), written);
  EXPECT_EQ(read_file(out / "fronts.csv"), fronts);
}

TEST_F(RobustStudyTest, ABadSettingStopsItWithOneLine) {
  const ProgramRun run = run_in(dir_, study("--records 0 data"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "robust_study.sh: --records '0' is not a whole number from 1\n");
}

}  // namespace
}  // namespace cascade
