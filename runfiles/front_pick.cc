/*
 * Ranks candidates by their three values and picks one member of the first front. Values pass
 * through merit(), which flips the sign of the spill rate, so the comparisons after it treat
 * larger as better. pick_candidate takes one of two routes: the largest merit of a single value,
 * or the smallest distance to the point that joins the front's best values. Both routes work out
 * the front mask anew with dominates() and return an index into the caller's vector.
 */
#include "front_pick.h"

#include <array>
#include <cmath>

namespace cascade {
namespace {

// +1 where a higher value is better (revenue, guarantee), -1 where lower is (spill).
constexpr std::array<double, VALUE_COUNT> BETTER_SIGN{1.0, 1.0, -1.0};

// The value turned so that higher is better; negation is exact.
double merit(const Candidate& c, int k) {
  return BETTER_SIGN[k] * c.values[k];
}

// The first-front member with the best value k. Among several candidates with
// that value one at least is on the first front, so a dominated tie is never taken.
std::size_t best_by_value(const std::vector<Candidate>& candidates, int k) {
  const std::vector<bool> front = first_front_mask(candidates);
  std::size_t best = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!front[i]) continue;
    // The size of the vector stands for no choice yet. The strict comparison keeps the earlier of
    // two equal candidates, so a tie goes to the lower index.
    if (best == candidates.size() || merit(candidates[i], k) > merit(candidates[best], k)) best = i;
  }
  return best;
}

std::size_t nearest_to_ideal(const std::vector<Candidate>& candidates) {
  const std::vector<double> distance =
      compromise_distances(candidates, first_front_mask(candidates));
  std::size_t best = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // compromise_distances marks members off the front with -1, which would otherwise win as the
    // smallest distance.
    if (distance[i] < 0.0) continue;
    if (best == candidates.size() || distance[i] < distance[best]) best = i;
  }
  return best;
}

}  // namespace

std::optional<PickCriterion> criterion_from_name(std::string_view name) {
  for (PickCriterion c : {PickCriterion::revenue, PickCriterion::guarantee, PickCriterion::spill,
                          PickCriterion::balanced}) {
    if (criterion_name(c) == name) return c;
  }
  return std::nullopt;
}

std::string_view criterion_name(PickCriterion criterion) {
  switch (criterion) {
    case PickCriterion::revenue:
      return "revenue";
    case PickCriterion::guarantee:
      return "guarantee";
    case PickCriterion::spill:
      return "spill";
    case PickCriterion::balanced:
      return "balanced";
  }
  return "";
}

bool dominates(const Candidate& a, const Candidate& b) {
  bool better_somewhere = false;
  for (int k = 0; k < VALUE_COUNT; ++k) {
    if (merit(a, k) < merit(b, k)) return false;
    if (merit(a, k) > merit(b, k)) better_somewhere = true;
  }
  return better_somewhere;
}

std::vector<bool> first_front_mask(const std::vector<Candidate>& candidates) {
  std::vector<bool> front(candidates.size(), true);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // The inner loop stops at the first candidate that dominates i; the work can still grow with
    // the square of the candidate count.
    for (std::size_t j = 0; j < candidates.size() && front[i]; ++j) {
      if (j != i && dominates(candidates[j], candidates[i])) front[i] = false;
    }
  }
  return front;
}

std::vector<double> compromise_distances(const std::vector<Candidate>& candidates,
                                         const std::vector<bool>& first_front) {
  std::array<double, VALUE_COUNT> best{};
  std::array<double, VALUE_COUNT> worst{};
  bool seen = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!first_front[i]) continue;
    for (int k = 0; k < VALUE_COUNT; ++k) {
      const double m = merit(candidates[i], k);
      // The first front member sets both ends of the range, since the zeros the arrays start with
      // are not values of the front.
      if (!seen || m > best[k]) best[k] = m;
      if (!seen || m < worst[k]) worst[k] = m;
    }
    seen = true;
  }
  std::vector<double> distance(candidates.size(), -1.0);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!first_front[i]) continue;
    double sum = 0.0;
    for (int k = 0; k < VALUE_COUNT; ++k) {
      const double range = best[k] - worst[k];
      // With front spill rates 2 and 6 the merits run from -2 to -6, so a rate of 3 scales to (-2
      // + 3) / 4 = 0.25. An empty range would divide by zero, hence the fixed 0.
      const double scaled = range > 0.0 ? (best[k] - merit(candidates[i], k)) / range : 0.0;
      sum += scaled * scaled;
    }
    distance[i] = std::sqrt(sum);
  }
  return distance;
}

std::size_t pick_candidate(const std::vector<Candidate>& candidates, PickCriterion criterion) {
  switch (criterion) {
    case PickCriterion::revenue:
      return best_by_value(candidates, 0);
    case PickCriterion::guarantee:
      return best_by_value(candidates, 1);
    case PickCriterion::spill:
      return best_by_value(candidates, 2);
    case PickCriterion::balanced:
      return nearest_to_ideal(candidates);
  }
  return 0;
}

}  // namespace cascade
