// Evaluation of one rule over the six weighted market scenarios.
#pragma once

#include <array>

#include "cascade_data.h"
#include "daily_step.h"
#include "market.h"
#include "rule_curves.h"

namespace cascade {

// Three objectives, all minimised: 200 - weighted revenue, 200 - weighted
// guarantee rate, weighted spill rate.
using ObjectiveVector = std::array<double, 3>;

constexpr double OBJECTIVE_BASE = 200.0;
// Weights by scenario number 1..6; they add up to 0.9973 and the weighted sums
// are deliberately not divided by that total.
constexpr std::array<double, SCENARIO_COUNT + 1> SCENARIO_WEIGHT{0.0,    0.0214,  0.13585, 0.3414,
                                                                 0.3414, 0.13585, 0.0214};
constexpr double DEMAND_STEP = 0.45;
// Scenario 1's demand level, formed at run time as the model always has.
inline double first_demand_level() {
  return 6.3 - 2.5 * 0.45;
}

constexpr std::array<double, 4> INITIAL_STORAGE{0.0, 3815.2, 2602.763, 375.85};
constexpr std::array<double, 4> INITIAL_LEVEL{0.0, 391.8, 193.6, 79.0};

struct ScenarioResult {
  double mean_annual_revenue = 0.0;
  double guarantee_rate = 0.0;  // percent of DAYS
  double spill_rate = 0.0;      // percent of released water
};

struct WeightedResults {
  double weighted_revenue = 0.0;
  double weighted_guarantee = 0.0;
  double weighted_spill = 0.0;
};

// All working arrays of one evaluation. One per thread; heap-allocate it
// (it is about half a megabyte).
struct EvaluationWorkspace {
  RuleParameters params;
  RuleCurves curves;
  CascadeSeries series;
  ScenarioTotals totals;
  MarketSeries market;
  MarketTotals market_totals;
};

void set_initial_state(CascadeSeries& series);
ScenarioResult scenario_result(const ScenarioTotals& totals, const MarketTotals& market_totals);
// weighted = x * w(k) + weighted, for each of the three results.
void add_weighted(WeightedResults& weighted, const ScenarioResult& result, int scenario);
void reset_scenario_sums(ScenarioTotals& totals, MarketTotals& market_totals);
ObjectiveVector objectives_from(const WeightedResults& weighted);

// The three values as the result file shows them: 200 - objective 1 (the
// weighted revenue), 200 - objective 2 (the weighted guarantee rate) and
// objective 3 (the weighted spill rate).
inline std::array<double, 3> shown_values(const ObjectiveVector& objectives) {
  return {OBJECTIVE_BASE - objectives[0], OBJECTIVE_BASE - objectives[1], objectives[2]};
}

// The scenario weights added in scenario order: 0.9973, by which the weighted
// sums are not divided.
inline double scenario_weight_sum() {
  double sum = 0.0;
  for (int k = 1; k <= SCENARIO_COUNT; ++k) sum += SCENARIO_WEIGHT[k];
  return sum;
}

// The reference evaluation: decode, draw the curves, then simulate the cascade
// and the market once per scenario, exactly in the documented order.
ObjectiveVector evaluate_rule(const CascadeData& data, const DecisionVector& genes,
                              EvaluationWorkspace& ws);

}  // namespace cascade
