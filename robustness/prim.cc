#include "prim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace cascade {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

bool inside(const PrimData& data, const PrimBox& box, int i, int skipped = -1) {
  for (int d = 0; d < data.dimensions; ++d) {
    if (d == skipped) continue;
    const double v = data.value(d, i);
    if (v < box.low[d] || v > box.high[d]) return false;
  }
  return true;
}

int total_hits(const PrimData& data) {
  int hits = 0;
  for (int i = 0; i < data.cases; ++i) hits += data.hit[i];
  return hits;
}

void set_rates(PrimBox& box, int all_hits) {
  box.coverage = all_hits > 0 ? static_cast<double>(box.hits) / all_hits : 0.0;
  box.density = box.cases > 0 ? static_cast<double>(box.hits) / box.cases : 0.0;
}

// One cut: the new bound of a side of a dimension and what it takes away.
struct Cut {
  int dimension = -1;
  bool upper = false;
  double bound = 0.0;
  int removed = 0;
  int hits_removed = 0;
};

// The cut of the lower (or upper) side of dimension d: the alpha share
// (at least one case) of the box's lowest (highest) values taken away; where
// ties make that nothing, every case of the extreme value. Nothing when all
// the box's cases have one value.
std::optional<Cut> side_cut(const PrimData& data, const std::vector<int>& members, int d,
                            bool upper, double alpha, std::vector<double>& scratch) {
  const int n = static_cast<int>(members.size());
  scratch.clear();
  for (int i : members) scratch.push_back(upper ? -data.value(d, i) : data.value(d, i));
  const int k = std::max(1, static_cast<int>(std::floor(alpha * n)));
  if (k >= n) return std::nullopt;
  std::nth_element(scratch.begin(), scratch.begin() + k, scratch.end());
  double bound = scratch[k];  // the lowest value kept (negated for the upper side)
  const double lowest = *std::min_element(scratch.begin(), scratch.begin() + k + 1);
  if (!(lowest < bound)) {
    // Ties: the next value above the lowest, if any.
    double next = INF;
    for (double v : scratch)
      if (v > lowest && v < next) next = v;
    if (next == INF) return std::nullopt;
    bound = next;
  }
  Cut cut{d, upper, upper ? -bound : bound, 0, 0};
  for (int i : members) {
    const double v = upper ? -data.value(d, i) : data.value(d, i);
    if (v < bound) {
      ++cut.removed;
      cut.hits_removed += data.hit[i];
    }
  }
  return cut;
}

// Whether cut a leaves a better box than cut b: higher density, then more
// cases; the earlier dimension and the lower side first on a tie.
bool better_cut(const Cut& a, const Cut& b, int cases, int hits) {
  const long long a_left = cases - a.removed, b_left = cases - b.removed;
  const long long a_hits = hits - a.hits_removed, b_hits = hits - b.hits_removed;
  // a_hits / a_left against b_hits / b_left, without rounding.
  if (a_hits * b_left != b_hits * a_left) return a_hits * b_left > b_hits * a_left;
  return a_left > b_left;
}

}  // namespace

bool PrimBox::restricted(int d) const {
  return low[d] != -INF || high[d] != INF;
}

int PrimBox::restricted_count() const {
  int count = 0;
  for (std::size_t d = 0; d < low.size(); ++d) count += restricted(static_cast<int>(d));
  return count;
}

PrimBox whole_box(const PrimData& data) {
  PrimBox box;
  box.low.assign(data.dimensions, -INF);
  box.high.assign(data.dimensions, INF);
  return counted(data, box);
}

PrimBox counted(const PrimData& data, PrimBox box) {
  box.cases = 0;
  box.hits = 0;
  for (int i = 0; i < data.cases; ++i) {
    if (!inside(data, box, i)) continue;
    ++box.cases;
    box.hits += data.hit[i];
  }
  set_rates(box, total_hits(data));
  return box;
}

std::vector<PrimBox> peeling_trajectory(const PrimData& data, const PrimSettings& settings) {
  const int all_hits = total_hits(data);
  std::vector<PrimBox> trajectory{whole_box(data)};
  const int smallest =
      std::max(1, static_cast<int>(std::ceil(settings.min_share * data.cases - 1e-9)));
  std::vector<int> members(data.cases);
  for (int i = 0; i < data.cases; ++i) members[i] = i;
  std::vector<double> scratch;
  while (true) {
    const PrimBox& box = trajectory.back();
    if (box.hits == 0 || box.hits == box.cases) break;
    std::optional<Cut> best;
    for (int d = 0; d < data.dimensions; ++d) {
      for (bool upper : {false, true}) {
        const std::optional<Cut> cut = side_cut(data, members, d, upper, settings.alpha, scratch);
        if (!cut || box.cases - cut->removed < smallest) continue;
        if (!best || better_cut(*cut, *best, box.cases, box.hits)) best = cut;
      }
    }
    if (!best) break;
    PrimBox next = box;
    (best->upper ? next.high : next.low)[best->dimension] = best->bound;
    next.cases = box.cases - best->removed;
    next.hits = box.hits - best->hits_removed;
    set_rates(next, all_hits);
    std::erase_if(members, [&](int i) {
      const double v = data.value(best->dimension, i);
      return best->upper ? v > best->bound : v < best->bound;
    });
    trajectory.push_back(std::move(next));
  }
  return trajectory;
}

