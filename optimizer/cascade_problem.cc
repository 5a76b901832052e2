/*
 * Evaluates rules against a data set on disk and decides, by the reload setting, which copy of the
 * data each evaluation uses. refresh() comes before a batch and keeps the shared copy current;
 * evaluate() then runs the pool, where each worker has its own scratch memory and, if the files
 * change during the batch, its own copy. Workers only read the shared copy and take no lock for
 * it, so refresh() must not run while a batch does.
 */
#include "cascade_problem.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace cascade {

static_assert(std::is_same_v<ObjectiveVector, Objectives>,
              "the search ranks exactly the objectives that the model returns");

namespace {

// Compares bytes, not values: 0.0 and -0.0 differ, while a NaN equals one with the same bits. The
// assertion rules out padding between elements.
template <class T, size_t N>
bool same_bits(const std::array<T, N>& a, const std::array<T, N>& b) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(std::array<T, N>) == N * sizeof(T));
  return std::memcmp(a.data(), b.data(), sizeof(a)) == 0;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool same_table(const CurveTable& a, const CurveTable& b) {
  return a.n == b.n && same_bits(a.x, b.x) && same_bits(a.y, b.y);
}

}  // namespace

bool same_data(const CascadeData& a, const CascadeData& b) {
  // The description's bytes (or the built-in numbers) decide the rest.
  if (a.description.source != b.description.source ||
      a.description.checksum != b.description.checksum) {
    return false;
  }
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
  // The form of std::equal with both ends also returns false when the lengths differ.
  return std::equal(a.cor_price.begin(), a.cor_price.end(), b.cor_price.begin(), b.cor_price.end(),
                    [](const DailySeries& x, const DailySeries& y) { return same_bits(x, y); });
}

ObjectiveVector evaluate_rule_literal(const PreparedDataSet& prepared, const DecisionVector& genes,
                                      EvaluationWorkspace& ws) {
  return evaluate_rule(prepared.data, genes, ws);
}

namespace {

std::optional<std::string> wrong_gene_count(size_t count) {
  if (count == static_cast<size_t>(GENE_COUNT)) return std::nullopt;
  return "a rule has " + std::to_string(count) + " genes, the cascade takes " +
         std::to_string(GENE_COUNT);
}

}  // namespace

// Used by a single pool worker, so nothing in it needs a lock.
struct CascadeProblem::Worker {
  explicit Worker(const CascadeProblemSettings& settings) {
    if (settings.reload == DataReload::when_changed) {
      watch = std::make_unique<DataSetChangeWatch>(settings.data_dir, DataSetKind::search);
    }
  }

  LoadedDataSet own;  // read by this worker for its own evaluations
  // when_changed: notices changes to the files, so that the copy chosen for
  // the previous evaluation serves again without stamping the files.
  std::unique_ptr<DataSetChangeWatch> watch;
  // Points into the shared copy or into `own`. It may be reused only while serving_refresh equals
  // refresh_count_, because a refresh can swap the shared copy away and later read over it.
  const PreparedDataSet* serving = nullptr;
  std::uint64_t serving_refresh = 0;
  std::unique_ptr<EvaluationWorkspace> workspace = std::make_unique<EvaluationWorkspace>();
  DecisionVector genes{};
  std::unique_ptr<RuleGroup> group;  // when rules are evaluated in groups
};

// Hands a worker's lanes the positions of the batch with the data set that
// each must use.
class CascadeProblem::GroupFeed final : public RuleFeed {
 public:
  GroupFeed(const CascadeProblem& problem, Worker& worker, BatchWork& work)
      : problem_(problem), worker_(worker), work_(work) {}

  Take next(Rule& rule, int busy) override {
    for (;;) {
      // A position held back by an earlier Take::wait is offered again here; taking another would
      // lose it.
      if (!position_) position_ = work_.take();
      if (!position_) return Take::none;
      const int position = *position_;
      const std::span<const double> genes = work_.genes(position);
      if (auto failure = wrong_gene_count(genes.size())) {
        fail(position, std::move(*failure));
        // The pool hands out nothing more after a failure, so the next round ends in Take::none.
        continue;
      }
      // Rules in flight may use the worker's own copy: it is read anew only
      // when they are done.
      const PreparedDataSet* prepared = nullptr;
      if (auto failure = problem_.current_data(worker_, prepared, busy == 0)) {
        fail(position, std::move(*failure));
        continue;
      }
      if (prepared == nullptr) return Take::wait;
      std::copy(genes.begin(), genes.end(), rule.genes.begin());
      rule.prepared = prepared;
      rule.tag = position;
      position_.reset();
      return Take::rule;
    }
  }

  void done(int tag, const ObjectiveVector& objectives) override { work_.finish(tag, objectives); }

 private:
  void fail(int position, std::string message) {
    work_.fail(position, std::move(message));
    position_.reset();
  }

  const CascadeProblem& problem_;
  Worker& worker_;
  BatchWork& work_;
  std::optional<int> position_;  // taken, not yet handed to a lane
};

CascadeProblem::CascadeProblem(const CascadeProblemSettings& settings) : settings_(settings) {
  shared_ = std::make_unique<LoadedDataSet>();
  staging_ = std::make_unique<LoadedDataSet>();
  std::vector<EvaluateMany> functions;
  // At least one worker is needed, since the pool's calling thread always runs worker 0.
  for (int w = 0; w < std::max(1, settings_.worker_count); ++w) {
    auto worker = std::make_unique<Worker>(settings_);
    if (evaluates_in_groups()) {
      worker->group = std::make_unique<RuleGroup>(settings_.group_size);
      // The raw pointer stays valid when workers_ grows, because each Worker lives on the heap and
      // only its owner moves.
      functions.push_back(
          [this, worker = worker.get()](BatchWork& work) { evaluate_group(*worker, work); });
    } else {
      functions.push_back(one_at_a_time(
          [this, worker = worker.get()](std::span<const double> genes, Objectives& out) {
            return evaluate_one(*worker, genes, out);
          }));
    }
    workers_.push_back(std::move(worker));
  }
  pool_ = std::make_unique<WorkerPool>(std::move(functions));
}

