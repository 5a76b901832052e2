/*
 * Runs the shared bracketing search on one station's tables, reading both curves through plain
 * look-ups and keeping no state between calls.
 */
#include "release_solver.h"

#include "release_search.h"

namespace cascade {

double solve_release(const SolverVariant& variant, const CascadeData& data, double start_storage,
                     double inflow, double initial_release) {
  // variant.station picks both curves; the lambdas may hold them by reference because
  // search_release finishes with them before returning.
  const CurveTable& storage_level = storage_level_table(data, variant.station);
  const CurveTable& tailwater = tailwater_table(data, variant.station);
  return search_release(
      variant, [&](double storage) { return lookup_x_to_y(storage_level, storage); },
      [&](double release) { return lookup_x_to_y(tailwater, release); }, start_storage, inflow,
      initial_release);
}

}  // namespace cascade
