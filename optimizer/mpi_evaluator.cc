#include "mpi_evaluator.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "rulesearch_run.h"
#include "search_checkpoint.h"

namespace cascade {

namespace {

constexpr int SEARCH_RANK = 0;

// Message tags. Work carries [position, genes...] as doubles, a result
// [position, f1, f2, f3]; READY the fingerprint of the worker's data set;
// other reports and failures carry text.
enum Tag : int {
  READY = 1,
  NOT_READY = 2,
  WORK = 3,
  RESULT = 4,
  EVALUATION_FAILED = 5,
  STOP = 6,
};

// Gene vectors handed to a worker ahead of its results: while it evaluates
// one group of rules, the next group is already waiting, so it never waits
// for rank 0.
constexpr int WORK_AHEAD = 2 * GROUP_SIZE;

void send_text(const std::string& text, int tag) {
  send_text_to(SEARCH_RANK, text, tag);
}

// The probed status gives the length, so an item needs no size field.
void receive_work(const MPI_Status& status, std::vector<double>& work) {
  int count = 0;
  MPI_Get_count(&status, MPI_DOUBLE, &count);
  work.resize(static_cast<size_t>(count));
  MPI_Recv(work.data(), count, MPI_DOUBLE, SEARCH_RANK, WORK, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

void send_result(double position, const Objectives& objectives) {
  std::array<double, 1 + OBJECTIVE_COUNT> result{};
  result[0] = position;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) result[1 + k] = objectives[k];
  MPI_Send(result.data(), static_cast<int>(result.size()), MPI_DOUBLE, SEARCH_RANK, RESULT,
           MPI_COMM_WORLD);
}

// Evaluates the work items rank 0 sends until it says stop. The items that
// have arrived by then, up to `group_size`, are evaluated together, and
// answered in the order they came.
void evaluate_until_stopped(BatchEvaluator& problem, int group_size) {
  std::vector<std::vector<double>> items(static_cast<size_t>(std::max(1, group_size)));
  std::vector<double> genes;
  std::vector<Objectives> objectives;
  for (;;) {
    MPI_Status status = wait_for_message(SEARCH_RANK, MPI_ANY_TAG);
    if (status.MPI_TAG == STOP) {
      receive_empty(status);
      return;
    }
    int count = 0;
    for (int arrived = 1; arrived && count < static_cast<int>(items.size());) {
      receive_work(status, items[count++]);
      MPI_Iprobe(SEARCH_RANK, WORK, MPI_COMM_WORLD, &arrived, &status);
    }
    // Every item of a search has the same length.
    const int gene_count = static_cast<int>(items[0].size()) - 1;
    genes.clear();
    bool same_length = true;
    for (int i = 0; i < count; ++i) {
      same_length = same_length && static_cast<int>(items[i].size()) - 1 == gene_count;
      genes.insert(genes.end(), items[i].begin() + 1, items[i].end());
    }
    objectives.resize(static_cast<size_t>(count));
    if (same_length && !problem.evaluate({genes, gene_count}, objectives)) {
      for (int i = 0; i < count; ++i) send_result(items[i][0], objectives[i]);
      continue;
    }
    // A failure: each item on its own, so that each gets its own answer.
    for (int i = 0; i < count; ++i) {
      Objectives one{};
      const std::vector<double>& item = items[i];
      const GeneBatch batch{std::span<const double>(item).subspan(1),
                            static_cast<int>(item.size()) - 1};
      if (auto failure = problem.evaluate(batch, {&one, 1})) {
        send_text(*failure, EVALUATION_FAILED);
      } else {
        send_result(item[0], one);
      }
    }
  }
}

void wait_for_stop() {
  receive_empty(wait_for_message(SEARCH_RANK, STOP));
}

}  // namespace

// What rank 0 knows of one worker: the positions handed to it, oldest first
// (it answers them in that order), and the buffers of the sends under way.
struct MpiEvaluator::Worker {
  // A ring: the open items are the `pending` slots from `first` on. If there were 8 slots, first 6
  // and pending 3 would mean slots 6, 7 and 0.
  std::array<int, WORK_AHEAD> positions{};
  int first = 0;
  int pending = 0;
  std::array<std::vector<double>, WORK_AHEAD> buffers;
  // MPI_Wait returns at once on a null request, so a slot never used needs no special case.
  std::array<MPI_Request, WORK_AHEAD> sends = no_requests();
  bool reported = false;