// Reading anew for every evaluation rules groups out: a worker has one copy of its own, which
// cannot be replaced while other rules in flight use it, so its lanes would run one at a time
// anyway.
bool CascadeProblem::evaluates_in_groups() const {
  return settings_.evaluation == evaluate_rule_fast &&
         settings_.reload != DataReload::every_evaluation && settings_.group_size > 1;
}

void CascadeProblem::evaluate_group(Worker& worker, BatchWork& work) const {
  GroupFeed feed(*this, worker, work);
  worker.group->run(feed);
}

// Returns a copy whose stamps match the files as they are now, the shared one by preference, or
// null when neither matches and the caller has to read.
const PreparedDataSet* CascadeProblem::serving_copy(Worker& worker) const {
  // The watch is asked before the files are stamped: a change after this
  // look is reported by the next one.
  if (!worker.watch->changed_since_last_look() && worker.serving != nullptr &&
      worker.serving_refresh == refresh_count_) {
    return worker.serving;
  }
  // The shared copy serves while its files stay as they were when read; a
  // worker that has already read its own copy keeps it while that holds.
  const DataSetStamps now = stamp_data_set(settings_.data_dir, DataSetKind::search);
  worker.serving = nullptr;
  if (unchanged(shared_->stamps, now)) {
    worker.serving = &*shared_->prepared;
  } else if (worker.own.prepared && unchanged(worker.own.stamps, now)) {
    worker.serving = &*worker.own.prepared;
  }
  // Recorded even when nothing serves, because current_data() may then set `serving` to a newly
  // read copy that belongs to this same refresh.
  worker.serving_refresh = refresh_count_;
  return worker.serving;
}

CascadeProblem::~CascadeProblem() = default;

std::optional<std::string> CascadeProblem::refresh() {
  if (auto failure = refresh_data()) return std::move(failure->message);
  return std::nullopt;
}

std::optional<Failure> CascadeProblem::refresh_data() {
  refresh_failure_ = read_if_due();
  return refresh_failure_;
}

std::optional<Failure> CascadeProblem::read_if_due() {
  // Counted before any early return, so that after each refresh the workers choose their copy
  // again.
  ++refresh_count_;
  switch (settings_.reload) {
    case DataReload::every_evaluation:
      // Each evaluation reads for itself here, so objectives from before this refresh always count
      // as outdated.
      ++data_version_;
      return std::nullopt;
    case DataReload::once:
      if (shared_loaded_) return std::nullopt;
      break;
    case DataReload::when_changed:
      if (shared_loaded_ &&
          unchanged(shared_->stamps, stamp_data_set(settings_.data_dir, DataSetKind::search))) {
        return std::nullopt;
      }
      break;
  }
  // Reading into the staging copy leaves the shared one intact if the load fails.
  if (auto failure = staging_->load(settings_.data_dir)) return failure;
  // Files rewritten with equal content only pass on their new stamps; the version stays, and
  // objectives already computed remain valid.
  if (shared_loaded_ && same_data(*staging_->data, *shared_->data)) {
    shared_->stamps = staging_->stamps;  // touched, not changed
  } else {
    // Swapping the pointers avoids copying the data, and the former shared copy becomes the buffer
    // for the next read.
    std::swap(staging_, shared_);
    ++data_version_;
  }
  shared_loaded_ = true;
  return std::nullopt;
}

std::optional<std::string> CascadeProblem::evaluate(GeneBatch batch,
                                                    std::span<Objectives> objectives) {
  return pool_->evaluate(batch, objectives);
}

// There are three outcomes: a message on failure, a copy in `prepared`, or neither, which tells
// the caller to wait until its running rules are done and ask again.
std::optional<std::string> CascadeProblem::current_data(Worker& worker,
                                                        const PreparedDataSet*& prepared,
                                                        bool may_read_own) const {
  const std::filesystem::path& dir = settings_.data_dir;
  switch (settings_.reload) {
    case DataReload::once:
      // Relies on an earlier refresh() that succeeded.
      prepared = &*shared_->prepared;
      return std::nullopt;
    case DataReload::when_changed:
      prepared = serving_copy(worker);
      if (prepared != nullptr) return std::nullopt;
      break;
    case DataReload::every_evaluation:
      break;
  }
  if (!may_read_own) {
    prepared = nullptr;
    return std::nullopt;
  }
  // Overwrites the worker's former copy, so no rule may still be using it.
  if (auto failure = worker.own.load(dir)) return std::move(failure->message);
  prepared = &*worker.own.prepared;
  // The stamps of this copy were taken after the watch's last look.
  if (settings_.reload == DataReload::when_changed) worker.serving = prepared;
  return std::nullopt;
}

std::optional<std::string> CascadeProblem::evaluate_one(Worker& worker,
                                                        std::span<const double> genes,
                                                        Objectives& out) const {
  // Checked before the copy below, because std::copy does not check the room at its destination.
  if (auto failure = wrong_gene_count(genes.size())) return failure;
  std::copy(genes.begin(), genes.end(), worker.genes.begin());
  const PreparedDataSet* prepared = nullptr;
  if (auto failure = current_data(worker, prepared)) return failure;
  out = settings_.evaluation(*prepared, worker.genes, *worker.workspace);
  return std::nullopt;
}

}  // namespace cascade
