#include "search_history.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "program_version.h"

namespace cascade {

namespace {

// What every history file says about its columns, after the run's own notes.
constexpr const char* COLUMN_NOTES[] = {
    "one row per generation, after survivor selection; generation 0 is the random initial "
    "population",
    "evaluations: gene vectors evaluated so far (a parent carried over unchanged is not evaluated "
    "again); seconds: wall time since the search started",
    "first front: the parents that no other parent dominates; front_size: their number",
    "objectives as the search minimises them: f1 = 200 - weighted mean annual revenue, f2 = 200 - "
    "weighted guarantee rate (%), f3 = weighted spill rate (%); My_NSGA2.txt shows 200 - f1, "
    "200 - f2 and f3",
    "ideal_f1, ideal_f2, ideal_f3: the smallest f1, f2 and f3 on the first front",
    "normalisation: n1 = f1 / 200, n2 = (f2 - 100) / 100, n3 = f3 / 100 (fixed bounds f1 in "
    "[0, 200], f2 in [100, 200], f3 in [0, 100], the same for every run and data set)",
    "reference point (after normalisation): 1.1 1.1 1.1, that is f1 = 220, f2 = 210, f3 = 110",
    "hypervolume: exact volume that the normalised first front dominates below the reference "
    "point; a point not below it in every objective adds nothing",
};

constexpr const char* HEADER =
    "generation,evaluations,seconds,front_size,ideal_f1,ideal_f2,ideal_f3,hypervolume\n";

bool dominated_by_another(std::span<const Individual> parents, int i) {
  for (int j = 0; j < static_cast<int>(parents.size()); ++j) {
    if (j != i && dominates(parents[j].objectives, parents[i].objectives)) return true;
  }
  return false;
}

}  // namespace

Objectives normalised(const Objectives& f) {
  Objectives n;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    n[k] = (f[k] - HISTORY_BOUNDS.lower[k]) / (HISTORY_BOUNDS.upper[k] - HISTORY_BOUNDS.lower[k]);
  }
  return n;
}

FrontSummary FrontMeasure::measure(std::span<const Individual> parents) {
  FrontSummary summary;
  summary.ideal.fill(std::numeric_limits<double>::infinity());
  front_.clear();
  for (int i = 0; i < static_cast<int>(parents.size()); ++i) {
    if (dominated_by_another(parents, i)) continue;
    const Objectives& f = parents[i].objectives;
    for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
      if (f[k] < summary.ideal[k]) summary.ideal[k] = f[k];
    }
    front_.push_back(normalised(f));
  }
  summary.size = static_cast<int>(front_.size());
  summary.hypervolume = hypervolume_.measure(front_, HISTORY_REFERENCE);
  return summary;
}

HistoryFile::~HistoryFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::optional<std::string> HistoryFile::open(const std::filesystem::path& path,
                                             std::span<const std::string> notes) {
  name_ = path.string();
  file_ = std::fopen(name_.c_str(), "w");
  if (file_ == nullptr) {
    return "The history file " + name_ + " can not be created: " + std::strerror(errno);
  }
  for (const std::string& note : notes) check(std::fprintf(file_, "# %s\n", note.c_str()) >= 0);
  check(std::fprintf(file_, "# written by %s\n", version_text().c_str()) >= 0);
  for (const char* note : COLUMN_NOTES) check(std::fprintf(file_, "# %s\n", note) >= 0);
  check(std::fputs(HEADER, file_) >= 0);
  check(std::fflush(file_) == 0);
  if (failure_) return failure_;
  return std::nullopt;
}

void HistoryFile::append(int generation, std::int64_t evaluations, double seconds,
                         const FrontSummary& front) {
  if (file_ == nullptr) return;
  check(std::fprintf(file_, "%d,%lld,%.3f,%d,%.6f,%.6f,%.6f,%.9f\n", generation,
                     static_cast<long long>(evaluations), seconds, front.size, front.ideal[0],
                     front.ideal[1], front.ideal[2], front.hypervolume) >= 0);
  check(std::fflush(file_) == 0);
}

std::optional<std::string> HistoryFile::close() {
  if (file_ != nullptr) {
    check(std::fclose(file_) == 0);
    file_ = nullptr;
  }
  return failure_;
}

void HistoryFile::check(bool written) {
  if (!written && !failure_) {
    failure_ =
        "The history file " + name_ + " could not be written completely: " + std::strerror(errno);
  }
}

}  // namespace cascade
