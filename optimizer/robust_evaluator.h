// The robust search's problem on threads: every gene vector of a batch is
// evaluated on every record of the search (and on the data set's own record
// when a measure needs it), on the fast path, and its robustness measures
// become its objectives (robust_objectives.h).
//
// A worker takes one candidate at a time, draws its rule curves once, and
// hands the candidate's records to its lanes, several side by side
// (RuleGroup); a lane that runs out of records of one candidate takes the
// records of the next, so a worker's lanes are busy until the batch runs out.
// The grain between threads is a candidate: at the end of a batch a thread
// waits at most for one candidate of another. What a worker holds does not
// grow with the batch: a few candidates' curves and values.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "robust_objectives.h"
#include "search_records.h"

namespace cascade {

// What a robust search ranks by: its measures and the thresholds of
// share_meeting.
struct RobustRanking {
  RobustMeasures measures{};
  std::vector<Requirement> requirements;
};

class RobustEvaluator final : public BatchEvaluator {
 public:
  // `records` must outlive the evaluator; `worker_count` >= 1.
  RobustEvaluator(const SearchRecords& records, RobustRanking ranking, int worker_count);
  ~RobustEvaluator() override;
  RobustEvaluator(const RobustEvaluator&) = delete;
  RobustEvaluator& operator=(const RobustEvaluator&) = delete;

  // The records are made before the evaluator: nothing to read, ever.
  std::optional<std::string> refresh() override { return std::nullopt; }
  std::uint64_t data_version() const override { return 1; }
  // A record that drives the model out of range for a rule fails the batch
  // with a message naming the record.
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives) override;

 private:
  struct Worker;
  class CandidateFeed;

  const SearchRecords& records_;
  RobustRanking ranking_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<WorkerPool> pool_;  // last: its threads stop before the workers go
};

}  // namespace cascade
