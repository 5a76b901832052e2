#include "search_history.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "comment_text.h"
#include "evaluation.h"
#include "message_text.h"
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
    "best_revenue, best_guarantee, least_spill: the highest weighted mean annual revenue, the "
    "highest weighted guarantee rate (%) and the lowest weighted spill rate (%) on the first "
    "front, as My_NSGA2.txt shows f1(x), f2(x) and f3(x)",
    "the search minimises f1 = 200 - revenue, f2 = 200 - guarantee rate and f3 = spill rate; the "
    "hypervolume is measured on these",
    "normalisation: n1 = f1 / 200, n2 = (f2 - 100) / 100, n3 = f3 / 100 (fixed bounds f1 in "
    "[0, 200], f2 in [100, 200], f3 in [0, 100], the same for every run and data set)",
    "reference point (after normalisation): 1.1 1.1 1.1, that is f1 = 220, f2 = 210, f3 = 110",
    "hypervolume: exact volume that the normalised first front dominates below the reference "
    "point; a point not below it in every objective adds nothing",
};

constexpr const char* HEADER =
    "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
    "hypervolume\n";

bool dominated_by_another(std::span<const Individual> parents, int i) {
  // Goes by the objectives alone, not by the stored rank. Called for each of n parents, this takes
  // up to n * (n - 1) comparisons.
  for (int j = 0; j < static_cast<int>(parents.size()); ++j) {
    if (j != i && dominates(parents[j].objectives, parents[i].objectives)) return true;
  }
  return false;
}

}  // namespace

Objectives normalised(const Objectives& f) {
  Objectives n;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    // For example, f2 = 150 gives (150 - 100) / (200 - 100) = 0.5. Values outside the bounds are
    // not clamped: f1 = -10 gives -0.05.
    n[k] = (f[k] - HISTORY_BOUNDS.lower[k]) / (HISTORY_BOUNDS.upper[k] - HISTORY_BOUNDS.lower[k]);
  }
  return n;
}

FrontSummary FrontMeasure::measure(std::span<const Individual> parents) {
  FrontSummary summary;
  // Starting from infinity lets the first front member set all three values; without parents they
  // stay infinite and the size is 0.
  summary.ideal.fill(std::numeric_limits<double>::infinity());
  front_.clear();
  for (int i = 0; i < static_cast<int>(parents.size()); ++i) {
    if (dominated_by_another(parents, i)) continue;
    const Objectives& f = parents[i].objectives;
    for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
      // The ideal point stays in raw objectives, while front_ below receives normalised ones;
      // history_row relies on the raw values.
      if (f[k] < summary.ideal[k]) summary.ideal[k] = f[k];
    }
    front_.push_back(normalised(f));
  }
  summary.size = static_cast<int>(front_.size());
  summary.hypervolume = hypervolume_.measure(front_, HISTORY_REFERENCE);
  return summary;
}

std::string history_row(int generation, std::int64_t evaluations, double seconds,
                        const FrontSummary& front) {
  char row[256];
  // Subtracting from OBJECTIVE_BASE turns the two minimised objectives back into a revenue and a
  // guarantee rate, so the smallest objective becomes the highest rate. The spill rate is
  // minimised as it is.
  std::snprintf(row, sizeof row, "%d,%lld,%.3f,%d,%.6f,%.6f,%.6f,%.9f\n", generation,
                static_cast<long long>(evaluations), seconds, front.size,
                OBJECTIVE_BASE - front.ideal[0], OBJECTIVE_BASE - front.ideal[1], front.ideal[2],
                front.hypervolume);
  return row;
}

std::optional<std::string> HistoryFile::open(const std::filesystem::path& path,
                                             std::span<const std::string> notes,
                                             std::span<const std::string> earlier) {
  name_ = path.string();
  if (auto failure = file_.create(path)) return message(*failure);
  head_.clear();
  // A note may name a folder or file, whose name may hold a line feed.
  for (const std::string& note : notes) head_ += "# " + comment_escaped(note) + "\n";
  head_ += "# written by " + version_text() + "\n";
  for (const char* note : COLUMN_NOTES) head_ += std::string("# ") + note + "\n";
  head_ += HEADER;
  check(std::fputs(head_.c_str(), file_.stream()) >= 0);
  rows_.clear();
  for (const std::string& row : earlier) append(row);
  check(std::fflush(file_.stream()) == 0);
  if (failure_) return failure_;
  return std::nullopt;
}

void HistoryFile::append(const std::string& row) {
  if (file_.stream() == nullptr) return;
  // Kept in memory so that text() can rebuild the content without reading the file.
  rows_.push_back(row);
  check(std::fputs(row.c_str(), file_.stream()) >= 0);
  check(std::fflush(file_.stream()) == 0);
}

std::string HistoryFile::text() const {
  std::string text = head_;
  for (const std::string& row : rows_) text += row;
  return text;
}

std::optional<std::string> HistoryFile::commit() {
  // After a failed write the temporary file may lack rows, so it is dropped instead of replacing
  // the history.
  if (failure_) {
    file_.discard();
    return failure_;
  }
  if (auto failure = file_.commit()) return message(*failure);
  return std::nullopt;
}

std::string HistoryFile::message(const Failure& failure) const {
  return the_file_failure("history file " + message_name(name_), failure);
}

void HistoryFile::check(bool written) {
  // Only the first failure is kept, since later ones often follow from it. errno must be read
  // before another library call can change it, so check() has to wrap the write directly.
  if (!written && !failure_) {
    failure_ = message({FailureKind::cannot_write, std::strerror(errno)});
  }
}

}  // namespace cascade
