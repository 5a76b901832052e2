/*
 * Ranks individuals by non-dominated sorting and crowding, with smaller objectives counted as
 * better. FrontTable::sort records who dominates whom as rows of bits with a count per member,
 * then peels off one front after another by lowering the counts. select_survivors takes whole
 * fronts while they fit and cuts the next one by crowding. Fronts hold indices, so sorting a front
 * moves no individual, and NaN values and ties have fixed rules so that the outcome is repeatable.
 */
#include "population.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace cascade {

namespace {

bool has_nan(const Objectives& v) {
  return std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
}

// Ascending objective m, a NaN behind every number, ties by position: a strict
// total order, so any correct sort gives the same result.
bool objective_before(const std::span<const Individual> members, int m, int p, int q) {
  const double a = members[p].objectives[m];
  const double b = members[q].objectives[m];
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  // With exactly one NaN, p goes first if the NaN is q's. A plain a < b would break the ordering
  // that std::sort requires.
  if (a_nan != b_nan) return b_nan;
  if (!a_nan && a != b) return a < b;
  return p < q;
}

// Descending crowding, ties by position.
bool more_crowded_apart(const std::span<const Individual> members, int p, int q) {
  const double a = members[p].crowding;
  const double b = members[q].crowding;
  if (a != b) return a > b;
  return p < q;
}

void add_objective_gaps(std::span<Individual> members, std::span<const int> front, int m) {
  double largest = RANGE_SEARCH_LARGEST;
  double smallest = RANGE_SEARCH_SMALLEST;
  for (int p : front) {
    const double v = members[p].objectives[m];
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  const double range = largest - smallest;
  // A zero range would make 0/0; the objective then tells the members nothing.
  if (!(range > 0.0)) return;
  // The two ends are left out, having their boundary value already. With sorted values 0, 2, 5, 10
  // and a range of 10, the member at 2 gains 0.5 and the one at 5 gains 0.8. Writing i + 1 < size
  // avoids wrapping below zero on an empty front.
  for (size_t i = 1; i + 1 < front.size(); ++i) {
    const double gap =
        (members[front[i + 1]].objectives[m] - members[front[i - 1]].objectives[m]) / range;
    // Only a non-finite objective can make the gap NaN; it adds nothing then.
    if (!std::isnan(gap)) members[front[i]].crowding += gap;
  }
}

}  // namespace

// A row has one bit per member, rounded up to whole 64-bit words: a capacity of 100 gives 163 /
// 64, so two words.
FrontTable::FrontTable(int capacity)
    : members_(capacity),
      start_(capacity + 2),
      row_words_((capacity + 63) / 64),
      dominated_rows_(static_cast<size_t>(capacity) * row_words_),
      domination_count_(capacity) {}

bool all_finite(const Objectives& objectives) {
  return std::all_of(objectives.begin(), objectives.end(),
                     [](double v) { return std::isfinite(v); });
}

bool dominates(const Objectives& a, const Objectives& b) {
  const bool a_nan = has_nan(a);
  const bool b_nan = has_nan(b);
  // A member without NaN dominates any that has one; two members with NaN do not dominate each
  // other.
  if (a_nan || b_nan) return !a_nan;
  bool differs = false;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    // For example, (1, 2, 3) dominates (1, 2, 4), but equal vectors do not dominate each other,
    // and (1, 5, 3) against (2, 4, 3) holds neither way.
    if (!(b[k] >= a[k])) return false;
    if (a[k] != b[k]) differs = true;
  }
  return differs;
}

void FrontTable::sort(std::span<Individual> members) {
  record_dominance(members);
  peel_fronts(members);
}

void FrontTable::mark_dominated(int j, int k) {
  // Member k = 70 is bit 6 of word 1 in row j.
  dominated_rows_[static_cast<size_t>(j) * row_words_ + k / 64] |= std::uint64_t{1} << (k % 64);
  ++domination_count_[k];
}

