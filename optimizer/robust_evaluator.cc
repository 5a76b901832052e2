#include "robust_evaluator.h"

#include <algorithm>

#include "grouped_evaluation.h"
#include "rule_curves.h"

namespace cascade {

namespace {

// One candidate that a worker runs: its curves, drawn once, and its values on
// each record as the lanes finish them.
struct HeldCandidate {
  int position = -1;
  DecisionVector genes{};
  RuleCurves curves{};
  std::vector<RecordValues> values;  // on record r at [r]
  RecordValues historical{};
  int handed = 0;  // runs given to the lanes so far
  int left = 0;    // runs whose values are still to come; 0: the slot is free
  // The first run (by record) whose values are not all finite numbers.
  std::optional<int> out_of_range;
};

}  // namespace

struct RobustEvaluator::Worker {
  RuleGroup group{GROUP_SIZE};
  // Enough for every lane's candidate and the next; grown if ever short.
  std::vector<std::unique_ptr<HeldCandidate>> held;
};

// A worker's lanes as they see the batch: the records of one candidate after
// another, in record order, the candidates taken from the batch as the lanes
// need them.
class RobustEvaluator::CandidateFeed final : public RuleFeed {
 public:
  CandidateFeed(const RobustEvaluator& evaluator, Worker& worker, BatchWork& work)
      : records_(evaluator.records_),
        ranking_(evaluator.ranking_),
        worker_(worker),
        work_(work),
        runs_(records_.count() + (needs_historical(ranking_.measures) ? 1 : 0)) {}

  Take next(Rule& rule, int /*busy*/) override {
    if (current_ < 0 || held(current_).handed == runs_) {
      current_ = take_candidate();
      if (current_ < 0) return Take::none;
    }
    HeldCandidate& h = held(current_);
    const int run = h.handed++;
    rule.prepared = run < records_.count() ? &records_.record(run) : &records_.historical();
    rule.genes = h.genes;
    rule.curves = &h.curves;
    rule.tag = current_ * runs_ + run;
    return Take::rule;
  }

  void done(int tag, const ObjectiveVector& objectives) override {
    HeldCandidate& h = held(tag / runs_);
    const int run = tag % runs_;
    const RecordValues values = shown_values(objectives);
    if (!all_finite(values) && (!h.out_of_range || run < *h.out_of_range)) h.out_of_range = run;
    if (run < records_.count()) {
      h.values[run] = values;
    } else {
      h.historical = values;
    }
    if (--h.left == 0) finish(h);
  }

 private:
  HeldCandidate& held(int slot) { return *worker_.held[slot]; }

  // The slot of the batch's next candidate, its curves drawn; -1 when the
  // batch has none left.
  int take_candidate() {
    const std::optional<int> position = work_.take();
    if (!position) return -1;
    const int slot = free_slot();
    HeldCandidate& h = held(slot);
    h.position = *position;
    const std::span<const double> genes = work_.genes(*position);
    std::copy_n(genes.begin(), std::min<std::size_t>(genes.size(), GENE_COUNT), h.genes.begin());
    const CascadeDescription& description = records_.historical().data.description;
    build_rule_curves(decode_rule(h.genes, description), description, h.curves);
    h.handed = 0;
    h.left = runs_;
    h.out_of_range.reset();
    return slot;
  }

  int free_slot() {
    for (std::size_t s = 0; s < worker_.held.size(); ++s)
      if (worker_.held[s]->left == 0) return static_cast<int>(s);
    auto slot = std::make_unique<HeldCandidate>();
    slot->values.resize(static_cast<std::size_t>(records_.count()));
    worker_.held.push_back(std::move(slot));
    return static_cast<int>(worker_.held.size()) - 1;
  }

  void finish(HeldCandidate& h) {
    if (h.out_of_range) {
      work_.fail(h.position, out_of_range_message(*h.out_of_range));
      return;
    }
    work_.finish(h.position, robust_objectives(ranking_.measures, ranking_.requirements,
                                               h.historical, h.values));
  }

  std::string out_of_range_message(int run) const {
    if (run == records_.count())
      return "The data set's own record drives the model out of range for a rule; run rulecheck "
             "on the data set";
    return "Record " + std::to_string(run + 1) +
           " of the search drives the model out of range for a rule: run rulecheck on the data "
           "set, or ask less of the records (--inflow-scale, --spread)";
  }

  const SearchRecords& records_;
  const RobustRanking& ranking_;
  Worker& worker_;
  BatchWork& work_;
  int runs_;
  int current_ = -1;
};

RobustEvaluator::RobustEvaluator(const SearchRecords& records, RobustRanking ranking,
                                 int worker_count)
    : records_(records), ranking_(std::move(ranking)) {
  const int workers = std::max(1, worker_count);
  std::vector<EvaluateMany> work;
  for (int w = 0; w < workers; ++w) {
    workers_.push_back(std::make_unique<Worker>());
    Worker* worker = workers_.back().get();
    work.push_back([this, worker](BatchWork& batch) {
      CandidateFeed feed(*this, *worker, batch);
      worker->group.run(feed);
    });
  }
  pool_ = std::make_unique<WorkerPool>(std::move(work));
}

RobustEvaluator::~RobustEvaluator() = default;

std::optional<std::string> RobustEvaluator::evaluate(GeneBatch batch,
                                                     std::span<Objectives> objectives) {
  return pool_->evaluate(batch, objectives);
}

}  // namespace cascade
