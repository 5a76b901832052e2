// robustness.csv: written and read back to the bit, and a file that is not one
// named with its line.
#include "robustness_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture_data.h"

namespace cascade {
namespace {

// Binary mode keeps each newline a single byte on every platform. The stream is a temporary,
// destroyed at the end of its statement, so the text is flushed and closed before the path is
// returned.
std::filesystem::path write(const std::string& name, const std::string& text) {
  const auto path = testing::fresh_temp_dir("robustness_file") / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

RobustnessRun a_run() {
  return {.version = "1.0.0",
          .front = "My_NSGA2.txt",
          .records = 3,
          .method = "generator",
          .seed = 42,
          .inflow_scale = 0.9,
          .spread = 1.2,
          .require = "revenue>=95",
          .fingerprint = 0x1a2b3c4d};
}

TEST(RobustnessFile, ReadsBackWhatWasWritten) {
  std::vector<RobustnessRow> rows(2);
  rows[0].position = 3;
  // The sum is 0.30000000000000004 and not 0.3; it survives as text only with 17 significant
  // digits.
  rows[0].value[0].p10 = 0.1 + 0.2;
  rows[0].value[2].max_regret = 1e-300;
  rows[0].share_meeting = 2.0 / 3.0;
  rows[1].position = 7;
  rows[1].value[1].historical = 99.123456789012345;
  const auto path = write("robustness.csv", robustness_text(a_run(), rows));
  RobustnessRun run;
  std::vector<RobustnessRow> back;
  ASSERT_EQ(read_robustness_file(path, run, back), std::nullopt);
  EXPECT_EQ(run.records, 3);
  EXPECT_EQ(run.method, "generator");
  EXPECT_EQ(run.seed, 42u);
  EXPECT_EQ(run.inflow_scale, 0.9);
  EXPECT_EQ(run.require, "revenue>=95");
  EXPECT_EQ(run.fingerprint, 0x1a2b3c4du);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].value[0].p10, 0.1 + 0.2);
  EXPECT_EQ(back[0].value[2].max_regret, 1e-300);
  EXPECT_EQ(back[0].share_meeting, 2.0 / 3.0);
  EXPECT_EQ(back[1].position, 7);
  EXPECT_EQ(back[1].value[1].historical, 99.123456789012345);
  // The second row never had a share set, and it must come back as absent rather than as zero.
  EXPECT_FALSE(back[1].share_meeting);
}

TEST(RobustnessFile, NamesTheLineOfAFileThatIsNotOne) {
  std::vector<RobustnessRow> rows(1);
  const std::string good = robustness_text(a_run(), rows);
  const std::string header_end = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
  // Each text gets past the checks before the one it aims at: "0" with 25 commas has the 26 fields
  // the header asks for, so it fails on its first empty number and not on the count. The last text
  // has valid comment lines but ends before a header, so its message names no line.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"position,mean\n", "line 1: not a robustness file of rulerobust"},
      {header_end + "0,1,2\n", "line 11: 3 values where the header has 26"},
      {header_end + "x" + good.substr(header_end.size() + 1), "line 11: \"x\" is not a position"},
      {header_end + "0" + std::string(25, ',') + "\n", "line 11: \"\" is not a number"},
      {"# rulerobust 1.0.0\n# records: many\n", "line 2: \"many\" is not a valid records"},
      {"# rulerobust 1.0.0\n# records: 3\n", "has no header line"},
  };
  for (const auto& c : cases) {
    RobustnessRun run;
    std::vector<RobustnessRow> back;
    const auto path = write("bad.csv", c.text);
    EXPECT_EQ(read_robustness_file(path, run, back).value_or(""), path.string() + ": " + c.message);
  }
}

}  // namespace
}  // namespace cascade
