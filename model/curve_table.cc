/*
 * Evaluates station curves by a linear scan and ramps by one formula, keeping no state.
 */
#include "curve_table.h"

#include <limits>

namespace cascade {

double table_lookup(double v, const double* key, const double* value, int n) {
  for (int i = 1; i < n; ++i) {
    if (key[i] >= v && v > key[i - 1]) {
      return ((v - key[i - 1]) * (value[i] - value[i - 1])) / (key[i] - key[i - 1]) + value[i - 1];
    }
  }
  if (key[0] >= v) return value[0];
  if (v > key[n - 1]) return value[n - 1];
  // Only a NaN (or keys out of order) gets here.
  return std::numeric_limits<double>::quiet_NaN();
}

double ramp_value(double start, double end, double span, int day) {
  if (span < 2) return start;
  // Days 1 to span lie span - 1 steps apart: 10 to 20 over 5 days steps 2.5, so day 3 gives 15.
  const double step = (end - start) / (span - 1);
  return static_cast<double>(day - 1) * step + start;
}

}  // namespace cascade
