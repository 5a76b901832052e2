// The daily operation of the three reservoirs, written once over a look-up
// policy (PlainLookups or FastLookups of station_lookups.h).
#pragma once

#include <array>

#include "daily_step.h"
#include "release_solver.h"

namespace cascade {

template <class Lookups>
class DailyOperation {
 public:
  DailyOperation(const Lookups& look, const RuleCurves& curves, CascadeSeries& series,
                 ScenarioTotals& totals)
      : look_(look),
        d_(look.data().description),
        curves_(curves),
        inflow_1_(look.data().inflow_1.data()),
        local_inflow_2_(look.data().local_inflow_2.data()),
        local_inflow_3_(look.data().local_inflow_3.data()),
        totals_(totals) {
    // The series' own arrays, so that a day's values are one step away.
    for (int i = 1; i <= 3; ++i) {
      inflow_[i] = series.inflow[i].data();
      release_[i] = series.release[i].data();
      output_[i] = series.output[i].data();
      storage_[i] = series.storage[i].data();
      level_[i] = series.level[i].data();
    }
  }

  void clamp_level(int i, int s, double upper, double lower, double substitute) {
    storage_[i][s + 1] = (inflow_[i][s] - release_[i][s]) * WATER_BALANCE_FACTOR + storage_[i][s];
    level_[i][s + 1] = look_.level_from_storage(i, storage_[i][s + 1]);
    if (level_[i][s + 1] > upper) hold_at_bound(i, s, upper, substitute);
    if (level_[i][s + 1] < lower) hold_at_bound(i, s, lower, substitute);
  }

  void station_output(int i, int s) {
    const ReservoirDescription& st = d_.reservoir[i];
    totals_.release_total[i] += release_[i][s];
    const double tw = look_.tailwater(i, release_[i][s]);
    const double head = (level_[i][s] + level_[i][s + 1]) / 2 - tw - st.head_loss;
    const double max_output = look_.output_limit(i, head);
    output_[i][s] = st.output_coefficient * head * release_[i][s] * 0.001;
    if (output_[i][s] >= max_output) output_[i][s] = max_output;
    // A station without head passes no water through its turbines.
    const double generation_flow =
        head > 0 ? output_[i][s] * 1000 / (st.output_coefficient * head) : 0.0;
    totals_.generation_flow_total[i] += generation_flow;
  }

  void reservoir_1(int s, SeasonWindow window, int curve_day) {
    const double z = start_day(1, s);
    const auto& rc = curves_.res1;
    const double c1 = rc[1][curve_day], c2 = rc[2][curve_day];
    const double c3 = rc[3][curve_day], c4 = rc[4][curve_day];
    if (z > c1) {
      solve(zone_solver(1, 1), 1, s);
    } else if (c1 >= z && z >= c2) {
      solve(zone_solver(1, 2), 1, s);
    } else if (c2 >= z && z >= c3) {
      solve(zone_solver(1, 3), 1, s);
    } else if (c3 > z && z >= c4) {
      solve(zone_solver(1, 4), 1, s);
    } else if (c4 > z && (window != SeasonWindow::oct_dec || z >= d_.oct_dec_zone5_floor)) {
      solve(zone_solver(1, 5), 1, s);
    }
    // The minimum applies only to a release below the maximum.
    const double qmax = look_.release_limit(1, z);
    if (release_[1][s] >= qmax) {
      release_[1][s] = qmax;
    } else if (release_[1][s] <= d_.reservoir[1].min_release) {
      release_[1][s] = d_.reservoir[1].min_release;
    }
    finish_day(1, s, window);
  }

  void reservoir_2(int s, SeasonWindow window, int curve_day) {
    const double z = start_day(2, s);
    const auto& rc = curves_.res2;
    const double c1 = rc[1][curve_day], c2 = rc[2][curve_day];
    const double c3 = rc[3][curve_day], c4 = rc[4][curve_day];
    if (z > c1) {
      solve(zone_solver(2, 1), 2, s);
    } else if (c1 >= z && z >= c2) {
      solve(zone_solver(2, 2), 2, s);
    } else if (c2 >= z && z >= c3) {
      solve(zone_solver(2, 3), 2, s);
    } else if (c3 > z && z >= c4) {
      solve(zone_solver(2, 4), 2, s);
    } else if (c4 > z) {
      solve(zone_solver(2, 5), 2, s);
    }
    // Two independent limits: the minimum wins over a maximum below it.
    const double qmax = look_.release_limit(2, z);
    if (release_[2][s] >= qmax) release_[2][s] = qmax;
    if (release_[2][s] <= d_.reservoir[2].min_release) release_[2][s] = d_.reservoir[2].min_release;
    finish_day(2, s, window);
  }

  void reservoir_3(int s, SeasonWindow window) {
    const double z = start_day(3, s);
    const double qmax = look_.release_limit(3, z);
    if (release_[3][s] >= qmax) release_[3][s] = qmax;
    finish_day(3, s, window);
  }

