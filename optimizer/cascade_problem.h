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
#include "data_set_watch.h"
#include "evaluation.h"
#include "fast_evaluation.h"
#include "grouped_evaluation.h"
#include "loaded_data_set.h"

namespace cascade {

// When the data set is read.
enum class DataReload {
  // Before every single evaluation, by the worker that runs it, into its own
  // copy: the literal procedure. Nothing is known about the data between
  // evaluations, so every batch has a new data version.
  every_evaluation,
  // Each worker stamps the data files (size, times, inode, access rights)
  // before its first evaluation of every batch and before any evaluation
  // for which the kernel reports that a data file may have changed since its
  // previous one (DataSetChangeWatch); only when a stamp changed is the data
  // set read again. A file changed during a batch is read by the worker that
  // notices it, for its own evaluations; before the next batch the shared
  // copy is read again, and the data version changes when the values
  // differ. A removed or unreadable file stops the search at the next
  // evaluation.
  when_changed,
  // Once, before the first batch.
  once,
};

// Evaluates one rule on a prepared data set, with the caller's workspace.
using RuleEvaluation = ObjectiveVector (*)(const PreparedDataSet&, const DecisionVector&,
                                           EvaluationWorkspace&);

// The reference evaluation in that form.
ObjectiveVector evaluate_rule_literal(const PreparedDataSet& prepared, const DecisionVector& genes,
                                      EvaluationWorkspace& ws);

struct CascadeProblemSettings {
  std::filesystem::path data_dir = ".";
  DataReload reload = DataReload::when_changed;
  int worker_count = 1;
  RuleEvaluation evaluation = evaluate_rule_fast;
  // Rules that one worker evaluates side by side (1 to MAX_GROUP_SIZE), with
  // the same results as evaluate_rule_fast one at a time. Used when
  // `evaluation` is evaluate_rule_fast and the data set is shared (`reload`
  // is not every_evaluation); 1 evaluates one rule at a time.
  int group_size = GROUP_SIZE;
};

class CascadeProblem final : public BatchEvaluator {
 public:
  explicit CascadeProblem(const CascadeProblemSettings& settings);
  ~CascadeProblem() override;

  std::optional<std::string> refresh() override;
  // refresh() with the loader's failure, for a caller that acts on its kind.
  std::optional<Failure> refresh_data();
  // The failure of the latest refresh, kept until the next one.
  const std::optional<Failure>& refresh_failure() const { return refresh_failure_; }
  std::uint64_t data_version() const override { return data_version_; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives) override;

  // The data set that refresh() last read for all workers to share, until the
  // next refresh(); not loaded (no `prepared`) before the first refresh, nor
  // under every_evaluation, where each evaluation reads its own.
  const LoadedDataSet& data_set() const { return *shared_; }

 private:
  struct Worker;
  class GroupFeed;

  // The data set read anew when the reload setting asks for it.
  std::optional<Failure> read_if_due();
  bool evaluates_in_groups() const;
  void evaluate_group(Worker& worker, BatchWork& work) const;
  // when_changed: the copy that serves the worker's next evaluation, or
  // nullptr when the worker must read its own copy first.
  const PreparedDataSet* serving_copy(Worker& worker) const;
  std::optional<std::string> evaluate_one(Worker& worker, std::span<const double> genes,
                                          Objectives& out) const;
  // The data set the worker's next evaluation must use, read anew if needed;
  // when that read is not allowed (`may_read_own` false), `prepared` is set
  // to nullptr instead.
  std::optional<std::string> current_data(Worker& worker, const PreparedDataSet*& prepared,
                                          bool may_read_own = true) const;

  CascadeProblemSettings settings_;
  std::unique_ptr<LoadedDataSet> shared_;
  std::unique_ptr<LoadedDataSet> staging_;  // when_changed: the data just read
  bool shared_loaded_ = false;
  std::uint64_t data_version_ = 0;
  std::optional<Failure> refresh_failure_;
  std::uint64_t refresh_count_ = 0;  // the workers' choice of copy holds within one
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<WorkerPool> pool_;
};

// True when both hold the same values, bit for bit.
bool same_data(const CascadeData& a, const CascadeData& b);

}  // namespace cascade
