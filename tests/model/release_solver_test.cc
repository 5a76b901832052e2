#include "release_solver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixture_data.h"

namespace cascade {
namespace {

using testing::built_in_solver;
using testing::straight_table;

// Reservoir 2 with level = 100 + 0.02 * storage and a flat tail water, so
// that a release equal to the inflow keeps the level and the head fixed.
CascadeData flat_tailwater_station(double tailwater_level) {
  CascadeData d;
  d.storage_level_2 = straight_table(2, 0.0, 100.0, 10000.0, 300.0);
  d.tailwater_2 = straight_table(2, 0.0, tailwater_level, 20000.0, tailwater_level);
  return d;
}

// The station's output at release q, computed the way the solver does.
double output_at(const CascadeData& d, double s0, double inflow, double q) {
  const double s1 = (inflow - q) * 0.0864 + s0;
  const double z0 = lookup_x_to_y(d.storage_level_2, s0);
  const double z1 = lookup_x_to_y(d.storage_level_2, s1);
  const double h = ((z0 + z1) / 2 - lookup_x_to_y(d.tailwater_2, q)) - 0.6;
  return ((8.5 * q) * h) * 0.001;
}

TEST(SolveRelease, InitialReleaseWithinToleranceIsReturnedUnchanged) {
  const CascadeData d = flat_tailwater_station(50.0);
  // Level 200 m, head 149.4 m: 100 m3/s give 126.99 MW.
  SolverVariant v = built_in_solver(2, 1);
  v.target = 126.995;
  v.tolerance = 0.01;
  v.upper_start = 3000;
  EXPECT_EQ(solve_release(v, d, 5000, 100, 100), 100);
}

TEST(SolveRelease, ToleranceDependsOnTheVariant) {
  const CascadeData d = flat_tailwater_station(50.0);
  // 400 MW accepts 0.01 MW, 241.5 MW only 0.001 MW: a release 0.005 MW off
  // the target is returned by the first and refined by the second.
  const double q400 = 400.0 / (8.5 * 149.4 * 0.001);
  const double near400 = q400 * (1 + 0.005 / 400);
  EXPECT_EQ(solve_release(built_in_solver(2, 3), d, 5000, near400, near400), near400);
  const double q241 = 241.5 / (8.5 * 149.4 * 0.001);
  const double near241 = q241 * (1 + 0.005 / 241.5);
  const double r = solve_release(built_in_solver(2, 4), d, 5000, near241, near241);
  EXPECT_NE(r, near241);
  EXPECT_LE(std::fabs(output_at(d, 5000, near241, r) - 241.5), 0.001);
}

TEST(SolveRelease, ReachableTargetIsMetWithinTolerance) {
  const CascadeData d = flat_tailwater_station(50.0);
  for (int zone = 1; zone <= ZONES; ++zone) {
    const SolverVariant& v = built_in_solver(2, zone);
    for (double inflow : {0.0, 300.0, 2500.0}) {
      const double r = solve_release(v, d, 5000, inflow, inflow);
      EXPECT_LE(std::fabs(output_at(d, 5000, inflow, r) - v.target), v.tolerance)
          << v.target << " MW at inflow " << inflow;
      EXPECT_EQ(solve_release(v, d, 5000, inflow, inflow), r) << "no state between calls";
    }
  }
}

TEST(SolveRelease, UnreachableTargetEndsAtTheUpperStart) {
  CascadeData d;
  d.storage_level_1 = straight_table(2, 0.0, 100.0, 10000.0, 300.0);
  d.tailwater_1 = straight_table(2, 0.0, 195.0, 20000.0, 195.0);  // a head of a few metres
  const double r = solve_release(built_in_solver(1, 1), d, 5000, 100, 100);
  EXPECT_NEAR(r, 5000, 1e-9);
}

TEST(SolveRelease, InitialReleaseAboveTheUpperStartBecomesTheBracketEnd) {
  const CascadeData d = flat_tailwater_station(50.0);
  // 2000 m3/s give far more than 71 MW: the bracket becomes [0, 2000], beyond
  // the upper start of 1500, and the next release tried is 0.6 * 2000.
  const double r = solve_release(built_in_solver(2, 5), d, 5000, 2000, 2000);
  EXPECT_LE(std::fabs(output_at(d, 5000, 2000, r) - 71), 0.001);
  const double q = 71 / (8.5 * 149.4 * 0.001);
  EXPECT_NEAR(r, q, 1.0);
}

TEST(SolveRelease, NegativeReleaseFallsBackToFortySix) {
  // Tail water above the reservoir: negative head. A negative first release
  // overshoots, the next release would be negative and becomes 46 m3/s, which
  // undershoots; the search then stays at 46 m3/s.
  const CascadeData d = flat_tailwater_station(400.0);
  EXPECT_EQ(solve_release(built_in_solver(2, 5), d, 5000, -100, -100), 46);
}

}  // namespace
}  // namespace cascade
