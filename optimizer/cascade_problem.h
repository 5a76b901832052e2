// The cascade as the search's problem: gene vectors of 48 rule genes,
// evaluated by the cascade model on the data set of one folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "cascade_data.h"
#include "evaluation.h"

namespace cascade {

// When the data set is read.
enum class DataReload {
  // Before every single evaluation, by the worker that runs it, into its own
  // copy: a data file changed during the search counts from the next
  // evaluation on, a removed one stops the search there. Nothing is known about
  // the data between evaluations, so every batch has a new data version.
  every_evaluation,
  // Before every batch, into the one copy that all workers share; the data
  // version changes only when the data read differ from those held.
  every_batch,
  // Once, before the first batch.
  once,
};

using RuleEvaluation = ObjectiveVector (*)(const CascadeData&, const DecisionVector&,
                                           EvaluationWorkspace&);

struct CascadeProblemSettings {
  std::filesystem::path data_dir = ".";
  DataReload reload = DataReload::every_evaluation;
  int worker_count = 1;
  RuleEvaluation evaluation = evaluate_rule;
};

class CascadeProblem final : public BatchEvaluator {
 public:
  explicit CascadeProblem(const CascadeProblemSettings& settings);
  ~CascadeProblem() override;

  std::optional<std::string> refresh() override;
  std::uint64_t data_version() const override { return data_version_; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives) override;

 private:
  struct Worker;

  std::optional<std::string> evaluate_one(Worker& worker, std::span<const double> genes,
                                          Objectives& out) const;

  CascadeProblemSettings settings_;
  std::unique_ptr<CascadeData> shared_data_;
  std::unique_ptr<CascadeData> staging_data_;  // every_batch: the data just read
  bool shared_loaded_ = false;
  std::uint64_t data_version_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<WorkerPool> pool_;
};

// True when both hold the same values, bit for bit.
bool same_data(const CascadeData& a, const CascadeData& b);

}  // namespace cascade
