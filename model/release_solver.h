// The release at which a station's daily output meets a target output.
#pragma once

#include "cascade_data.h"

namespace cascade {

// Weighted bracketing search (0.4 lower + 0.6 upper) starting from
// initial_release; returns the release that met the target within the
// tolerance, or the untried release after the last iteration.
double solve_release(const SolverVariant& variant, const CascadeData& data, double start_storage,
                     double inflow, double initial_release);

}  // namespace cascade
