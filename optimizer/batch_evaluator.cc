#include "batch_evaluator.h"

#include <sched.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace cascade {

EvaluateMany one_at_a_time(EvaluateOne evaluate) {
  return [evaluate = std::move(evaluate)](BatchWork& work) {
    while (const std::optional<int> position = work.take()) {
      Objectives out{};
      if (std::optional<std::string> failure = evaluate(work.genes(*position), out)) {
        work.fail(*position, std::move(*failure));
      } else {
        work.finish(*position, out);
      }
    }
  };
}

// The pool's batch as its workers see it.
class WorkerPool::Work final : public BatchWork {
 public:
  explicit Work(WorkerPool& pool) : pool_(pool) {}
  std::optional<int> take() override { return pool_.take_position(); }
  std::span<const double> genes(int position) const override { return pool_.batch_.row(position); }
  void finish(int position, const Objectives& objectives) override {
    pool_.objectives_[position] = objectives;
  }
  void fail(int position, std::string message) override {
    pool_.record_failure(position, std::move(message));
  }

 private:
  WorkerPool& pool_;
};

WorkerPool::WorkerPool(std::vector<EvaluateOne> workers) {
  for (EvaluateOne& worker : workers) workers_.push_back(one_at_a_time(std::move(worker)));
  start_threads();
}

WorkerPool::WorkerPool(std::vector<EvaluateMany> workers) : workers_(std::move(workers)) {
  start_threads();
}

void WorkerPool::start_threads() {
  // The system may refuse a thread (or the memory for it): the pool is then
  // not made, so its destructor will not run; the threads already started
  // are stopped here before the refusal travels on.
  try {
    threads_.reserve(static_cast<std::size_t>(worker_count()));
    for (int w = 1; w < worker_count(); ++w) threads_.emplace_back([this, w] { thread_loop(w); });
  } catch (const std::system_error& refused) {
    const std::size_t started = threads_.size() + 1;  // the calling thread is worker 0
    stop_threads();
    throw std::system_error(refused.code(), "cannot start worker thread " +
                                                std::to_string(started + 1) + " of " +
                                                std::to_string(worker_count()));
  } catch (...) {
    stop_threads();
    throw;
  }
}

void WorkerPool::stop_threads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  batch_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

WorkerPool::~WorkerPool() {
  stop_threads();
}

std::optional<std::string> WorkerPool::evaluate(GeneBatch batch, std::span<Objectives> objectives) {
  {
    std::lock_guard lock(mutex_);
    batch_ = batch;
    objectives_ = objectives;
    next_position_ = 0;
    failed_position_ = -1;
    failure_.clear();
    // Threads that find no position left must report too; otherwise a late one could still be
    // reading batch_ when the next call replaces it.
    busy_threads_ = static_cast<int>(threads_.size());
    ++batch_number_;
  }
  batch_ready_.notify_all();
  work_on_batch(0);
  std::unique_lock lock(mutex_);
  batch_done_.wait(lock, [this] { return busy_threads_ == 0; });
  if (failed_position_ >= 0) return failure_;
  return std::nullopt;
}

void WorkerPool::thread_loop(int worker) {
  std::uint64_t last_batch = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Comparing batch numbers copes with spurious wake-ups and with a notification sent before
      // this thread was waiting.
      batch_ready_.wait(lock, [&] { return stopping_ || batch_number_ != last_batch; });
      if (stopping_) return;
      last_batch = batch_number_;
    }
    work_on_batch(worker);
    std::lock_guard lock(mutex_);
    if (--busy_threads_ == 0) batch_done_.notify_one();
  }
}

void WorkerPool::work_on_batch(int worker) {
  Work work(*this);
  workers_[worker](work);
}

std::optional<int> WorkerPool::take_position() {
  std::lock_guard lock(mutex_);
  if (failed_position_ >= 0 || next_position_ >= batch_.size()) return std::nullopt;
  return next_position_++;
}

void WorkerPool::record_failure(int position, std::string message) {
  std::lock_guard lock(mutex_);
  // Positions already started can fail after a later one: if 7 fails first and then 5, the message
  // of 5 replaces it. Lower positions were all handed out earlier, so timing does not decide which
  // message wins.
  if (failed_position_ < 0 || position < failed_position_) {
    failed_position_ = position;
    failure_ = std::move(message);
  }
}

int default_worker_count() {
  // The cores this process may run on (taskset, a batch system's CPU set),
  // not every core of the machine; the machine's count where the system does
  // not say.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) return std::min(n, MAX_WORKER_THREADS);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : std::min(static_cast<int>(n), MAX_WORKER_THREADS);
}

}  // namespace cascade