PrimBox pasted(const PrimData& data, const PrimBox& start, double alpha) {
  PrimBox box = start;
  std::vector<std::pair<double, unsigned char>> outside;
  while (true) {
    const int k = std::max(1, static_cast<int>(std::floor(alpha * box.cases)));
    double best_density = box.density;
    std::optional<std::pair<int, bool>> best_side;
    double best_bound = 0.0;
    int best_added = 0, best_hits = 0;
    for (int d = 0; d < data.dimensions; ++d) {
      for (bool upper : {false, true}) {
        if ((upper ? box.high[d] : box.low[d]) == (upper ? INF : -INF)) continue;
        // The cases just beyond this side, nearest first.
        outside.clear();
        for (int i = 0; i < data.cases; ++i) {
          const double v = data.value(d, i);
          const bool beyond = upper ? v > box.high[d] : v < box.low[d];
          if (beyond && inside(data, box, i, d)) outside.push_back({upper ? v : -v, data.hit[i]});
        }
        if (outside.empty()) continue;
        std::sort(outside.begin(), outside.end());
        std::size_t take = std::min<std::size_t>(k, outside.size());
        while (take < outside.size() && outside[take].first == outside[take - 1].first) ++take;
        int hits = 0;
        for (std::size_t j = 0; j < take; ++j) hits += outside[j].second;
        const int added = static_cast<int>(take);
        const double density = static_cast<double>(box.hits + hits) / (box.cases + added);
        if (density > best_density) {
          best_density = density;
          best_side = {d, upper};
          const double far = outside[take - 1].first;
          best_bound = take == outside.size() ? INF : far;
          best_added = added;
          best_hits = hits;
        }
      }
    }
    if (!best_side) return box;
    const auto [d, upper] = *best_side;
    if (upper) {
      box.high[d] = best_bound;
    } else {
      box.low[d] = -best_bound;
    }
    box.cases += best_added;
    box.hits += best_hits;
    set_rates(box, total_hits(data));
  }
}

double binomial_tail(int n, int k, double p) {
  if (k <= 0) return 1.0;
  if (k > n) return 0.0;
  if (!(p > 0.0)) return 0.0;
  if (!(p < 1.0)) return 1.0;
  // log of the probability of exactly j, for j = k .. n, from that of k.
  double log_choose = 0.0;
  for (int i = 1; i <= k; ++i) log_choose += std::log(static_cast<double>(n - k + i) / i);
  const double log_p = std::log(p), log_q = std::log1p(-p);
  std::vector<double> terms;
  terms.reserve(static_cast<std::size_t>(n - k) + 1);
  double term = log_choose + k * log_p + (n - k) * log_q;
  for (int j = k; j <= n; ++j) {
    terms.push_back(term);
    term += std::log(static_cast<double>(n - j) / (j + 1)) + log_p - log_q;
  }
  const double top = *std::max_element(terms.begin(), terms.end());
  double sum = 0.0;
  for (double t : terms) sum += std::exp(t - top);
  return std::min(1.0, std::exp(top) * sum);
}

std::vector<double> quasi_p_values(const PrimData& data, const PrimBox& box) {
  std::vector<double> p(data.dimensions, 1.0);
  for (int d = 0; d < data.dimensions; ++d) {
    if (!box.restricted(d)) continue;
    int cases = 0, hits = 0;
    for (int i = 0; i < data.cases; ++i) {
      if (!inside(data, box, i, d)) continue;
      ++cases;
      hits += data.hit[i];
    }
    const double density = cases > 0 ? static_cast<double>(hits) / cases : 0.0;
    p[d] = binomial_tail(box.cases, box.hits, density);
  }
  return p;
}

PrimBox lift_weak_restrictions(const PrimData& data, PrimBox box, double max_p,
                               std::vector<LiftedRestriction>& lifted) {
  while (true) {
    const std::vector<double> p = quasi_p_values(data, box);
    int weakest = -1;
    for (int d = 0; d < data.dimensions; ++d) {
      if (box.restricted(d) && p[d] > max_p && (weakest < 0 || p[d] > p[weakest])) weakest = d;
    }
    if (weakest < 0) return box;
    lifted.push_back({weakest, box.low[weakest], box.high[weakest], p[weakest]});
    box.low[weakest] = -INF;
    box.high[weakest] = INF;
    box = counted(data, std::move(box));
  }
}

int box_holding_density(const std::vector<PrimBox>& trajectory, double level) {
  int step = -1;
  for (int k = static_cast<int>(trajectory.size()) - 1; k >= 0; --k) {
    if (trajectory[k].density < level) break;
    step = k;
  }
  return step;
}

int densest_box(const std::vector<PrimBox>& trajectory) {
  int step = 0;
  for (int k = 1; k < static_cast<int>(trajectory.size()); ++k)
    if (trajectory[k].density > trajectory[step].density) step = k;
  return step;
}

}  // namespace cascade
