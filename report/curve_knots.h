// The compact form in which the report carries a rule curve: its corner
// points, levels in whole millimetres, such that the straight lines between
// them pass within one millimetre of the curve on every day of the year.
#pragma once

#include <span>
#include <vector>

namespace cascade {

inline constexpr double KNOT_LEVEL_UNIT = 0.001;  // m: knot levels are multiples of it
inline constexpr double KNOT_TOLERANCE = 0.001;   // m: largest gap on any day

// The knots of `levels` (days 1..levels.size(), m) as a flat list of
// integers: the first day and its level in millimetres, then for each further
// knot the days since the previous knot and the change of level in
// millimetres. The first and the last day are always knots.
std::vector<long long> curve_knots(std::span<const double> levels);

// The daily levels (m) that the knots describe: straight lines between them.
std::vector<double> levels_from_knots(std::span<const long long> knots);

}  // namespace cascade