// Each pair once: dominance holds at most one way.
void FrontTable::record_dominance(std::span<const Individual> members) {
  const int n = static_cast<int>(members.size());
  std::fill(dominated_rows_.begin(), dominated_rows_.end(), 0);
  std::fill(domination_count_.begin(), domination_count_.begin() + n, 0);
  for (int j = 0; j < n; ++j) {
    for (int k = j + 1; k < n; ++k) {
      if (dominates(members[j].objectives, members[k].objectives)) {
        mark_dominated(j, k);
      } else if (dominates(members[k].objectives, members[j].objectives)) {
        mark_dominated(k, j);
      }
    }
  }
}

// Front 1 is every member that nothing dominates; taking a front away frees
// the members that only it dominated, which form the next front.
void FrontTable::peel_fronts(std::span<Individual> members) {
  const int n = static_cast<int>(members.size());
  int filled = 0;
  for (int j = 0; j < n; ++j) {
    if (domination_count_[j] == 0) {
      members[j].rank = 1;
      members_[filled++] = j;
    }
  }
  start_[0] = 0;
  front_count_ = 0;
  // members_ serves as list and queue: freed members are appended behind front_end and become the
  // next front. The loop ends when a pass adds none.
  for (int front_begin = 0; filled > front_begin;) {
    const int front_end = filled;
    ++front_count_;
    start_[front_count_] = front_end;
    for (int i = front_begin; i < front_end; ++i) {
      const std::uint64_t* row = &dominated_rows_[static_cast<size_t>(members_[i]) * row_words_];
      for (int w = 0; w < row_words_; ++w) {
        // Clearing the lowest set bit each time visits only dominated members: bits 2 and 3 of
        // word 1 give q = 66, then 67.
        for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
          const int q = w * 64 + std::countr_zero(bits);
          // The count reaches zero once, when the last member dominating q is taken away, so q is
          // listed exactly once.
          if (--domination_count_[q] == 0) {
            members[q].rank = front_count_ + 1;
            members_[filled++] = q;
          }
        }
      }
    }
    front_begin = front_end;
  }
}

void assign_crowding(std::span<Individual> members, std::span<int> front) {
  for (int p : front) members[p].crowding = 0.0;
  if (front.empty()) return;
  for (int m = 0; m < OBJECTIVE_COUNT; ++m) {
    std::sort(front.begin(), front.end(),
              [members, m](int p, int q) { return objective_before(members, m, p, q); });
    // The ends are assigned, not added to. A member at an end for one objective may lie inside for
    // the next and then gains that gap on top.
    members[front.front()].crowding = BOUNDARY_CROWDING;
    members[front.back()].crowding = BOUNDARY_CROWDING;
    add_objective_gaps(members, front, m);
  }
}

int crowded_winner(std::span<const Individual> parents, int a, int b) {
  if (parents[a].rank < parents[b].rank) return a;
  // Both comparisons are strict, so a full tie goes to b.
  if (parents[a].rank == parents[b].rank && parents[a].crowding > parents[b].crowding) return a;
  return b;
}

void select_survivors(std::span<Individual> members, FrontTable& fronts,
                      std::span<Individual> parents) {
  const int size = static_cast<int>(parents.size());
  int count = 0;
  int f = 0;
  // With 100 places and fronts of 60, 30 and 25, the first two are taken whole and 10 members come
  // from the third.
  for (; f < fronts.front_count() && count + fronts.front_size(f) <= size; ++f) {
    assign_crowding(members, fronts.front(f));
    // Crowding is assigned before the copy, so the new parents carry it, with their rank, into the
    // next tournaments.
    for (int p : fronts.front(f)) parents[count++] = members[p];
  }
  if (f == fronts.front_count()) return;
  std::span<int> last = fronts.front(f);
  assign_crowding(members, last);
  std::sort(last.begin(), last.end(),
            [members](int p, int q) { return more_crowded_apart(members, p, q); });
  // The front did not fit whole, so it has more members than places left and i stays within it.
  for (int i = 0; count < size; ++i) parents[count++] = members[last[i]];
}

}  // namespace cascade
