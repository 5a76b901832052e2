// Piecewise-linear station curves and the straight-line ramps of the rule curves.
#pragma once

#include <array>

namespace cascade {

// The points of one station curve as two parallel columns, in file order.
// A look-up names one column as key and the other as value, so a storage-level
// table answers both "level at this storage" and "storage at this level".
struct CurveTable {
  static constexpr int MAX_POINTS = 46;
  std::array<double, MAX_POINTS> x{};
  std::array<double, MAX_POINTS> y{};
  int n = 0;
};

// Interpolates `value` over `key` at v; holds the end values outside the keys.
// Intervals are open at the lower key and closed at the upper key; the first
// interval that holds v wins, so repeated keys never divide by zero.
double table_lookup(double v, const double* key, const double* value, int n);

// Look-up with column x as key (storage -> level, level -> release, ...).
inline double lookup_x_to_y(const CurveTable& t, double v) {
  return table_lookup(v, t.x.data(), t.y.data(), t.n);
}
// Look-up with column y as key (level -> storage in a storage-level table).
inline double lookup_y_to_x(const CurveTable& t, double v) {
  return table_lookup(v, t.y.data(), t.x.data(), t.n);
}

// Value on day `day` (1-based) of a straight line from `start` on day 1 to `end`
// on day `span`; `start` when span < 2. Days outside 1..span continue the line.
double ramp_value(double start, double end, double span, int day);

}  // namespace cascade
