/*
 * Checks how a rule's three objectives come about, from the small formulas up to whole
 * evaluations. The first tests put hand-made totals through the scenario formulas and the
 * weighting, and pin the built-in demand levels and weights. The EvaluateRule tests then run
 * evaluate_rule on fixture data, first to show that a workspace carries nothing from one rule to
 * the next, then against the same steps done by hand for one scenario.
 */
#include "evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "fixture_data.h"

namespace cascade {
namespace {

TEST(Objectives, WeightsAddUpToPointNineNineSevenThreeWithoutDivision) {
  WeightedResults w;
  const ScenarioResult every_scenario{10.0, 100.0, 0.0};
  const CascadeDescription& d = built_in_description();
  // All scenarios get the same result, so the weighted sums are that result times the weight sum:
  // 10 * 0.9973 = 9.973 and 100 * 0.9973 = 99.73.
  for (int k = 1; k <= d.scenario_count(); ++k)
    add_weighted(w, every_scenario, d.scenario_weight(k));
  const ObjectiveVector f = objectives_from(w);
  EXPECT_NEAR(f[0], 200 - 9.973, 1e-12);
  EXPECT_NEAR(f[1], 200 - 99.73, 1e-12);
  EXPECT_EQ(f[2], 0.0);
}

TEST(Objectives, ScenarioResultFormulas) {
  ScenarioTotals t;
  t.release_total = {0, 100, 200, 300};
  t.generation_flow_total = {0, 90, 200, 250};
  MarketTotals m{24.0, 4383};
  CascadeData data;
  data.days = 4383;
  const ScenarioResult r = scenario_result(t, m, data);
  // 4383 days are 12 years of 365.25 days, so 24.0 in total makes 2.0 a year.
  EXPECT_EQ(r.mean_annual_revenue, 2.0);
  EXPECT_EQ(r.guarantee_rate, 100.0);
  // 600 released less 540 used for generation leaves 60 spilled, about 10 percent.
  EXPECT_EQ(r.spill_rate, ((((100.0 + 200.0) + 300.0) - 90.0) - 200.0 - 250.0) / 600.0 * 100);
}

TEST(Objectives, DemandLevelsOfTheSixScenarios) {
  // Formed as the model always has: 6.3 - 2.5 * 0.45, then 0.45 more each.
  const std::vector<ScenarioDescription>& s = built_in_description().scenarios;
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s.front().demand_level, 5.175);
  // Five additions of 0.45 take 5.175 to 7.425 plus rounding; the exact comparison pins that last
  // digit too.
  EXPECT_EQ(s.back().demand_level, 7.425000000000001);
  EXPECT_EQ(scenario_weight_sum(built_in_description()), 0.9973);
}

class EvaluateRule : public ::testing::Test {
 protected:
  CascadeData data = testing::fixture_data();
  std::unique_ptr<EvaluationWorkspace> ws = std::make_unique<EvaluationWorkspace>();
};

TEST_F(EvaluateRule, RepeatedEvaluationIsIdentical) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  DecisionVector a, b;
  for (double& x : a) x = u(rng);
  for (double& x : b) x = u(rng);
  const ObjectiveVector first = evaluate_rule(data, a, *ws);
  evaluate_rule(data, b, *ws);  // a different rule in between leaves nothing behind
  EXPECT_EQ(evaluate_rule(data, a, *ws), first);
  auto other = std::make_unique<EvaluationWorkspace>();
  EXPECT_EQ(evaluate_rule(data, a, *other), first);
}

TEST_F(EvaluateRule, ObjectivesFollowFromOneScenarioRun) {
  // The reservoirs do not depend on the scenario: the guarantee and spill
  // objectives are 0.9973 times those of any single scenario.
  DecisionVector g;
  g.fill(0.5);
  const ObjectiveVector f = evaluate_rule(data, g, *ws);

  auto w2 = std::make_unique<EvaluationWorkspace>();
  w2->params = decode_rule(g, data.description);
  build_rule_curves(w2->params, data.description, w2->curves);
  set_initial_state(data, w2->series);
  w2->market.size_for(data.days);
  OperationContext ctx{data, w2->curves, w2->series, w2->totals};
  NoDayRecording none;
  // 6.075 is the third demand level, 5.175 + 2 * 0.45. Revenue varies with the level, so f[0] is
  // only held against its bound of 200.
  simulate_days(ctx, build_year_length(data.description.period), 6.075, w2->market,
                w2->market_totals, none);
  const ScenarioResult r = scenario_result(w2->totals, w2->market_totals, data);
  EXPECT_NEAR(f[1], 200 - 0.9973 * r.guarantee_rate, 1e-9);
  EXPECT_NEAR(f[2], 0.9973 * r.spill_rate, 1e-9);
  EXPECT_GT(r.guarantee_rate, 0.0);
  EXPECT_LT(f[0], 200.0);
}

}  // namespace
}  // namespace cascade
