// The fast evaluation of a rule: the same objectives as evaluate_rule, to the
// last bit, in a fraction of the time.
#pragma once

#include <vector>

#include "cascade_data.h"
#include "clearing_scan.h"
#include "daily_step.h"
#include "evaluation.h"
#include "station_lookups.h"

namespace cascade {

// A loaded data set with its look-ups prepared and the calendar built; made
// once per load and shared, read-only, by evaluations on any number of
// threads. `data` must outlive it.
struct PreparedDataSet {
  explicit PreparedDataSet(const CascadeData& data);
  const CascadeData& data;
  FastLookups lookups;
  Calendar calendar;
  ScanConstants scan;
  std::vector<double> demand_level;  // of scenario k at [k - 1]
};

// The reservoirs do not depend on the market scenario, so they are operated
// once; the scenarios then settle the market on the stored outputs, day by
// day in the same order, each clearing scan answered by bisection.
ObjectiveVector evaluate_rule_fast(const PreparedDataSet& prepared, const DecisionVector& genes,
                                   EvaluationWorkspace& ws);

// What one rule gives in each market scenario, besides the weighted
// objectives. The reservoir operation is the same in every scenario, so the
// guarantee and spill rates are too; only the revenue differs.
struct RuleDetail {
  ObjectiveVector objectives{};
  std::vector<ScenarioResult> scenario;  // index 1..K; 0 unused
};

// The fast evaluation with the per-scenario results kept: `objectives` equals
// evaluate_rule_fast's to the last bit, and ws.curves holds the rule's curves.
RuleDetail evaluate_rule_fast_detail(const PreparedDataSet& prepared, const DecisionVector& genes,
                                     EvaluationWorkspace& ws);

// The market of every scenario and the objectives of a rule whose
// reservoirs have been operated: `series` holds the outputs of every day and
// `totals` the flow sums.
RuleDetail settle_scenarios(const PreparedDataSet& prepared, const CascadeSeries& series,
                            const ScenarioTotals& totals);

}  // namespace cascade
