#include "curve_knots.h"

#include <cmath>
#include <limits>

namespace cascade {
namespace {

long long millimetres(double level) {
  return std::llround(level / KNOT_LEVEL_UNIT);
}

// The last day reachable by one straight line from knot `start` (level
// `from`, m) to a day's rounded level, with every day between within the
// tolerance of its own level.
std::size_t segment_end(std::span<const double> levels, std::size_t start, double from) {
  double lowest = -std::numeric_limits<double>::infinity();
  double highest = std::numeric_limits<double>::infinity();
  std::size_t end = start + 1;
  for (std::size_t day = start + 1; day < levels.size(); ++day) {
    const double run = static_cast<double>(day - start);
    const double slope = (millimetres(levels[day]) * KNOT_LEVEL_UNIT - from) / run;
    const double low = (levels[day] - KNOT_TOLERANCE - from) / run;
    const double high = (levels[day] + KNOT_TOLERANCE - from) / run;
    if (slope < lowest || slope > highest) break;
    // Days reached so far must stay within the tolerance of whatever line
    // ends further on.
    lowest = std::max(lowest, low);
    highest = std::min(highest, high);
    if (lowest > highest) break;
    if (slope >= lowest && slope <= highest) end = day;
  }
  return end;
}

}  // namespace

std::vector<long long> curve_knots(std::span<const double> levels) {
  std::vector<long long> knots;
  if (levels.empty()) return knots;
  long long previous = millimetres(levels[0]);
  knots.push_back(1);
  knots.push_back(previous);
  std::size_t start = 0;
  while (start + 1 < levels.size()) {
    const std::size_t end = segment_end(levels, start, previous * KNOT_LEVEL_UNIT);
    const long long level = millimetres(levels[end]);
    knots.push_back(static_cast<long long>(end - start));
    knots.push_back(level - previous);
    previous = level;
    start = end;
  }
  return knots;
}

std::vector<double> levels_from_knots(std::span<const long long> knots) {
  std::vector<double> levels;
  if (knots.size() < 2) return levels;
  long long level = knots[1];
  levels.push_back(level * KNOT_LEVEL_UNIT);
  for (std::size_t i = 2; i + 1 < knots.size(); i += 2) {
    const long long days = knots[i];
    const long long next = level + knots[i + 1];
    for (long long d = 1; d <= days; ++d) {
      const double share = static_cast<double>(d) / static_cast<double>(days);
      levels.push_back((level + (next - level) * share) * KNOT_LEVEL_UNIT);
    }
    level = next;
  }
  return levels;
}

}  // namespace cascade
