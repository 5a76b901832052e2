// The discovery file read back as written, for a candidate with a box, one
// without misses and one missing everywhere; and what is refused.
#include "discovery_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "program_run.h"

namespace cascade {
namespace {

// 200 records whose misses lie where the first factor is below 0.3 and the
// dry season's mean below 120; a candidate meeting everywhere; and one
// missing everywhere.
std::vector<Discovery> three_discoveries(const DiscoverySettings& settings) {
  RecordTable table;
  std::vector<unsigned char> missed(200), none(200, 0), all(200, 1);
  for (int r = 0; r < 200; ++r) {
    const double x = (r * 37 % 200 + 0.5) / 200.0;
    const double dry = 100.0 + (r * 71 % 200) / 2.0;
    table.factors.push_back({x, 0, 1, 1});
    table.features.push_back({900, 400, dry, 2, 50, 20, 4, 0.6});
    missed[r] = x < 0.3 && dry < 120.0;
  }
  const std::vector<double> values = discovery_values(table);
  return {discover(values, missed, 3, settings), discover(values, none, 5, settings),
          discover(values, all, 8, settings)};
}

TEST(DiscoveryFile, ReadsBackAsWritten) {
  DiscoverySettings settings;
  settings.density = 1.0;
  settings.max_p = 1.0;
  const std::vector<Discovery> found = three_discoveries(settings);
  ASSERT_EQ(found[0].choice, BoxChoice::holding_density);
  ASSERT_EQ(found[0].box.restricted_count(), 2);
  const DiscoveryRun run{.version = "1.0",
                         .front = "My_NSGA2.txt",
                         .records = 200,
                         .records_file = "records.csv",
                         .require = "revenue>=48"};
  testing::TempDir dir;
  const auto path = dir.path() / "discovery.csv";
  const std::string text = discovery_text(run, settings, found);
  std::ofstream(path) << text;
  DiscoveryFileContent back;
  ASSERT_EQ(read_discovery_file(path, back), std::nullopt);
  EXPECT_EQ(back.version, "1.0");
  EXPECT_EQ(back.note("records file"), "records.csv");
  EXPECT_EQ(back.note("box"), "density 1");
  ASSERT_EQ(back.candidates.size(), 3u);
  for (std::size_t c = 0; c < 3; ++c) {
    const Discovery& d = found[c];
    const DiscoveredCandidate& b = back.candidates[c];
    EXPECT_EQ(b.position, d.position);
    EXPECT_EQ(b.misses, d.misses);
    EXPECT_EQ(b.choice, box_choice_name(d.choice));
    EXPECT_EQ(b.chosen_step.value_or(-1), d.chosen_step);
    EXPECT_EQ(b.coverage, d.box.coverage);
    EXPECT_EQ(b.density, d.box.density);
    ASSERT_EQ(b.steps.size(), d.trajectory.size());
    for (std::size_t k = 0; k < b.steps.size(); ++k) {
      EXPECT_EQ(b.steps[k].records, d.trajectory[k].cases);
      EXPECT_EQ(b.steps[k].density, d.trajectory[k].density);
    }
  }
  // The box of the first: both limits, each with its quasi-p-value.
  const auto& limits = back.candidates[0].limits;
  ASSERT_EQ(limits.size(), 2u);
  EXPECT_EQ(limits[0].dimension, "inflow_scale");
  EXPECT_EQ(limits[0].low, std::nullopt);
  EXPECT_EQ(limits[0].high, found[0].box.high[0]);
  EXPECT_LT(limits[0].high.value_or(1.0), 0.3);
  EXPECT_EQ(limits[1].dimension, "dry_season_mean_1");
  EXPECT_EQ(limits[1].quasi_p, found[0].quasi_p[FACTOR_COUNT + 2]);
  EXPECT_TRUE(limits[1].kept);
  EXPECT_EQ(back.candidates[1].chosen_step, std::nullopt);  // no miss: no box
  EXPECT_TRUE(back.candidates[2].limits.empty());           // all missed: every record
  const struct {
    std::string text;
    std::string message;
  } bad[] = {
      {"# rulerobust 1.0\n", ": line 1: not a discovery file of rulerobust"},
      {std::string(text).replace(text.find("step,position"), 4, "stage"),
       ": line 12: the header rows are not those of a discovery file"},
      {text.substr(0, text.find("step,position")), ": has no header rows"},
      {text + "step,9,0,1,1,1,1,0\n",
       ": line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
           ": a step row of candidate 9 that follows no candidate row of it"},
      {text + "limit,8,x,,1,2,maybe\n",
       ": line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
           ": \"maybe\" is neither yes nor no"},
      {text + "candidate,1,2\n",
       ": line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
           ": 3 values where a candidate row has 10"},
  };
  for (const auto& c : bad) {
    std::ofstream(path) << c.text;
    EXPECT_EQ(read_discovery_file(path, back).value_or(""), path.string() + c.message);
  }
}

}  // namespace
}  // namespace cascade
