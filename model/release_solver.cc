#include "release_solver.h"

#include <cmath>

namespace cascade {
namespace {

constexpr double SOLVER_HEAD_LOSS = 0.6;
constexpr double SOLVER_OUTPUT_COEFFICIENT = 8.5;
constexpr double LOWER_WEIGHT = 0.4;
constexpr double UPPER_WEIGHT = 0.6;

}  // namespace

double solve_release(const SolverVariant& variant, const CascadeData& data, double start_storage,
                     double inflow, double initial_release) {
  const CurveTable& storage_level = storage_level_table(data, variant.station);
  const CurveTable& tailwater = tailwater_table(data, variant.station);
  double lower = 0.0;
  double upper = variant.upper_start;
  double q = initial_release;
  for (int iteration = 0; iteration < SOLVER_MAX_ITERATIONS; ++iteration) {
    const double end_storage = (inflow - q) * 0.0864 + start_storage;
    const double z0 = lookup_x_to_y(storage_level, start_storage);
    const double z1 = lookup_x_to_y(storage_level, end_storage);
    const double zt = lookup_x_to_y(tailwater, q);
    const double head = ((z0 + z1) / 2 - zt) - SOLVER_HEAD_LOSS;
    const double output = ((SOLVER_OUTPUT_COEFFICIENT * q) * head) * 0.001;
    if (std::fabs(output - variant.target) <= variant.tolerance) return q;
    if (output > variant.target) upper = q;
    if (variant.target > output) lower = q;
    q = LOWER_WEIGHT * lower + UPPER_WEIGHT * upper;
    if (q < 0) q = SOLVER_NEGATIVE_FALLBACK;
  }
  if (q < 0) q = SOLVER_NEGATIVE_FALLBACK;
  return q;
}

}  // namespace cascade
