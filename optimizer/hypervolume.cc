#include "hypervolume.h"

#include <algorithm>

namespace cascade {

namespace {

bool inside_box(const Objectives& p, const Objectives& reference) {
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    if (!(p[k] < reference[k])) return false;
  }
  return true;
}

// Adds (x, y) to a staircase of mutually non-dominated corners unless one of
// them already covers it; removes the corners that it covers.
void add_corner(std::vector<std::pair<double, double>>& stairs, double x, double y) {
  // First corner with a larger x; the one before it has the largest x <= x.
  auto after =
      std::upper_bound(stairs.begin(), stairs.end(), x,
                       [](double v, const std::pair<double, double>& c) { return v < c.first; });
  if (after != stairs.begin() && std::prev(after)->second <= y) return;
  auto covered_end = after;
  while (covered_end != stairs.end() && covered_end->second >= y) ++covered_end;
  // A corner with the same x and a larger y is covered too.
  auto covered_begin = after;
  while (covered_begin != stairs.begin() && std::prev(covered_begin)->first == x) --covered_begin;
  auto at = stairs.erase(covered_begin, covered_end);
  stairs.insert(at, {x, y});
}

double staircase_area(const std::vector<std::pair<double, double>>& stairs, double ref_x,
                      double ref_y) {
  double area = 0.0;
  for (size_t i = 0; i < stairs.size(); ++i) {
    const double next_x = i + 1 < stairs.size() ? stairs[i + 1].first : ref_x;
    area += (next_x - stairs[i].first) * (ref_y - stairs[i].second);
  }
  return area;
}

}  // namespace

// Sweeps the points in ascending third objective: between two consecutive
// values the dominated region is a prism over the area covered by the points
// passed so far in the first two objectives.
double Hypervolume3::measure(std::span<const Objectives> points, const Objectives& reference) {
  inside_.clear();
  for (const Objectives& p : points) {
    if (inside_box(p, reference)) inside_.push_back(p);
  }
  std::sort(inside_.begin(), inside_.end(),
            [](const Objectives& a, const Objectives& b) { return a[2] < b[2]; });
  staircase_.clear();
  double volume = 0.0;
  for (size_t i = 0; i < inside_.size(); ++i) {
    add_corner(staircase_, inside_[i][0], inside_[i][1]);
    const double next_z = i + 1 < inside_.size() ? inside_[i + 1][2] : reference[2];
    volume += staircase_area(staircase_, reference[0], reference[1]) * (next_z - inside_[i][2]);
  }
  return volume;
}

}  // namespace cascade
