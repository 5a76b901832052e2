// The fast evaluation of a rule: the same objectives as evaluate_rule, to the
// last bit, in a fraction of the time.
#pragma once

#include "cascade_data.h"
#include "daily_step.h"
#include "evaluation.h"
#include "station_lookups.h"

namespace cascade {

// A loaded data set with its look-ups prepared and the calendar built; made
// once per load and shared, read-only, by evaluations on any number of
// threads. `data` must outlive it.
struct PreparedDataSet {
  explicit PreparedDataSet(const CascadeData& data)
      : data(data), lookups(data), calendar(build_calendar(build_year_length())) {}
  const CascadeData& data;
  FastLookups lookups;
  Calendar calendar;
};

// The reservoirs do not depend on the market scenario, so they are operated
// once; the six scenarios then settle the market on the stored outputs, day by
// day in the same order, each clearing scan answered by bisection.
ObjectiveVector evaluate_rule_fast(const PreparedDataSet& prepared, const DecisionVector& genes,
                                   EvaluationWorkspace& ws);

}  // namespace cascade
