#include "record_evaluation.h"

#include <cmath>

#include "batch_evaluator.h"
#include "grouped_evaluation.h"

namespace cascade {

RecordValues record_values(const ObjectiveVector& objectives) {
  return shown_values(objectives);
}

// Hands a worker's lanes the candidates still to evaluate on the record.
class RecordEvaluator::GroupFeed final : public RuleFeed {
 public:
  GroupFeed(const RecordEvaluator& evaluator, BatchWork& work)
      : evaluator_(evaluator), work_(work) {}

  Take next(Rule& rule, int) override {
    const std::optional<int> position = work_.take();
    if (!position) return Take::none;
    const std::span<const double> genes = work_.genes(*position);
    std::copy(genes.begin(), genes.end(), rule.genes.begin());
    rule.prepared = evaluator_.prepared_;
    rule.tag = *position;
    return Take::rule;
  }
  void done(int tag, const ObjectiveVector& objectives) override { work_.finish(tag, objectives); }

 private:
  const RecordEvaluator& evaluator_;
  BatchWork& work_;
};

RecordEvaluator::RecordEvaluator(const CascadeData& data,
                                 std::span<const DecisionVector> candidates, int threads)
    : data_(data), working_(data), objectives_(candidates.size()) {
  for (const DecisionVector& genes : candidates)
    genes_.insert(genes_.end(), genes.begin(), genes.end());
  for (int c = 0; c < static_cast<int>(candidates.size()); ++c) positions_.push_back(c);
  std::vector<EvaluateMany> workers;
  for (int t = 0; t < std::max(1, threads); ++t) {
    workers.push_back([this, group = std::make_shared<RuleGroup>(GROUP_SIZE)](BatchWork& work) {
      GroupFeed feed(*this, work);
      group->run(feed);
    });
  }
  pool_ = std::make_unique<WorkerPool>(std::move(workers));
}

RecordEvaluator::~RecordEvaluator() = default;

std::optional<std::string> RecordEvaluator::evaluate_historical(std::span<RecordValues> out) {
  const PreparedDataSet prepared(data_);
  return evaluate_prepared(prepared, out, "the historical record");
}

std::optional<std::string> RecordEvaluator::evaluate(const InflowRecord& record,
                                                     std::span<RecordValues> out,
                                                     const std::string& source) {
  put_record(record, working_);
  const PreparedDataSet prepared(working_);
  return evaluate_prepared(prepared, out, source);
}

std::optional<std::string> RecordEvaluator::evaluate_prepared(const PreparedDataSet& prepared,
                                                              std::span<RecordValues> out,
                                                              const std::string& source) {
  prepared_ = &prepared;
  const GeneBatch batch{genes_, GENE_COUNT};
  const auto failure = pool_->evaluate(batch, objectives_);
  prepared_ = nullptr;
  if (failure) return source + ": " + *failure;
  for (std::size_t c = 0; c < objectives_.size(); ++c) {
    for (double v : objectives_[c]) {
      if (!std::isfinite(v))
        return source + " drives the model out of range for the candidate at position " +
               std::to_string(positions_[c]);
    }
    out[c] = record_values(objectives_[c]);
  }
  return std::nullopt;
}

}  // namespace cascade
