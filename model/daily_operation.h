// The daily operation of the three reservoirs, written once over a look-up
// policy (PlainLookups or FastLookups of station_lookups.h).
#pragma once

#include "daily_step.h"
#include "release_solver.h"

namespace cascade {

template <class Lookups>
class DailyOperation {
 public:
  DailyOperation(const Lookups& look, const RuleCurves& curves, CascadeSeries& series,
                 ScenarioTotals& totals)
      : look_(look), d_(look.data().description), curves_(curves), c_(series), totals_(totals) {}

  void clamp_level(int i, int s, double upper, double lower, double substitute) {
    c_.storage[i][s + 1] =
        (c_.inflow[i][s] - c_.release[i][s]) * WATER_BALANCE_FACTOR + c_.storage[i][s];
    c_.level[i][s + 1] = look_.level_from_storage(i, c_.storage[i][s + 1]);
    if (c_.level[i][s + 1] > upper) hold_at_bound(i, s, upper, substitute);
    if (c_.level[i][s + 1] < lower) hold_at_bound(i, s, lower, substitute);
  }

  void station_output(int i, int s) {
    const ReservoirDescription& st = d_.reservoir[i];
    totals_.release_total[i] += c_.release[i][s];
    const double tw = look_.tailwater(i, c_.release[i][s]);
    const double head = (c_.level[i][s] + c_.level[i][s + 1]) / 2 - tw - st.head_loss;
    const double max_output = look_.output_limit(i, head);
    c_.output[i][s] = st.output_coefficient * head * c_.release[i][s] * 0.001;
    if (c_.output[i][s] >= max_output) c_.output[i][s] = max_output;
    // A station without head passes no water through its turbines.
    const double generation_flow =
        head > 0 ? c_.output[i][s] * 1000 / (st.output_coefficient * head) : 0.0;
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
    if (c_.release[1][s] >= qmax) {
      c_.release[1][s] = qmax;
    } else if (c_.release[1][s] <= d_.reservoir[1].min_release) {
      c_.release[1][s] = d_.reservoir[1].min_release;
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
    if (c_.release[2][s] >= qmax) c_.release[2][s] = qmax;
    if (c_.release[2][s] <= d_.reservoir[2].min_release)
      c_.release[2][s] = d_.reservoir[2].min_release;
    finish_day(2, s, window);
  }

  void reservoir_3(int s, SeasonWindow window) {
    const double z = start_day(3, s);
    const double qmax = look_.release_limit(3, z);
    if (c_.release[3][s] >= qmax) c_.release[3][s] = qmax;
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
    const double qmax = look_.release_limit(1, c_.level[1][s]);
    if (c_.release[1][s] >= qmax) {
      c_.release[1][s] = qmax;
    } else if (c_.release[1][s] <= d_.reservoir[1].min_release) {
      c_.release[1][s] = d_.reservoir[1].min_release;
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
    const double qmax = look_.release_limit(2, c_.level[2][s]);
    if (c_.release[2][s] >= qmax) c_.release[2][s] = qmax;
    if (c_.release[2][s] <= d_.reservoir[2].min_release)
      c_.release[2][s] = d_.reservoir[2].min_release;
    finish_day(2, s, window);
  }

  // What a release search of reservoir i on day s starts from: the start-of-day
  // storage, the inflow and the provisional release.
  double start_storage(int i, int s) const { return c_.storage[i][s]; }
  double inflow(int i, int s) const { return c_.inflow[i][s]; }
  double release(int i, int s) const { return c_.release[i][s]; }
  void set_release(int i, int s, double q) { c_.release[i][s] = q; }

  // The inflows of reservoirs 1, 2 and 3 on day s, each set just before that
  // reservoir's day.
  void set_inflow_1(int s) { c_.inflow[1][s] = look_.data().inflow_1[s]; }
  void set_inflow_2(int s) { c_.inflow[2][s] = c_.release[1][s] + look_.data().local_inflow_2[s]; }
  void set_inflow_3(int s) { c_.inflow[3][s] = c_.release[2][s] + look_.data().local_inflow_3[s]; }

  void cascade_day(int s, SeasonWindow window, int curve_day) {
    const CascadeData& data = look_.data();
    c_.inflow[1][s] = data.inflow_1[s];
    reservoir_1(s, window, curve_day);
    c_.inflow[2][s] = c_.release[1][s] + data.local_inflow_2[s];
    reservoir_2(s, window, curve_day);
    c_.inflow[3][s] = c_.release[2][s] + data.local_inflow_3[s];
    reservoir_3(s, window);
  }

 private:
  // The solver of zone 1..5 of reservoir i.
  const SolverVariant& zone_solver(int i, int zone) const {
    return d_.reservoir[i].zone_solver[zone - 1];
  }

  // Provisional release = inflow; the start level is derived anew from the storage.
  double start_day(int i, int s) {
    c_.release[i][s] = c_.inflow[i][s];
    c_.level[i][s] = look_.level_from_storage(i, c_.storage[i][s]);
    return c_.level[i][s];
  }

  // The zone's solver, started from the provisional release (the inflow).
  void solve(const SolverVariant& variant, int i, int s) {
    c_.release[i][s] = look_.solve(variant, c_.storage[i][s], c_.inflow[i][s], c_.release[i][s]);
  }

  // Moves the end-of-day level to `bound` by changing the release; a negative
  // release becomes `substitute` and the level stays where that leaves it.
  void hold_at_bound(int i, int s, double bound, double substitute) {
    c_.level[i][s + 1] = bound;
    c_.storage[i][s + 1] = look_.storage_from_level(i, bound);
    c_.release[i][s] =
        (c_.storage[i][s] - c_.storage[i][s + 1]) / WATER_BALANCE_FACTOR + c_.inflow[i][s];
    if (c_.release[i][s] < 0) {
      c_.release[i][s] = substitute;
      c_.storage[i][s + 1] =
          (c_.inflow[i][s] - c_.release[i][s]) * WATER_BALANCE_FACTOR + c_.storage[i][s];
      c_.level[i][s + 1] = look_.level_from_storage(i, c_.storage[i][s + 1]);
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
  CascadeSeries& c_;
  ScenarioTotals& totals_;
};

}  // namespace cascade
