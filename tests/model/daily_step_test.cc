/*
 * Runs single steps of one reservoir's day and compares the release, storage and level they leave
 * with values worked out from the water balance. A test writes the starting storage, the inflow
 * and sometimes a release at index 0, calls one step, then reads the release at index 0 and the
 * resulting storage and level at index 1. The zone tests also place the rule curves around the
 * starting level, which decides the solver that runs. Station output is tested apart from the
 * operation, on levels and releases set by hand.
 */
#include "daily_step.h"

#include <gtest/gtest.h>

#include <memory>

#include "fixture_data.h"
#include "release_solver.h"

namespace cascade {
namespace {

using testing::straight_table;

// One reservoir day on the fixture data set, with all working records owned here.
class ReservoirDay : public ::testing::Test {
 protected:
  void SetUp() override {
    data = testing::fixture_data();
    series->size_for(data.days);
  }

  // Tests fill the series after taking the context and read the totals back from the fixture, so
  // the context has to refer to these members and not to copies of them.
  OperationContext context() { return {data, curves, *series, totals}; }

  // Puts all four curves of both reservoirs on `curve_day` at the given levels.
  void set_curves(int curve_day, std::array<double, 4> res1, std::array<double, 4> res2) {
    // Curves are numbered from 1 and the arrays from 0, so res1[0] becomes curve 1.
    for (int c = 1; c <= 4; ++c) {
      curves.res1[c][curve_day] = res1[c - 1];
      curves.res2[c][curve_day] = res2[c - 1];
    }
  }

