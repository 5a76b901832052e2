/*
 * Evaluates rules on a worker pool, several side by side per worker. evaluate() publishes the data
 * set in prepared_; each worker then wraps it and its share of the batch in a feed, from which its
 * group draws rules and to which it returns objectives. Since prepared_ is shared by the workers,
 * batches must not overlap.
 */
#include "grouped_rule_evaluator.h"

#include <algorithm>

namespace cascade {

// Hands a worker's lanes the positions of the batch, all on one data set.
class GroupedRuleEvaluator::Feed final : public RuleFeed {
 public:
  Feed(const PreparedDataSet& prepared, BatchWork& work) : prepared_(prepared), work_(work) {}

  // The lane number is ignored because every lane works on the same data set.
  Take next(Rule& rule, int) override {
    const std::optional<int> position = work_.take();
    if (!position) return Take::none;
    const std::span<const double> genes = work_.genes(*position);
    std::copy(genes.begin(), genes.end(), rule.genes.begin());
    rule.prepared = &prepared_;
    // The tag brings the batch position back to done(), so lanes may finish in any order.
    rule.tag = *position;
    return Take::rule;
  }
  void done(int tag, const ObjectiveVector& objectives) override { work_.finish(tag, objectives); }

 private:
  const PreparedDataSet& prepared_;
  BatchWork& work_;
};

GroupedRuleEvaluator::GroupedRuleEvaluator(int worker_count) {
  std::vector<EvaluateMany> workers;
  for (int w = 0; w < std::max(1, worker_count); ++w) {
    groups_.push_back(std::make_unique<RuleGroup>(GROUP_SIZE));
    workers.push_back([this, group = groups_.back().get()](BatchWork& work) {
      // Built anew for each batch, because prepared_ is still null when the lambda is created.
      Feed feed(*prepared_, work);
      group->run(feed);
    });
  }
  pool_ = std::make_unique<WorkerPool>(std::move(workers));
}

GroupedRuleEvaluator::~GroupedRuleEvaluator() = default;

std::optional<std::string> GroupedRuleEvaluator::evaluate(const PreparedDataSet& prepared,
                                                          std::span<const DecisionVector> rules,
                                                          std::span<Objectives> out) {
  if (rules.empty()) return std::nullopt;
  prepared_ = &prepared;
  const GeneBatch batch{{rules.front().data(), rules.size() * GENE_COUNT}, GENE_COUNT};
  auto failure = pool_->evaluate(batch, out);
  prepared_ = nullptr;
  return failure;
}

}  // namespace cascade
