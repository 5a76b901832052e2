#include "batch_evaluator.h"

#include <utility>

namespace cascade {

WorkerPool::WorkerPool(std::vector<EvaluateOne> workers) : workers_(std::move(workers)) {
  for (int w = 1; w < worker_count(); ++w) threads_.emplace_back([this, w] { thread_loop(w); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  batch_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::optional<std::string> WorkerPool::evaluate(GeneBatch batch, std::span<Objectives> objectives) {
  {
    std::lock_guard lock(mutex_);
    batch_ = batch;
    objectives_ = objectives;
    next_position_ = 0;
    failed_position_ = -1;
    failure_.clear();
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
  for (;;) {
    int position;
    {
      std::lock_guard lock(mutex_);
      if (failed_position_ >= 0 || next_position_ >= batch_.size()) return;
      position = next_position_++;
    }
    std::optional<std::string> failure =
        workers_[worker](batch_.row(position), objectives_[position]);
    if (failure) record_failure(position, std::move(*failure));
  }
}

void WorkerPool::record_failure(int position, std::string message) {
  std::lock_guard lock(mutex_);
  if (failed_position_ < 0 || position < failed_position_) {
    failed_position_ = position;
    failure_ = std::move(message);
  }
}

int default_worker_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace cascade
