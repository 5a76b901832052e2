// The search on a cluster: rank 0 runs the search, every other rank evaluates
// rules. Rank 0 hands the gene vectors of a batch out by position to whichever
// worker rank is free and stores each result at its position, so the search
// is the same as on threads, whatever the number of ranks.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "cascade_problem.h"
#include "mpi_session.h"

namespace cascade {

// Rank 0's side: the worker ranks as a batch evaluator.
class MpiEvaluator final : public BatchEvaluator {
 public:
  MpiEvaluator(int world_size, int gene_count);
  ~MpiEvaluator() override;
  MpiEvaluator(const MpiEvaluator&) = delete;
  MpiEvaluator& operator=(const MpiEvaluator&) = delete;

  // The first call waits until every worker has reported: ready, or the
  // message of why it cannot evaluate (the lowest such rank's message is
  // returned, now and on every later call).
  std::optional<std::string> refresh() override;
  // The workers read the data set once, so the version never changes.
  std::uint64_t data_version() const override { return ready_ ? 1 : NOT_EVALUATED; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> objectives) override;

  // Each gene vector costs its worker `evaluations` rule evaluations (a
  // robust search's records; 1 by default): a worker is kept as far ahead
  // as about two groups of rule evaluations, at least one gene vector, so
  // that it does not wait for rank 0 between cheap gene vectors, nor holds,
  // at the end of a batch, costly ones that an idle worker could take.
  void set_work_ahead(int evaluations);

  // After refresh(): the fingerprint of the data set that the workers read
  // (see data_fingerprint in search_checkpoint.h), or a message when they did
  // not all read the same.
  std::optional<std::string> data_fingerprint(std::uint32_t& fingerprint) const;

  // Hears every worker's report if not done yet, then tells every worker to
  // stop. Must be called (the destructor does it too) before MPI ends, on
  // every path, so that no worker is left waiting.
  void stop_workers();

 private:
  struct Worker;

  void collect_reports();
  void send_work(int worker, GeneBatch batch, int position);

  int gene_count_;
  int work_ahead_ = 2 * GROUP_SIZE;  // gene vectors a worker holds at most
  std::vector<Worker> workers_;
  bool reported_ = false;
  bool ready_ = false;
  bool stopped_ = false;
  std::optional<std::string> startup_failure_;
  std::vector<std::uint32_t> fingerprints_;  // per worker, from its report
  std::vector<double> reply_;
};

// A worker rank's whole life: reports to rank 0 that it is ready, or why it
// is not (`startup_failure`, or a data set that cannot be read), then
// evaluates the gene vectors that rank 0 sends, on one thread, until rank 0
// tells it to stop. Returns the exit status: 0, or 2 when it could not work.
int serve_as_worker(int rank, const std::optional<std::string>& startup_failure,
                    const CascadeProblemSettings& problem);

// The same with an evaluator of the caller's (a robust search's records):
// `prepare`, called unless there is a `startup_failure`, readies it and gives
// the fingerprint to report to rank 0, or the whole message of why it cannot,
// the rank named in it (worker_origin).
int serve_as_worker(int rank, const std::optional<std::string>& startup_failure,
                    const std::function<std::optional<std::string>(
                        BatchEvaluator*& evaluator, std::uint32_t& fingerprint)>& prepare);

}  // namespace cascade