  // A day of reservoir 1 or 2 in two halves around its release search, for
  // callers that run the searches of several rules side by side. The first
  // half starts the day and decides the zone: it returns the zone's solver, or
  // nullptr when none runs. The caller stores the search's result with
  // set_release, then the second half applies the limits and ends the day.
  // Together they do exactly what reservoir_1 and reservoir_2 do.
  const SolverVariant* reservoir_1_zone(int s, SeasonWindow window, int curve_day) {
    const double z = start_day(1, s);
    const auto& rc = curves_.res1;
    const double c1 = rc[1][curve_day], c2 = rc[2][curve_day];
    const double c3 = rc[3][curve_day], c4 = rc[4][curve_day];
    if (z > c1) return &zone_solver(1, 1);
    if (c1 >= z && z >= c2) return &zone_solver(1, 2);
    if (c2 >= z && z >= c3) return &zone_solver(1, 3);
    if (c3 > z && z >= c4) return &zone_solver(1, 4);
    if (c4 > z && (window != SeasonWindow::oct_dec || z >= d_.oct_dec_zone5_floor)) {
      return &zone_solver(1, 5);
    }
    return nullptr;
  }

  void reservoir_1_limits(int s, SeasonWindow window) {
    const double qmax = look_.release_limit(1, level_[1][s]);
    if (release_[1][s] >= qmax) {
      release_[1][s] = qmax;
    } else if (release_[1][s] <= d_.reservoir[1].min_release) {
      release_[1][s] = d_.reservoir[1].min_release;
    }
    finish_day(1, s, window);
  }

  const SolverVariant* reservoir_2_zone(int s, int curve_day) {
    const double z = start_day(2, s);
    const auto& rc = curves_.res2;
    const double c1 = rc[1][curve_day], c2 = rc[2][curve_day];
    const double c3 = rc[3][curve_day], c4 = rc[4][curve_day];
    if (z > c1) return &zone_solver(2, 1);
    if (c1 >= z && z >= c2) return &zone_solver(2, 2);
    if (c2 >= z && z >= c3) return &zone_solver(2, 3);
    if (c3 > z && z >= c4) return &zone_solver(2, 4);
    if (c4 > z) return &zone_solver(2, 5);
    return nullptr;
  }

  void reservoir_2_limits(int s, SeasonWindow window) {
    const double qmax = look_.release_limit(2, level_[2][s]);
    if (release_[2][s] >= qmax) release_[2][s] = qmax;
    if (release_[2][s] <= d_.reservoir[2].min_release) release_[2][s] = d_.reservoir[2].min_release;
    finish_day(2, s, window);
  }

  // What a release search of reservoir i on day s starts from: the start-of-day
  // storage, the inflow and the provisional release.
  double start_storage(int i, int s) const { return storage_[i][s]; }
  double inflow(int i, int s) const { return inflow_[i][s]; }
  double release(int i, int s) const { return release_[i][s]; }
  void set_release(int i, int s, double q) { release_[i][s] = q; }

  // The inflows of reservoirs 1, 2 and 3 on day s, each set just before that
  // reservoir's day.
  void set_inflow_1(int s) { inflow_[1][s] = inflow_1_[s]; }
  void set_inflow_2(int s) { inflow_[2][s] = release_[1][s] + local_inflow_2_[s]; }
  void set_inflow_3(int s) { inflow_[3][s] = release_[2][s] + local_inflow_3_[s]; }

  void cascade_day(int s, SeasonWindow window, int curve_day) {
    inflow_[1][s] = inflow_1_[s];
    reservoir_1(s, window, curve_day);
    inflow_[2][s] = release_[1][s] + local_inflow_2_[s];
    reservoir_2(s, window, curve_day);
    inflow_[3][s] = release_[2][s] + local_inflow_3_[s];
    reservoir_3(s, window);
  }

 private:
  // The solver of zone 1..5 of reservoir i.
  const SolverVariant& zone_solver(int i, int zone) const {
    return d_.reservoir[i].zone_solver[zone - 1];
  }

  // Provisional release = inflow; the start level is derived anew from the storage.
  double start_day(int i, int s) {
    release_[i][s] = inflow_[i][s];
    level_[i][s] = look_.level_from_storage(i, storage_[i][s]);
    return level_[i][s];
  }

  // The zone's solver, started from the provisional release (the inflow).
  void solve(const SolverVariant& variant, int i, int s) {
    release_[i][s] = look_.solve(variant, storage_[i][s], inflow_[i][s], release_[i][s]);
  }

  // Moves the end-of-day level to `bound` by changing the release; a negative
  // release becomes `substitute` and the level stays where that leaves it.
  void hold_at_bound(int i, int s, double bound, double substitute) {
    level_[i][s + 1] = bound;
    storage_[i][s + 1] = look_.storage_from_level(i, bound);
    release_[i][s] = (storage_[i][s] - storage_[i][s + 1]) / WATER_BALANCE_FACTOR + inflow_[i][s];
    if (release_[i][s] < 0) {
      release_[i][s] = substitute;
      storage_[i][s + 1] = (inflow_[i][s] - release_[i][s]) * WATER_BALANCE_FACTOR + storage_[i][s];
      level_[i][s + 1] = look_.level_from_storage(i, storage_[i][s + 1]);
    }
  }

  void finish_day(int i, int s, SeasonWindow window) {
    const LevelBounds& b = level_bounds(d_, i, window);
    clamp_level(i, s, b.upper, b.lower, d_.reservoir[i].substitute_release);
    station_output(i, s);
  }

  const Lookups& look_;
  const CascadeDescription& d_;
  const RuleCurves& curves_;
  // The data set's daily inflows.
  const double* inflow_1_;
  const double* local_inflow_2_;
  const double* local_inflow_3_;
  // The arrays of the series, by reservoir 1..3 (sized for the period
  // before the operation starts).
  std::array<double*, 4> inflow_{}, release_{}, output_{}, storage_{}, level_{};
  ScenarioTotals& totals_;
};

}  // namespace cascade
