// The one interface between the search and its problem: a batch of gene
// vectors in, their objective vectors out, result i belonging to gene vector i.
// Threads, a cluster or a plain loop may stand behind it; since results are
// placed by position, the search is the same whichever does the work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "population.h"

namespace cascade {

// Gene vectors laid out one after the other, `gene_count` values each.
struct GeneBatch {
  std::span<const double> genes;
  int gene_count = 0;

  int size() const { return gene_count == 0 ? 0 : static_cast<int>(genes.size()) / gene_count; }
  std::span<const double> row(int i) const {
    return genes.subspan(static_cast<size_t>(i) * gene_count, gene_count);
  }
};

class BatchEvaluator {
 public:
  virtual ~BatchEvaluator() = default;

  // Makes the problem's data current before a batch (for the cascade: reads
  // the data set when that is due). Returns the one-line message of a failure.
  virtual std::optional<std::string> refresh() = 0;

  // Changes whenever the data that objectives depend on may have changed:
  // objectives computed under another version must be computed again. Never
  // NOT_EVALUATED once refresh() has succeeded.
  virtual std::uint64_t data_version() const = 0;

  // objectives[i] = the objectives of batch.row(i), for every i. On a failure
  // returns the message of the failing position that comes first; the
  // objectives are then not to be used.
  virtual std::optional<std::string> evaluate(GeneBatch batch,
                                              std::span<Objectives> objectives) = 0;
};

// Evaluation of one gene vector by one worker, with that worker's own scratch
// memory. Returns the one-line message of a failure.
using EvaluateOne =
    std::function<std::optional<std::string>(std::span<const double> genes, Objectives& out)>;

// The batch being run, as a worker that takes its positions itself sees it:
// positions are handed out one by one, in increasing order, to whichever
// worker asks. Callable from any worker's thread.
class BatchWork {
 public:
  virtual ~BatchWork() = default;
  // The next position to evaluate; nullopt when none is left or a position
  // has failed.
  virtual std::optional<int> take() = 0;
  virtual std::span<const double> genes(int position) const = 0;
  virtual void finish(int position, const Objectives& objectives) = 0;
  virtual void fail(int position, std::string message) = 0;
};

// A worker that takes positions until none is left, for instance to evaluate
// several at once.
using EvaluateMany = std::function<void(BatchWork& work)>;

// The worker that evaluates its positions one at a time with `evaluate`.
EvaluateMany one_at_a_time(EvaluateOne evaluate);

// Runs a batch on a fixed set of threads, one per worker function; the calling
// thread serves as worker 0, so one worker means no extra thread at all.
// Positions are handed out in increasing order to whichever worker is free.
class WorkerPool {
 public:
  explicit WorkerPool(std::vector<EvaluateOne> workers);
  explicit WorkerPool(std::vector<EvaluateMany> workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int worker_count() const { return static_cast<int>(workers_.size()); }

  // After a failure no new position is started; the message returned is that
  // of the lowest failing position.
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives);

 private:
  class Work;
  void start_threads();
  void stop_threads();
  void thread_loop(int worker);
  void work_on_batch(int worker);
  std::optional<int> take_position();
  void record_failure(int position, std::string message);

  std::vector<EvaluateMany> workers_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable batch_ready_;
  std::condition_variable batch_done_;
  std::uint64_t batch_number_ = 0;  // guarded by mutex_
  int busy_threads_ = 0;            // guarded by mutex_
  bool stopping_ = false;           // guarded by mutex_

  // The batch being run; written only while no thread works on it.
  GeneBatch batch_;
  std::span<Objectives> objectives_;
  int next_position_ = 0;     // guarded by mutex_
  int failed_position_ = -1;  // guarded by mutex_
  std::string failure_;       // guarded by mutex_
};

// Most threads that a program or the Python module evaluates on: --threads
// and Model(threads=...) take 1 to this.
constexpr int MAX_WORKER_THREADS = 1024;

// Number of workers to use by default: every core this process may run on
// (its CPU affinity), at most MAX_WORKER_THREADS.
int default_worker_count();

// A batch evaluator for problems without changing data, on a worker pool.
class PooledEvaluator final : public BatchEvaluator {
 public:
  explicit PooledEvaluator(std::vector<EvaluateOne> workers) : pool_(std::move(workers)) {}

  std::optional<std::string> refresh() override { return std::nullopt; }
  std::uint64_t data_version() const override { return 1; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives) override {
    return pool_.evaluate(batch, objectives);
  }

 private:
  WorkerPool pool_;
};

}  // namespace cascade
