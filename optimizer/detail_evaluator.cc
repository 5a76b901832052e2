/*
 * Spreads a batch of rules over a worker pool and collects each rule's detail. evaluate() puts the
 * batch into members, and each worker's loop then takes positions, reads the rule there and fills
 * the same place of the output.
 */
#include "detail_evaluator.h"

#include <algorithm>

namespace cascade {

DetailEvaluator::DetailEvaluator(int worker_count) {
  std::vector<EvaluateMany> workers;
  for (int w = 0; w < std::max(1, worker_count); ++w) {
    // Held by pointer so that the raw address captured below stays valid while workspaces_ grows.
    workspaces_.push_back(std::make_unique<EvaluationWorkspace>());
    workers.push_back(
        [this, ws = workspaces_.back().get()](BatchWork& work) { work_on_batch(work, *ws); });
  }
  pool_ = std::make_unique<WorkerPool>(std::move(workers));
}

DetailEvaluator::~DetailEvaluator() = default;

void DetailEvaluator::evaluate(const LoadedDataSet& data_set, std::span<const DecisionVector> rules,
                               std::span<RuleDetail> out, const AfterDetail& after) {
  // An empty span has no front() to take the gene pointer from.
  if (rules.empty()) return;
  prepared_ = &*data_set.prepared;
  rules_ = rules;
  out_ = out;
  after_ = after ? &after : nullptr;
  objectives_.resize(rules.size());
  // The pool hands out the positions of the rules' genes; no worker fails.
  const GeneBatch batch{{rules.front().data(), rules.size() * GENE_COUNT}, GENE_COUNT};
  pool_->evaluate(batch, objectives_);
}

void DetailEvaluator::work_on_batch(BatchWork& work, EvaluationWorkspace& ws) const {
  while (const std::optional<int> position = work.take()) {
    const auto i = static_cast<std::size_t>(*position);
    out_[i] = evaluate_rule_fast_detail(*prepared_, rules_[i], ws);
    // Runs before the next take(), because this worker's next rule reuses ws.
    if (after_ != nullptr) (*after_)(i, ws);
    work.finish(*position, out_[i].objectives);
  }
}

}  // namespace cascade