  CascadeData data;
  RuleCurves curves;
  std::unique_ptr<CascadeSeries> series = std::make_unique<CascadeSeries>();
  ScenarioTotals totals;
};

TEST_F(ReservoirDay, UpperClampEndsTheDayExactlyAtTheBound) {
  OperationContext ctx = context();
  const double s0 = storage_from_level(data, 1, 391.0);
  series->storage[1][0] = s0;
  series->inflow[1][0] = 3000;
  series->release[1][0] = 0;
  // With no release the day would gain 3000 * 0.0864 = 259.2 of storage and pass 391.8. The clamp
  // sets the end storage to the bound and solves the balance for the release, so level, storage
  // and release still agree with each other.
  clamp_level(ctx, 1, 0, 391.8, 370, 35);
  const double at_bound = storage_from_level(data, 1, 391.8);
  EXPECT_EQ(series->level[1][1], 391.8);
  EXPECT_EQ(series->storage[1][1], at_bound);
  EXPECT_EQ(series->release[1][0], (s0 - at_bound) / 0.0864 + 3000);
}

struct SubstituteCase {
  const char* what;
  int reservoir;
  double start_level, upper, lower, inflow, release, substitute;
};

// In these cases, ending the day on the bound would need a negative release. From level 360 with
// no inflow, reaching 370 means adding water that is not there, so the substitute is released
// instead and the end state follows from it.
TEST_F(ReservoirDay, ImpossibleClampReleaseBecomesTheSubstitute) {
  const SubstituteCase cases[] = {
      {"reservoir 1 below its lower bound with no inflow", 1, 360, 400, 370, 0, 0, 35},
      {"reservoir 3 below its lower bound with no inflow", 3, 55, 80, 59, 0, 0, 46},
      {"reservoir 2 pushed over its upper bound by a negative release", 2, 193.5, 193.6, 170, 0,
       -100, 46},
  };
  for (const SubstituteCase& c : cases) {
    OperationContext ctx = context();
    const int i = c.reservoir;
    const double s0 = storage_from_level(data, i, c.start_level);
    series->storage[i][0] = s0;
    series->inflow[i][0] = c.inflow;
    series->release[i][0] = c.release;
    clamp_level(ctx, i, 0, c.upper, c.lower, c.substitute);
    EXPECT_EQ(series->release[i][0], c.substitute) << c.what;
    // For the first case this is (0 - 35) * 0.0864 + s0, a drop of 3.024 in storage.
    const double s1 = (c.inflow - c.substitute) * 0.0864 + s0;
    EXPECT_EQ(series->storage[i][1], s1) << c.what;
    EXPECT_EQ(series->level[i][1], level_from_storage(data, i, s1)) << c.what;
    // The level stays where the substitute leaves it; it is not clamped again.
    if (c.inflow == 0 && c.release == 0) {
      // The third case is left out because it starts well inside its bounds, and releasing 46 only
      // lowers it from 193.5.
      EXPECT_LT(series->level[i][1], c.lower) << c.what;
    }
  }
}

struct ZoneCase {
  const char* what;
  int reservoir;
  int curve;  // the curve the level sits exactly on
  int zone;   // whose solver runs
  double target;
};

// The solver of zone 1..5 of reservoir i in the built-in description.
const SolverVariant& zone_solver(int i, int zone) {
  // Zones count from 1 and the array from 0, so zone 5 is entry 4.
  return built_in_description().reservoir[i].zone_solver[zone - 1];
}

// A level exactly on curve 1 falls to the zone below it, while one on curve 3 or 4 stays in the
// zone above. Swapping a strict comparison for a non-strict one would pick another solver.
TEST_F(ReservoirDay, LevelOnACurveBelongsToTheZoneAsWritten) {
  const ZoneCase cases[] = {
      {"reservoir 1 on curve 1 is zone 2", 1, 1, 2, 800},
      {"reservoir 1 on curve 3 is zone 3", 1, 3, 3, 800},
      {"reservoir 1 on curve 4 is zone 4", 1, 4, 4, 310},
      {"reservoir 2 on curve 1 is zone 2", 2, 1, 2, 800},
      {"reservoir 2 on curve 3 is zone 3", 2, 3, 3, 400},
      {"reservoir 2 on curve 4 is zone 4", 2, 4, 4, 241.5},
  };
  const int curve_day = 300;  // October: wide bounds
  for (const ZoneCase& c : cases) {
    OperationContext ctx = context();
    const int i = c.reservoir;
    const double s0 = i == 1 ? storage_from_level(data, 1, 385) : storage_from_level(data, 2, 185);
    // Read back from the storage instead of reusing 385 or 185, because a rounding difference in
    // the last digit would put the level beside the curve and not on it.
    const double z = level_from_storage(data, i, s0);
    std::array<double, 4> levels{z + 6, z + 4, z + 2, z};  // usual order, level on curve 4
    // For curve 3 this gives {z + 6, z + 4, z, z - 8}, so the curves stay in falling order and
    // only one of them touches the level.
    for (int k = c.curve; k < 4; ++k) levels[k] -= 8;      // move the lower ones below
    levels[c.curve - 1] = z;
    set_curves(curve_day, levels, levels);
    series->storage[i][0] = s0;
    series->inflow[i][0] = 900;
    if (i == 1) {
      operate_reservoir_1(ctx, 0, SeasonWindow::oct_dec, curve_day);
    } else {
      operate_reservoir_2(ctx, 0, SeasonWindow::oct_dec, curve_day);
    }
    const SolverVariant& expected = zone_solver(i, c.zone);
    // Ties the solver to the target named in the case, so a changed description stops the test
    // before the releases are compared.
    ASSERT_EQ(expected.target, c.target) << c.what;
    EXPECT_EQ(series->release[i][0], solve_release(expected, data, s0, 900, 900)) << c.what;
  }
}

TEST_F(ReservoirDay, ReservoirOneBelowEverythingInAutumnRunsNoSolver) {
  const double s0 = storage_from_level(data, 1, 340);
  // Level 340 lies under the lowest curve, 355, on both curve days. The two calls therefore differ
  // only in season and curve day: October to December passes the inflow on, January to April
  // solves for zone 5.
  set_curves(300, {380, 370, 360, 355}, {190, 185, 180, 175});
  set_curves(30, {380, 370, 360, 355}, {190, 185, 180, 175});
  data.release_limit_1 = straight_table(10, 300, 2000, 410, 2000);
  data.inflow_1[0] = 8000;

  OperationContext ctx = context();
  series->storage[1][0] = s0;
  series->inflow[1][0] = 8000;
  operate_reservoir_1(ctx, 0, SeasonWindow::oct_dec, 300);
  EXPECT_EQ(series->release[1][0], 2000) << "inflow, cut to the maximum release";

  operate_reservoir_1(ctx, 0, SeasonWindow::jan_apr, 30);
  EXPECT_EQ(series->release[1][0], solve_release(zone_solver(1, 5), data, s0, 8000, 8000))
      << "zone 5";
}

TEST_F(ReservoirDay, MinimumReleaseDiffersBetweenReservoirsOneAndTwo) {
  // A maximum release of 20 m3/s, below both minimum releases.
  data.release_limit_1 = straight_table(10, 300, 20, 410, 20);
  // With the maximum below the minimum, the result shows which limit has the last word: 20 for
  // reservoir 1, 46 for reservoir 2.
  data.release_limit_2 = straight_table(16, 100, 20, 210, 20);
  set_curves(300, {390, 385, 380, 375}, {195, 190, 185, 180});
  OperationContext ctx = context();
  series->storage[1][0] = storage_from_level(data, 1, 387);
  series->storage[2][0] = storage_from_level(data, 2, 187);
  series->inflow[1][0] = 100;
  series->inflow[2][0] = 100;
  operate_reservoir_1(ctx, 0, SeasonWindow::oct_dec, 300);
  operate_reservoir_2(ctx, 0, SeasonWindow::oct_dec, 300);
  EXPECT_EQ(series->release[1][0], 20) << "reservoir 1: the maximum wins";
  EXPECT_EQ(series->release[2][0], 46) << "reservoir 2: the minimum wins";
}

TEST_F(ReservoirDay, ReservoirThreePassesItsInflowUpToTheMaximum) {
  OperationContext ctx = context();
  const double s0 = storage_from_level(data, 3, 70);
  series->storage[3][0] = s0;
  series->inflow[3][0] = 500;
  operate_reservoir_3(ctx, 0, SeasonWindow::oct_dec);
  EXPECT_EQ(series->release[3][0], 500);
  EXPECT_EQ(series->storage[3][1], s0);

  // The maximum is read at the starting level, 70. The surplus of 300 stays in the reservoir and
  // adds 300 * 0.0864 = 25.92 of storage, which is why the level must rise.
  const double qmax = lookup_x_to_y(data.release_limit_3, 70);
  series->inflow[3][0] = qmax + 300;
  operate_reservoir_3(ctx, 0, SeasonWindow::oct_dec);
  EXPECT_EQ(series->release[3][0], qmax);
  EXPECT_GT(series->level[3][1], 70);
}

TEST_F(ReservoirDay, StationOutputLimitSpillAndDryHead) {
  OperationContext ctx = context();
  // Output limit far below what 3000 m3/s give: output cut, water spilled.
  series->level[2][0] = series->level[2][1] = 190;
  series->release[2][0] = 3000;
  station_output(ctx, 2, 0);
  // Head is the mean of the day's first and last level, less the tail water at the full release
  // and a loss of 0.6. Spilled water still counts towards the tail water.
  const double head = (190.0 + 190.0) / 2 - lookup_x_to_y(data.tailwater_2, 3000) - 0.6;
  const double limit = lookup_x_to_y(data.output_limit_2, head);
  EXPECT_EQ(series->output[2][0], limit);
  EXPECT_EQ(totals.release_total[2], 3000);
  // Output is 8.5 * flow * head / 1000, solved here for the flow that yields the limit. The
  // release total keeps all 3000, and the difference is the spill.
  EXPECT_EQ(totals.generation_flow_total[2], limit * 1000 / (8.5 * head));
  EXPECT_LT(totals.generation_flow_total[2], 3000);

  // Tail water above the reservoir: no head, no water through the turbines.
  series->level[3][0] = series->level[3][1] = 45;
  series->release[3][0] = 100;
  station_output(ctx, 3, 0);
  EXPECT_EQ(totals.generation_flow_total[3], 0);
}

}  // namespace
}  // namespace cascade
