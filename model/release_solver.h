// The release at which a station's daily output meets a target output.
#pragma once

#include "cascade_data.h"

namespace cascade {

struct SolverVariant {
  int station;         // reservoir 1 or 2
  double target;       // MW
  double tolerance;    // MW
  double upper_start;  // upper end of the starting bracket, m3/s
};

inline constexpr SolverVariant RELEASE_1_1600{1, 1600.0, 0.01, 5000.0};
inline constexpr SolverVariant RELEASE_1_800{1, 800.0, 0.001, 5000.0};
inline constexpr SolverVariant RELEASE_1_310{1, 310.0, 0.001, 5000.0};
inline constexpr SolverVariant RELEASE_1_241_5{1, 241.5, 0.001, 5000.0};
inline constexpr SolverVariant RELEASE_2_1100{2, 1100.0, 0.001, 5000.0};
inline constexpr SolverVariant RELEASE_2_800{2, 800.0, 0.001, 5000.0};
inline constexpr SolverVariant RELEASE_2_400{2, 400.0, 0.01, 3000.0};
inline constexpr SolverVariant RELEASE_2_241_5{2, 241.5, 0.001, 2000.0};
inline constexpr SolverVariant RELEASE_2_71{2, 71.0, 0.001, 1500.0};

constexpr int SOLVER_MAX_ITERATIONS = 10000;
constexpr double SOLVER_NEGATIVE_FALLBACK = 46.0;

// Weighted bracketing search (0.4 lower + 0.6 upper) starting from
// initial_release; returns the release that met the target within the
// tolerance, or the untried release after the last iteration.
double solve_release(const SolverVariant& variant, const CascadeData& data, double start_storage,
                     double inflow, double initial_release);

#define CASCADE_SOLVER(name, variant)                                              \
  inline double name(const CascadeData& data, double start_storage, double inflow, \
                     double initial_release) {                                     \
    return solve_release(variant, data, start_storage, inflow, initial_release);   \
  }
CASCADE_SOLVER(solve_release_1_1600, RELEASE_1_1600)
CASCADE_SOLVER(solve_release_1_800, RELEASE_1_800)
CASCADE_SOLVER(solve_release_1_310, RELEASE_1_310)
CASCADE_SOLVER(solve_release_1_241_5, RELEASE_1_241_5)
CASCADE_SOLVER(solve_release_2_1100, RELEASE_2_1100)
CASCADE_SOLVER(solve_release_2_800, RELEASE_2_800)
CASCADE_SOLVER(solve_release_2_400, RELEASE_2_400)
CASCADE_SOLVER(solve_release_2_241_5, RELEASE_2_241_5)
CASCADE_SOLVER(solve_release_2_71, RELEASE_2_71)
#undef CASCADE_SOLVER

}  // namespace cascade
