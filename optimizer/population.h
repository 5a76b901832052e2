// NSGA-II population records and the ranking machinery: dominance, the fast
// non-dominated sort into fronts, crowding distance, the tournament comparison
// and the selection of the next parents.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cascade {

constexpr int OBJECTIVE_COUNT = 3;
// All objectives are minimised.
using Objectives = std::array<double, OBJECTIVE_COUNT>;

// Crowding of both ends of every sorted order: large, but not an infinity.
constexpr double BOUNDARY_CROWDING = 16777215.0;
// Starting values of the range search of assign_crowding.
constexpr double RANGE_SEARCH_LARGEST = -1048575.0;
constexpr double RANGE_SEARCH_SMALLEST = 1048575.0;

// Marks objectives that were never computed for the current genes.
constexpr std::uint64_t NOT_EVALUATED = 0;

struct Individual {
  std::vector<double> genes;
  Objectives objectives{};
  int rank = 0;  // 1 for the non-dominated front
  double crowding = 0.0;
  // Data version under which `objectives` were computed for `genes`.
  std::uint64_t evaluated_under = NOT_EVALUATED;
};

// The fronts of one sort, as positions in the sorted members: front f
// (0-based) is members[start[f] .. start[f + 1]). Also holds the scratch of
// the sort, sized once for the largest member count.
class FrontTable {
 public:
  explicit FrontTable(int capacity);

  // See sort_fronts; at most `capacity` members.
  void sort(std::span<Individual> members);

  int front_count() const { return front_count_; }
  std::span<int> front(int f) {
    return {members_.data() + start_[f], static_cast<size_t>(front_size(f))};
  }
  std::span<const int> front(int f) const {
    return {members_.data() + start_[f], static_cast<size_t>(front_size(f))};
  }
  int front_size(int f) const { return start_[f + 1] - start_[f]; }

 private:
  void record_dominance(std::span<const Individual> members);
  void mark_dominated(int j, int k);
  void peel_fronts(std::span<Individual> members);

  int front_count_ = 0;
  std::vector<int> members_;  // all members, front after front
  std::vector<int> start_;    // front_count_ + 1 entries are valid
  // Row j, bit k: member j dominates member k. A row read in increasing k
  // gives the dominated members in the order in which they were found.
  int row_words_;
  std::vector<std::uint64_t> dominated_rows_;
  std::vector<int> domination_count_;
};

// True when every objective is a finite number.
bool all_finite(const Objectives& objectives);

// True when a is nowhere worse than b and differs from it somewhere. Equal
// vectors dominate neither way. A vector holding a NaN is dominated by every
// vector without one, so it ranks behind all of them; two such vectors do not
// dominate each other.
bool dominates(const Objectives& a, const Objectives& b);

// Fast non-dominated sort: ranks all members into fronts, front 1 in
// increasing position, each later front in the order in which its members
// were freed while the front before was taken away. Sets every member's rank.
inline void sort_fronts(std::span<Individual> members, FrontTable& fronts) {
  fronts.sort(members);
}

// Crowding distance of the members of one front; leaves the front in ascending
// order of the last objective. An objective whose range within the front is
// zero adds nothing. Equal values keep their order by position, and a NaN
// objective sorts behind every number, so the outcome is the same on every
// machine.
void assign_crowding(std::span<Individual> members, std::span<int> front);

// Tournament between parents a and b: the lower rank wins, at equal rank the
// larger crowding; every other case, ties included, goes to b.
int crowded_winner(std::span<const Individual> parents, int a, int b);

// Refills `parents` (its size is the population size) with the best members:
// whole fronts while they fit, then the most crowded-apart members of the
// first front that does not fit. Each parent keeps the rank and crowding of
// its front.
void select_survivors(std::span<Individual> members, FrontTable& fronts,
                      std::span<Individual> parents);

}  // namespace cascade
