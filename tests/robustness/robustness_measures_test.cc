// Thresholds, quantiles and the robustness measures of a small, hand-checked
// table of candidates on records.
#include "robustness_measures.h"

#include <gtest/gtest.h>

namespace cascade {
namespace {

// The space after the comma is accepted and does not come back in the text, while the order of the
// thresholds does. Values are given as revenue, guarantee, spill, whatever the order of the
// thresholds.
TEST(Requirements, ParseWhatAPlannerWrites) {
  std::vector<Requirement> r;
  ASSERT_EQ(parse_requirements("revenue>=95, spill<=5,guarantee>=90.5", r), std::nullopt);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(requirements_text(r), "revenue>=95,spill<=5,guarantee>=90.5");
  // Both kinds of limit are inclusive: each value here sits exactly on its threshold.
  EXPECT_TRUE(meets({95.0, 90.5, 5.0}, r));
  EXPECT_FALSE(meets({95.0, 90.4, 5.0}, r));
  EXPECT_FALSE(meets({95.0, 91.0, 5.1}, r));
  // The direction belongs to the name: spill is bounded from above, the other two from below. A
  // trailing comma leaves an empty threshold, just as an empty text does.
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"revenue>95", "\"revenue>95\" is not NAME>=LIMIT or NAME<=LIMIT"},
      {"profit>=3", "\"profit\" is not revenue, guarantee or spill"},
      {"spill>=3", "spill takes <="},
      {"revenue<=3", "revenue takes >="},
      {"guarantee>=high", "\"high\" is not a number"},
      {"spill<=1,spill<=2", "spill is given twice"},
      {"revenue>=1,", "a threshold is empty"},
      {"", "a threshold is empty"},
  };
  for (const auto& c : bad)
    EXPECT_EQ(parse_requirements(c.text, r).value_or(""), c.message) << c.text;
}

TEST(Quantiles, InterpolateBetweenOrderStatistics) {
  // The rank is p * (n - 1), counted from 0: p = 0.1 gives 0.4, so 1 + 0.4 * (2 - 1) = 1.4, and p
  // = 0.9 gives 3.6, so 8 + 0.6 * (16 - 8) = 12.8.
  const std::vector<double> x = {1.0, 2.0, 4.0, 8.0, 16.0};
  const struct {
    double p, expected;
  } cases[] = {{0.0, 1.0}, {0.1, 1.4}, {0.5, 4.0}, {0.9, 12.8}, {1.0, 16.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(quantile(x, c.p), c.expected) << c.p;
  EXPECT_EQ(quantile(std::vector<double>{3.0}, 0.1), 3.0);
}

TEST(RobustnessRows, SpreadRegretAndShareOfTwoCandidatesOnThreeRecords) {
  const std::vector<int> positions = {4, 9};
  // The table below is laid out candidate by candidate: its first three entries are candidate 4 on
  // records 1 to 3, the next three candidate 9.
  const std::vector<RecordValues> historical = {{100, 90, 2}, {98, 95, 1}};
  // Candidate 4 earns more on records 1 and 3, candidate 9 on record 2.
  const std::vector<RecordValues> values = {{100, 90, 4}, {80, 92, 2}, {90, 94, 0},
                                            {95, 96, 1},  {85, 93, 3}, {85, 97, 1}};
  std::vector<Requirement> require;
  ASSERT_FALSE(parse_requirements("revenue>=85,spill<=3", require));
  const auto rows = robustness_rows(positions, historical, values, 3, require);
  ASSERT_EQ(rows.size(), 2u);
  const ValueSpread& revenue = rows[0].value[0];
  EXPECT_EQ(rows[0].position, 4);
  EXPECT_EQ(revenue.historical, 100.0);
  EXPECT_EQ(revenue.mean, 90.0);
  // The revenues 100, 80 and 90 deviate by 10, -10 and 0; the squares sum to 200, and dividing by
  // n - 1 = 2 gives 100, whose root is 10. Dividing by n would fail here.
  EXPECT_EQ(revenue.sd, 10.0);
  // Sorted as 80, 90, 100, the rank is 0.1 * 2 = 0.2, hence 80 + 0.2 * 10.
  EXPECT_DOUBLE_EQ(revenue.p10, 82.0);
  EXPECT_DOUBLE_EQ(revenue.p90, 98.0);
  EXPECT_EQ(revenue.worst, 80.0);
  EXPECT_DOUBLE_EQ(revenue.regret, 5.0 / 3.0);  // 0, 5, 0
  EXPECT_EQ(revenue.max_regret, 5.0);
  const ValueSpread& spill = rows[1].value[2];
  EXPECT_EQ(spill.worst, 3.0);                // the highest spill
  EXPECT_DOUBLE_EQ(spill.regret, 2.0 / 3.0);  // 1 - 1, 3 - 2, 1 - 0
  EXPECT_EQ(spill.max_regret, 1.0);
  EXPECT_EQ(rows[1].value[1].regret, 0.0);  // the better guarantee on every record
  // Candidate 4 meets both on record 3 only (record 1 spills 4, record 2
  // earns 80); candidate 9 on every record.
  EXPECT_DOUBLE_EQ(*rows[0].share_meeting, 1.0 / 3.0);
  // Records 2 and 3 earn exactly 85 and record 2 spills exactly 3, so this also rests on inclusive
  // limits.
  EXPECT_EQ(*rows[1].share_meeting, 1.0);
  // Without requirements the share is absent, not 0 or 1.
  EXPECT_FALSE(robustness_rows(positions, historical, values, 3, {})[0].share_meeting);
}

}  // namespace
}  // namespace cascade
