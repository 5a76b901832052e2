#include "cascade_problem.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace cascade {

static_assert(std::is_same_v<ObjectiveVector, Objectives>,
              "the search ranks exactly the objectives that the model returns");

namespace {

template <class T, size_t N>
bool same_bits(const std::array<T, N>& a, const std::array<T, N>& b) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(std::array<T, N>) == N * sizeof(T));
  return std::memcmp(a.data(), b.data(), sizeof(a)) == 0;
}

bool same_table(const CurveTable& a, const CurveTable& b) {
  return a.n == b.n && same_bits(a.x, b.x) && same_bits(a.y, b.y);
}

}  // namespace

bool same_data(const CascadeData& a, const CascadeData& b) {
  for (int r = 1; r <= 3; ++r) {
    if (!same_table(storage_level_table(a, r), storage_level_table(b, r)) ||
        !same_table(release_limit_table(a, r), release_limit_table(b, r)) ||
        !same_table(tailwater_table(a, r), tailwater_table(b, r)) ||
        !same_table(output_limit_table(a, r), output_limit_table(b, r))) {
      return false;
    }
  }
  if (!same_bits(a.inflow_1, b.inflow_1) || !same_bits(a.local_inflow_2, b.local_inflow_2) ||
      !same_bits(a.local_inflow_3, b.local_inflow_3) || !same_bits(a.sx, b.sx) ||
      !same_bits(a.gzb, b.gzb)) {
    return false;
  }
  return std::equal(a.cor_price.begin(), a.cor_price.end(), b.cor_price.begin(),
                    [](const DailySeries& x, const DailySeries& y) { return same_bits(x, y); });
}

struct CascadeProblem::Worker {
  std::unique_ptr<CascadeData> own_data;  // every_evaluation only
  std::unique_ptr<EvaluationWorkspace> workspace = std::make_unique<EvaluationWorkspace>();
  DecisionVector genes{};
};

CascadeProblem::CascadeProblem(const CascadeProblemSettings& settings) : settings_(settings) {
  if (settings_.reload != DataReload::every_evaluation) {
    shared_data_ = std::make_unique<CascadeData>();
  }
  if (settings_.reload == DataReload::every_batch) {
    staging_data_ = std::make_unique<CascadeData>();
  }
  std::vector<EvaluateOne> functions;
  for (int w = 0; w < std::max(1, settings_.worker_count); ++w) {
    auto worker = std::make_unique<Worker>();
    if (settings_.reload == DataReload::every_evaluation) {
      worker->own_data = std::make_unique<CascadeData>();
    }
    functions.push_back(
        [this, worker = worker.get()](std::span<const double> genes, Objectives& out) {
          return evaluate_one(*worker, genes, out);
        });
    workers_.push_back(std::move(worker));
  }
  pool_ = std::make_unique<WorkerPool>(std::move(functions));
}

CascadeProblem::~CascadeProblem() = default;

std::optional<std::string> CascadeProblem::refresh() {
  switch (settings_.reload) {
    case DataReload::every_evaluation:
      ++data_version_;
      return std::nullopt;
    case DataReload::once:
    case DataReload::every_batch:
      if (!shared_loaded_) {
        if (auto failure = load_data_set(settings_.data_dir, DataSetKind::search, *shared_data_)) {
          return failure;
        }
        shared_loaded_ = true;
        ++data_version_;
      } else if (settings_.reload == DataReload::every_batch) {
        if (auto failure = load_data_set(settings_.data_dir, DataSetKind::search, *staging_data_)) {
          return failure;
        }
        if (!same_data(*staging_data_, *shared_data_)) {
          std::swap(staging_data_, shared_data_);
          ++data_version_;
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> CascadeProblem::evaluate(GeneBatch batch,
                                                    std::span<Objectives> objectives) {
  return pool_->evaluate(batch, objectives);
}

std::optional<std::string> CascadeProblem::evaluate_one(Worker& worker,
                                                        std::span<const double> genes,
                                                        Objectives& out) const {
  if (genes.size() != worker.genes.size()) {
    return "a rule has " + std::to_string(genes.size()) + " genes, the cascade takes " +
           std::to_string(worker.genes.size());
  }
  std::copy(genes.begin(), genes.end(), worker.genes.begin());
  const CascadeData* data = shared_data_.get();
  if (settings_.reload == DataReload::every_evaluation) {
    if (auto failure = load_data_set(settings_.data_dir, DataSetKind::search, *worker.own_data)) {
      return failure;
    }
    data = worker.own_data.get();
  }
  out = settings_.evaluation(*data, worker.genes, *worker.workspace);
  return std::nullopt;
}

}  // namespace cascade
