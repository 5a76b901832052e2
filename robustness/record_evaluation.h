// Every candidate of a front evaluated on one inflow record after another:
// the record put into a working copy of the data set, its look-ups prepared,
// then the candidates shared out, a few rules side by side, on a fixed set of
// threads. One record is held at a time, so memory does not grow with the
// number of records.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "fast_evaluation.h"
#include "inflow_record.h"
#include "robustness_measures.h"
#include "rule_curves.h"

namespace cascade {

class GroupedRuleEvaluator;

class RecordEvaluator {
 public:
  // `data` (the historical data set) must outlive the evaluator; `positions`
  // name the candidates in messages; `threads` >= 1.
  RecordEvaluator(const CascadeData& data, std::span<const DecisionVector> candidates,
                  std::vector<int> positions, int threads);
  ~RecordEvaluator();
  RecordEvaluator(const RecordEvaluator&) = delete;
  RecordEvaluator& operator=(const RecordEvaluator&) = delete;

  int candidate_count() const { return static_cast<int>(candidates_.size()); }

  // out[c] = the values of candidate c on the data set's own record.
  std::optional<std::string> evaluate_historical(std::span<RecordValues> out);
  // out[c] = the values of candidate c on `record`. A message naming the
  // candidate (by `positions`) when the record drives the model out of range
  // for it; `source` names the record.
  std::optional<std::string> evaluate(const InflowRecord& record, std::span<RecordValues> out,
                                      const std::string& source);

 private:
  std::optional<std::string> evaluate_prepared(const PreparedDataSet& prepared,
                                               std::span<RecordValues> out,
                                               const std::string& source);

  const CascadeData& data_;
  CascadeData working_;  // the data set with the record's series
  std::vector<DecisionVector> candidates_;
  std::vector<int> positions_;
  std::vector<ObjectiveVector> objectives_;
  std::unique_ptr<GroupedRuleEvaluator> evaluator_;
};

}  // namespace cascade