  static std::array<MPI_Request, WORK_AHEAD> no_requests() {
    std::array<MPI_Request, WORK_AHEAD> requests;
    requests.fill(MPI_REQUEST_NULL);
    return requests;
  }

  // Needs `pending` above zero. It frees the slot for booking only; the slot's send request may
  // still be open, which send_work settles.
  int take_oldest() {
    const int position = positions[first];
    first = (first + 1) % WORK_AHEAD;
    --pending;
    return position;
  }
};

// `world_size` counts rank 0 and must be at least 1. workers_[w] is rank w + 1, so four processes
// give workers 0 to 2 for ranks 1 to 3.
MpiEvaluator::MpiEvaluator(int world_size, int gene_count)
    : gene_count_(gene_count), workers_(static_cast<size_t>(world_size - 1)) {
  for (Worker& worker : workers_) {
    for (std::vector<double>& buffer : worker.buffers) buffer.resize(1 + gene_count_);
  }
  reply_.resize(1 + OBJECTIVE_COUNT);
  fingerprints_.resize(workers_.size());
}

void MpiEvaluator::set_work_ahead(int evaluations) {
  work_ahead_ =
      std::clamp((2 * GROUP_SIZE + evaluations - 1) / std::max(1, evaluations), 1, WORK_AHEAD);
}

std::optional<std::string> MpiEvaluator::data_fingerprint(std::uint32_t& fingerprint) const {
  // Comparing each worker with the first is enough to show that all are equal; index w stands for
  // rank w + 1.
  for (size_t w = 1; w < fingerprints_.size(); ++w) {
    if (fingerprints_[w] != fingerprints_[0]) {
      return "the worker ranks 1 and " + std::to_string(w + 1) +
             " read different data sets; a checkpoint needs one data set for all";
    }
  }
  fingerprint = fingerprints_.empty() ? 0 : fingerprints_[0];
  return std::nullopt;
}

MpiEvaluator::~MpiEvaluator() {
  stop_workers();
}

std::optional<std::string> MpiEvaluator::refresh() {
  if (!reported_) {
    collect_reports();
    ready_ = !startup_failure_;
  }
  return startup_failure_;
}

void MpiEvaluator::collect_reports() {
  int failed_rank = 0;
  int unheard = 0;
  for (const Worker& worker : workers_) unheard += worker.reported ? 0 : 1;
  // The count goes on after a failure, so that every worker's report is received before it is told
  // to stop.
  for (; unheard > 0; --unheard) {
    const MPI_Status status = wait_for_message(MPI_ANY_SOURCE, MPI_ANY_TAG);
    Worker& reporter = workers_[status.MPI_SOURCE - 1];
    reporter.reported = true;
    if (status.MPI_TAG == READY) {
      MPI_Recv(&fingerprints_[status.MPI_SOURCE - 1], 1, MPI_UINT32_T, status.MPI_SOURCE, READY,
               MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      continue;
    }
    std::string message = receive_text(status);
    // Reports arrive in any order. If rank 3 fails first and rank 2 after it, rank 2's message
    // replaces the first; a later one from rank 5 changes nothing.
    if (!startup_failure_ || status.MPI_SOURCE < failed_rank) {
      startup_failure_ = std::move(message);
      failed_rank = status.MPI_SOURCE;
    }
  }
  reported_ = true;
}

// The worker must have fewer than WORK_AHEAD items open, or the slot would overwrite one still
// awaiting its answer.
void MpiEvaluator::send_work(int w, GeneBatch batch, int position) {
  Worker& worker = workers_[w];
  const int slot = (worker.first + worker.pending) % WORK_AHEAD;
  // MPI may read the buffer until the request completes, so it is not rewritten earlier. The
  // slot's last item has been answered, so this wait is short.
  MPI_Wait(&worker.sends[slot], MPI_STATUS_IGNORE);
  std::vector<double>& buffer = worker.buffers[slot];
  buffer[0] = position;
  const std::span<const double> genes = batch.row(position);
  std::copy(genes.begin(), genes.end(), buffer.begin() + 1);
  MPI_Isend(buffer.data(), 1 + gene_count_, MPI_DOUBLE, w + 1, WORK, MPI_COMM_WORLD,
            &worker.sends[slot]);
  worker.positions[slot] = position;
  ++worker.pending;
}

std::optional<std::string> MpiEvaluator::evaluate(GeneBatch batch,
                                                  std::span<Objectives> objectives) {
  const int size = batch.size();
  int next = 0;
  int outstanding = 0;
  for (int round = 0; round < work_ahead_; ++round) {
    for (int w = 0; w < static_cast<int>(workers_.size()) && next < size; ++w) {
      send_work(w, batch, next++);
      ++outstanding;
    }
  }
  int failed_position = -1;
  std::string failure;
  while (outstanding > 0) {
    const MPI_Status status = wait_for_message(MPI_ANY_SOURCE, MPI_ANY_TAG);
    const int w = status.MPI_SOURCE - 1;
    const int position = workers_[w].take_oldest();
    --outstanding;
    if (status.MPI_TAG == RESULT) {
      MPI_Recv(reply_.data(), static_cast<int>(reply_.size()), MPI_DOUBLE, status.MPI_SOURCE,
               RESULT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      for (int k = 0; k < OBJECTIVE_COUNT; ++k) objectives[position][k] = reply_[1 + k];
    } else {
      std::string message = receive_text(status);
      if (failed_position < 0 || position < failed_position) {
        failed_position = position;
        failure = std::move(message);
      }
    }
    // After a failure no new position is started, as on threads.
    if (failed_position < 0 && next < size) {
      send_work(w, batch, next++);
      ++outstanding;
    }
  }
  if (failed_position >= 0) return failure;
  return std::nullopt;
}

void MpiEvaluator::stop_workers() {
  if (stopped_) return;
  stopped_ = true;
  // A worker may still be blocked sending its report, and would then never get to the stop
  // message.
  if (!reported_) collect_reports();
  for (int w = 0; w < static_cast<int>(workers_.size()); ++w) {
    for (MPI_Request& send : workers_[w].sends) MPI_Wait(&send, MPI_STATUS_IGNORE);
    MPI_Send(nullptr, 0, MPI_CHAR, w + 1, STOP, MPI_COMM_WORLD);
  }
}

int serve_as_worker(int rank, const std::optional<std::string>& startup_failure,
                    const std::function<std::optional<std::string>(
                        BatchEvaluator*& evaluator, std::uint32_t& fingerprint)>& prepare) {
  std::optional<std::string> failure;
  if (startup_failure) {
    failure = "rank " + std::to_string(rank) + " on " + host_name() + ": " + *startup_failure;
  }
  BatchEvaluator* evaluator = nullptr;
  std::uint32_t fingerprint = 0;
  if (!failure) failure = prepare(evaluator, fingerprint);
  if (failure) {
    send_text(*failure, NOT_READY);
    wait_for_stop();
    return EXIT_FAILED;
  }
  MPI_Send(&fingerprint, 1, MPI_UINT32_T, SEARCH_RANK, READY, MPI_COMM_WORLD);
  evaluate_until_stopped(*evaluator, GROUP_SIZE);
  return 0;
}

int serve_as_worker(int rank, const std::optional<std::string>& startup_failure,
                    const CascadeProblemSettings& problem_settings) {
  if (startup_failure) {
    send_text("rank " + std::to_string(rank) + " on " + host_name() + ": " + *startup_failure,
              NOT_READY);
    wait_for_stop();
    return EXIT_FAILED;
  }
  CascadeProblemSettings settings = problem_settings;
  settings.reload = DataReload::once;
  settings.worker_count = 1;
  CascadeProblem problem(settings);
  // Loading before READY is sent makes an unreadable data set a start-up failure instead of a
  // failure of the first item.
  if (auto failure = problem.refresh()) {
    send_text(worker_origin(rank, settings.data_dir) + *failure, NOT_READY);
    wait_for_stop();
    return EXIT_FAILED;
  }
  std::uint32_t fingerprint = 0;
  if (auto failure = data_fingerprint(settings.data_dir, fingerprint)) {
    send_text(worker_origin(rank, settings.data_dir) + *failure, NOT_READY);
    wait_for_stop();
    return EXIT_FAILED;
  }
  MPI_Send(&fingerprint, 1, MPI_UINT32_T, SEARCH_RANK, READY, MPI_COMM_WORLD);
  evaluate_until_stopped(problem, settings.group_size);
  return 0;
}

}  // namespace cascade
