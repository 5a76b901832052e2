// Rules evaluated on a data set that the caller holds (a synthetic inflow
// record, a user's own series), as the search's problem evaluates them on its
// own: each worker runs GROUP_SIZE rules side by side, each rule with
// evaluate_rule_fast's objectives to the last bit.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "fast_evaluation.h"
#include "grouped_evaluation.h"

namespace cascade {

class GroupedRuleEvaluator {
 public:
  explicit GroupedRuleEvaluator(int worker_count);
  ~GroupedRuleEvaluator();
  GroupedRuleEvaluator(const GroupedRuleEvaluator&) = delete;
  GroupedRuleEvaluator& operator=(const GroupedRuleEvaluator&) = delete;

  // out[i] = the objectives of rules[i] on `prepared`; one batch at a time.
  std::optional<std::string> evaluate(const PreparedDataSet& prepared,
                                      std::span<const DecisionVector> rules,
                                      std::span<Objectives> out);

 private:
  class Feed;
  const PreparedDataSet* prepared_ = nullptr;  // of the batch being run
  std::vector<std::unique_ptr<RuleGroup>> groups_;
  std::unique_ptr<WorkerPool> pool_;  // last: its threads stop before the rest goes
};

}  // namespace cascade
