// The search history: one CSV row per generation with the size, the ideal
// point and the hypervolume of the first front, so that the convergence of a
// run can be seen and runs on different seeds or data sets can be compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hypervolume.h"
#include "population.h"
#include "replacing_file.h"

namespace cascade {

// Fixed bounds that map the objectives, as the search minimises them, onto
// [0, 1]: f1 = 200 - revenue in [0, 200] (a revenue of 200 down to 0), f2 = 200 -
// guarantee rate in [100, 200], f3 = spill rate in [0, 100]. They do not depend
// on the run or the data set, so volumes of different runs compare.
struct ObjectiveBounds {
  Objectives lower;
  Objectives upper;
};
constexpr ObjectiveBounds HISTORY_BOUNDS{{0.0, 100.0, 0.0}, {200.0, 200.0, 100.0}};

// The reference point in the normalised space: f1 = 220, f2 = 210, f3 = 110.
// A day earns at least -0.04, so the weighted revenue is above -14.6 and every
// rule lies below the reference in all three objectives. A revenue above 200
// gives a normalised f1 below 0; it is kept as it is (the map stays the same
// fixed scaling), so such a front may measure more than 1.
constexpr Objectives HISTORY_REFERENCE{1.1, 1.1, 1.1};

// (f - lower) / (upper - lower) in each objective.
Objectives normalised(const Objectives& f);

// What a history row tells of the parents of a generation.
struct FrontSummary {
  int size = 0;              // members of the first front
  Objectives ideal{};        // smallest value of each objective on the first front
  double hypervolume = 0.0;  // of the normalised first front, against HISTORY_REFERENCE
};

// The first front of a set of parents is every parent that no other parent
// dominates; after survivor selection these are the parents of rank 1.
class FrontMeasure {
 public:
  FrontSummary measure(std::span<const Individual> parents);

 private:
  std::vector<Objectives> front_;  // normalised
  Hypervolume3 hypervolume_;
};

// One row of the file, with its line break.
std::string history_row(int generation, std::int64_t evaluations, double seconds,
                        const FrontSummary& front);

// The file: comment lines starting with '#' that give the run's notes (escaped
// with comment_escaped, comment_text.h, so that a folder name with a line feed
// in it stays on its line), what the columns mean, how the objectives are
// normalised and where the reference point lies; the
// header "generation,evaluations,seconds,front_size,best_revenue,
// best_guarantee,least_spill,hypervolume" (the ideal point of the first front
// in the planner's terms, as My_NSGA2.txt shows them); one row per generation. The rows go, flushed
// as soon as they are written, to a temporary file beside the history (its name followed by
// ".partial-", the process id, "-" and six characters), where a running search can be watched;
// only a committed file replaces the history, so a failed or stopped run leaves the previous one
// as it was.
class HistoryFile {
 public:
  // Creates the temporary file and writes the comment lines, the run's own
  // `notes` first, the header and the `earlier` rows of a resumed search.
  // Returns a one-line message naming the file when that fails.
  std::optional<std::string> open(const std::filesystem::path& path,
                                  std::span<const std::string> notes,
                                  std::span<const std::string> earlier = {});

  void append(const std::string& row);

  // Everything written so far, as the file holds it.
  std::string text() const;

  // Replaces the history with the file written; returns the message of the
  // first failed write, if any, and then leaves the history as it was.
  std::optional<std::string> commit();
  // Drops the temporary file.
  void discard() { file_.discard(); }

 private:
  void check(bool written);
  // "The history file <name> ..." for a failure of the file.
  std::string message(const Failure& failure) const;

  ReplacingFile file_;
  std::string name_;
  std::string head_;  // comment lines and header
  std::vector<std::string> rows_;
  std::optional<std::string> failure_;
};

}  // namespace cascade
