// The per-scenario results of many rules at once, on the search's worker
// pool: ruleeval --detail, rulereport's candidates and the Python module's
// evaluate_detail all evaluate their rules here.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "batch_evaluator.h"
#include "evaluation.h"
#include "fast_evaluation.h"
#include "loaded_data_set.h"

namespace cascade {

// Called on the worker's thread right after the rule at `position` has been
// evaluated, with that worker's workspace: ws.curves holds the rule's curves.
using AfterDetail = std::function<void(std::size_t position, const EvaluationWorkspace& ws)>;

// Evaluates batches of rules with their results in every market scenario on a
// fixed set of workers, each with its own workspace. Every rule's result
// depends on that rule and the data set alone, so the results are the same
// for any number of workers. Runs one batch at a time.
class DetailEvaluator {
 public:
  explicit DetailEvaluator(int worker_count);
  ~DetailEvaluator();
  DetailEvaluator(const DetailEvaluator&) = delete;
  DetailEvaluator& operator=(const DetailEvaluator&) = delete;

  int worker_count() const { return pool_->worker_count(); }

  // out[i] = evaluate_rule_fast_detail of rules[i] on `data_set`, which must
  // have been loaded, for every i; `after`, when given, is called for every i
  // as well. `out` has as many places as `rules`.
  void evaluate(const LoadedDataSet& data_set, std::span<const DecisionVector> rules,
                std::span<RuleDetail> out, const AfterDetail& after = nullptr);

 private:
  void work_on_batch(BatchWork& work, EvaluationWorkspace& ws) const;

  std::vector<std::unique_ptr<EvaluationWorkspace>> workspaces_;
  // The batch being run; written only while no worker works on it.
  const PreparedDataSet* prepared_ = nullptr;
  std::span<const DecisionVector> rules_;
  std::span<RuleDetail> out_;
  const AfterDetail* after_ = nullptr;
  std::vector<Objectives> objectives_;  // the pool's copy of out_[i].objectives
  std::unique_ptr<WorkerPool> pool_;    // last: its threads stop before the rest goes
};

}  // namespace cascade
