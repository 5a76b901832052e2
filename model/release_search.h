// The bracketing search behind every release solver, written once for the
// plain table look-ups and for the prepared ones of the fast evaluation.
#pragma once

#include <cmath>

#include "release_solver.h"

namespace cascade {

// level_of(storage) and tailwater_of(release) are the station's two curves.
template <class LevelOf, class TailwaterOf>
double search_release(const SolverVariant& variant, LevelOf&& level_of, TailwaterOf&& tailwater_of,
                      double start_storage, double inflow, double initial_release) {
  constexpr double HEAD_LOSS = 0.6;
  constexpr double OUTPUT_COEFFICIENT = 8.5;
  double lower = 0.0;
  double upper = variant.upper_start;
  double q = initial_release;
  // The start level is the same on every iteration of the search.
  const double z0 = level_of(start_storage);
  for (int iteration = 0; iteration < SOLVER_MAX_ITERATIONS; ++iteration) {
    const double end_storage = (inflow - q) * 0.0864 + start_storage;
    const double z1 = level_of(end_storage);
    const double zt = tailwater_of(q);
    const double head = ((z0 + z1) / 2 - zt) - HEAD_LOSS;
    const double output = ((OUTPUT_COEFFICIENT * q) * head) * 0.001;
    if (std::fabs(output - variant.target) <= variant.tolerance) return q;
    if (output > variant.target) upper = q;
    if (variant.target > output) lower = q;
    q = 0.4 * lower + 0.6 * upper;
    if (q < 0) q = SOLVER_NEGATIVE_FALLBACK;
  }
  if (q < 0) q = SOLVER_NEGATIVE_FALLBACK;
  return q;
}

}  // namespace cascade
