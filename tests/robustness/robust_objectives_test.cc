// The robust search's objectives: the measures --objectives takes and refuses,
// and their values, which are robustness.csv's columns turned into minimised
// values.
#include "robust_objectives.h"

#include <gtest/gtest.h>

#include "evaluation.h"

namespace cascade {
namespace {

TEST(RobustMeasures, TheColumnsOfRobustnessCsvThatASearchCanRankBy) {
  const struct {
    const char* text;
    bool thresholds;
    const char* names;  // as measures_text gives them back
  } good[] = {
      {DEFAULT_ROBUST_OBJECTIVES, false, "p10_revenue,p10_guarantee,p90_spill"},
      {" mean_revenue , worst_guarantee,sd_revenue", false,
       "mean_revenue,worst_guarantee,sd_revenue"},
      {"historical_revenue,share_meeting,worst_spill", true,
       "historical_revenue,share_meeting,worst_spill"},
      {"p90_guarantee,p10_revenue,sd_spill", false, "p90_guarantee,p10_revenue,sd_spill"},
  };
  for (const auto& c : good) {
    RobustMeasures m{};
    EXPECT_EQ(parse_robust_measures(c.text, c.thresholds, m), std::nullopt) << c.text;
    EXPECT_EQ(measures_text(m), c.names);
  }
  const struct {
    const char* text;
    bool thresholds;
    const char* message;
  } bad[] = {
      {"p10_revenue,p10_guarantee", false,
       "takes three measures separated by commas, such as p10_revenue,p10_guarantee,p90_spill; "
       "2 are given"},
      {"p10_revenue,p10_guarantee,p90_spill,mean_spill", false,
       "takes three measures separated by commas, such as p10_revenue,p10_guarantee,p90_spill; "
       "4 are given"},
      {"p10_revenue,,p90_spill", false, "a measure is empty"},
      {"p50_revenue,p10_guarantee,p90_spill", false,
       "\"p50_revenue\" is not a measure of robustness.csv (historical, mean, sd, p10, p90 or "
       "worst, then _ and revenue, guarantee or spill; or share_meeting)"},
      {"p10_profit,p10_guarantee,p90_spill", false,
       "\"p10_profit\" is not a measure of robustness.csv (historical, mean, sd, p10, p90 or "
       "worst, then _ and revenue, guarantee or spill; or share_meeting)"},
      {"regret_revenue,p10_guarantee,p90_spill", false,
       "\"regret_revenue\" measures a candidate against the others of its front, which the "
       "search changes from one generation to the next: it can not be a search objective"},
      {"p10_revenue,p10_guarantee,max_regret_spill", false,
       "\"max_regret_spill\" measures a candidate against the others of its front, which the "
       "search changes from one generation to the next: it can not be a search objective"},
      {"p10_revenue,p10_revenue,p90_spill", false, "p10_revenue is given twice"},
      {"p10_revenue,share_meeting,p90_spill", false,
       "share_meeting needs --require: it is the share of records in which a candidate meets "
       "those thresholds"},
      {"p90_spill,p10_guarantee,p10_revenue", false,
       "p90_spill is better lower: the first two measures must be better higher (of revenue or "
       "guarantee, or share_meeting) and the third better lower (of spill, or an sd), as the "
       "result file shows them"},
      {"p10_revenue,p10_guarantee,share_meeting", true,
       "share_meeting is better higher: the first two measures must be better higher (of "
       "revenue or guarantee, or share_meeting) and the third better lower (of spill, or an "
       "sd), as the result file shows them"},
      {"sd_revenue,p10_guarantee,p90_spill", false,
       "sd_revenue is better lower: the first two measures must be better higher (of revenue or "
       "guarantee, or share_meeting) and the third better lower (of spill, or an sd), as the "
       "result file shows them"},
  };
  for (const auto& c : bad) {
    RobustMeasures m{};
    EXPECT_EQ(parse_robust_measures(c.text, c.thresholds, m).value_or(""), c.message) << c.text;
  }
}

TEST(RobustMeasures, ObjectivesAreTheColumnsOfRobustnessRowsMinimised) {
  // One candidate on four records; its historical values apart.
  const RecordValues historical{51.0, 97.0, 20.0};
  const std::vector<RecordValues> values = {
      {50.0, 96.0, 21.0}, {47.5, 99.0, 19.0}, {49.0, 93.5, 25.0}, {52.0, 98.0, 18.0}};
  std::vector<Requirement> require;
  ASSERT_FALSE(parse_requirements("revenue>=47,spill<=22", require));
  const int position = 0;
  const RobustnessRow row =
      robustness_rows({&position, 1}, {&historical, 1}, values, 4, require).front();
  const struct {
    const char* text;
    std::array<double, 3> expected;
  } cases[] = {
      {"p10_revenue,p10_guarantee,p90_spill",
       {OBJECTIVE_BASE - row.value[0].p10, OBJECTIVE_BASE - row.value[1].p10, row.value[2].p90}},
      {"historical_revenue,share_meeting,sd_guarantee",
       {OBJECTIVE_BASE - 51.0, OBJECTIVE_BASE - 0.75, row.value[1].sd}},
      {"worst_revenue,mean_guarantee,worst_spill",
       {OBJECTIVE_BASE - 47.5, OBJECTIVE_BASE - row.value[1].mean, 25.0}},
  };
  for (const auto& c : cases) {
    RobustMeasures m{};
    ASSERT_EQ(parse_robust_measures(c.text, true, m), std::nullopt);
    EXPECT_EQ(robust_objectives(m, require, historical, values), c.expected) << c.text;
  }
  RobustMeasures m{};
  ASSERT_EQ(parse_robust_measures("historical_revenue,p10_guarantee,p90_spill", false, m),
            std::nullopt);
  EXPECT_TRUE(needs_historical(m));
  ASSERT_EQ(parse_robust_measures(DEFAULT_ROBUST_OBJECTIVES, false, m), std::nullopt);
  EXPECT_FALSE(needs_historical(m));
}

}  // namespace
}  // namespace cascade
