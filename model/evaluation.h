// Evaluation of one rule over the weighted market scenarios of the description.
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

struct ScenarioResult {
  double mean_annual_revenue = 0.0;
  double guarantee_rate = 0.0;  // percent of the period's days
  double spill_rate = 0.0;      // percent of released water
};

struct WeightedResults {
  double weighted_revenue = 0.0;
  double weighted_guarantee = 0.0;
  double weighted_spill = 0.0;
};

// All working arrays of one evaluation. One per thread; its daily arrays
// take the period's length on the first evaluation and keep it.
struct EvaluationWorkspace {
  RuleParameters params;
  RuleCurves curves;
  CascadeSeries series;
  ScenarioTotals totals;
  MarketSeries market;
  MarketTotals market_totals;
};

// Sizes the daily arrays for the data set's period and sets the first day's
// storages and levels.
void set_initial_state(const CascadeData& data, CascadeSeries& series);
// `years` and `days` of the period: the revenue is a mean per year, the
// guarantee a percentage of the days.
ScenarioResult scenario_result(const ScenarioTotals& totals, const MarketTotals& market_totals,
                               const CascadeData& data);
// weighted = x * w(k) + weighted, for each of the three results.
void add_weighted(WeightedResults& weighted, const ScenarioResult& result, double weight);
void reset_scenario_sums(ScenarioTotals& totals, MarketTotals& market_totals);
ObjectiveVector objectives_from(const WeightedResults& weighted);

// The three values as the result file shows them: 200 - objective 1 (the
// weighted revenue), 200 - objective 2 (the weighted guarantee rate) and
// objective 3 (the weighted spill rate).
inline std::array<double, 3> shown_values(const ObjectiveVector& objectives) {
  return {OBJECTIVE_BASE - objectives[0], OBJECTIVE_BASE - objectives[1], objectives[2]};
}

// The reference evaluation: decode, draw the curves, then simulate the cascade
// and the market once per scenario, exactly in the documented order.
ObjectiveVector evaluate_rule(const CascadeData& data, const DecisionVector& genes,
                              EvaluationWorkspace& ws);

}  // namespace cascade
