#include "daily_step.h"

#include "release_solver.h"

namespace cascade {
namespace {

struct Station {
  double output_coefficient;
  double head_loss;
};
constexpr Station STATIONS[4] = {{0, 0}, {8.5, 0.6}, {8.5, 0.6}, {8.4, 0.3}};

constexpr double RES1_MIN_RELEASE = 35.0;
constexpr double RES2_MIN_RELEASE = 46.0;
constexpr double RES1_SUBSTITUTE = 35.0;
constexpr double RES23_SUBSTITUTE = 46.0;
constexpr double RES1_OCT_DEC_ZONE5_FLOOR = 350.0;

struct LevelBounds {
  double upper;
  double lower;
};

LevelBounds bounds(int reservoir, SeasonWindow window) {
  const bool summer = window == SeasonWindow::may_sep;
  switch (reservoir) {
    case 1:
      return summer ? LevelBounds{391.8, 370.0} : LevelBounds{400.0, 350.0};
    case 2:
      return summer ? LevelBounds{193.6, 170.0} : LevelBounds{200.0, 160.0};
    default:
      return summer ? LevelBounds{79.0, 59.0} : LevelBounds{80.0, 59.0};
  }
}

// Moves the end-of-day level of reservoir i to `bound` by changing the
// release; a negative release becomes `substitute` and the level stays where
// that release leaves it.
void hold_at_bound(OperationContext& ctx, int i, int s, double bound, double substitute) {
  CascadeSeries& c = ctx.series;
  c.level[i][s + 1] = bound;
  c.storage[i][s + 1] = storage_from_level(ctx.data, i, bound);
  c.release[i][s] = (c.storage[i][s] - c.storage[i][s + 1]) / WATER_BALANCE_FACTOR + c.inflow[i][s];
  if (c.release[i][s] < 0) {
    c.release[i][s] = substitute;
    c.storage[i][s + 1] = (c.inflow[i][s] - c.release[i][s]) * WATER_BALANCE_FACTOR + c.storage[i][s];
    c.level[i][s + 1] = level_from_storage(ctx.data, i, c.storage[i][s + 1]);
  }
}

// Start of the day skeleton: provisional release = inflow, start level from storage.
double start_day(OperationContext& ctx, int i, int s) {
  CascadeSeries& c = ctx.series;
  c.release[i][s] = c.inflow[i][s];
  c.level[i][s] = level_from_storage(ctx.data, i, c.storage[i][s]);
  return c.level[i][s];
}

void finish_day(OperationContext& ctx, int i, int s, SeasonWindow window, double substitute) {
  const LevelBounds b = bounds(i, window);
  clamp_level(ctx, i, s, b.upper, b.lower, substitute);
  station_output(ctx, i, s);
}

}  // namespace

YearLengthTable build_year_length() {
  YearLengthTable t{};
  for (int k = 0; k < static_cast<int>(t.size()); ++k) t[k] = (2008 + k) % 4 == 0 ? 366 : 365;
  return t;
}

Calendar build_calendar(const YearLengthTable& year_length) {
  Calendar cal{};
  for_each_day(year_length,
               [&](int s, SeasonWindow window, int curve_day) { cal[s] = {window, curve_day}; });
  return cal;
}

double level_from_storage(const CascadeData& data, int reservoir, double storage) {
  return lookup_x_to_y(storage_level_table(data, reservoir), storage);
}

double storage_from_level(const CascadeData& data, int reservoir, double level) {
  return lookup_y_to_x(storage_level_table(data, reservoir), level);
}

void clamp_level(OperationContext& ctx, int i, int s, double upper, double lower,
                 double substitute) {
  CascadeSeries& c = ctx.series;
  c.storage[i][s + 1] = (c.inflow[i][s] - c.release[i][s]) * WATER_BALANCE_FACTOR + c.storage[i][s];
  c.level[i][s + 1] = level_from_storage(ctx.data, i, c.storage[i][s + 1]);
  if (c.level[i][s + 1] > upper) hold_at_bound(ctx, i, s, upper, substitute);
  if (c.level[i][s + 1] < lower) hold_at_bound(ctx, i, s, lower, substitute);
}

void station_output(OperationContext& ctx, int i, int s) {
  CascadeSeries& c = ctx.series;
  const Station& st = STATIONS[i];
  ctx.totals.release_total[i] += c.release[i][s];
  const double tw = lookup_x_to_y(tailwater_table(ctx.data, i), c.release[i][s]);
  const double head = (c.level[i][s] + c.level[i][s + 1]) / 2 - tw - st.head_loss;
  const double max_output = lookup_x_to_y(output_limit_table(ctx.data, i), head);
  c.output[i][s] = st.output_coefficient * head * c.release[i][s] * 0.001;
  if (c.output[i][s] >= max_output) c.output[i][s] = max_output;
  // A station without head passes no water through its turbines.
  const double generation_flow =
      head > 0 ? c.output[i][s] * 1000 / (st.output_coefficient * head) : 0.0;
  ctx.totals.generation_flow_total[i] += generation_flow;
}

void operate_reservoir_1(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  CascadeSeries& c = ctx.series;
  const double z = start_day(ctx, 1, s);
  const RuleCurves& rc = ctx.curves;
  const double c1 = rc.res1[1][curve_day], c2 = rc.res1[2][curve_day];
  const double c3 = rc.res1[3][curve_day], c4 = rc.res1[4][curve_day];
  const double s0 = c.storage[1][s], inflow = c.inflow[1][s], q = c.release[1][s];
  if (z > c1) {
    c.release[1][s] = solve_release_1_1600(ctx.data, s0, inflow, q);
  } else if (c1 >= z && z >= c2) {
    c.release[1][s] = solve_release_1_800(ctx.data, s0, inflow, q);
  } else if (c2 >= z && z >= c3) {
    c.release[1][s] = solve_release_1_800(ctx.data, s0, inflow, q);
  } else if (c3 > z && z >= c4) {
    c.release[1][s] = solve_release_1_310(ctx.data, s0, inflow, q);
  } else if (c4 > z && (window != SeasonWindow::oct_dec || z >= RES1_OCT_DEC_ZONE5_FLOOR)) {
    c.release[1][s] = solve_release_1_241_5(ctx.data, s0, inflow, q);
  }
  const double qmax = lookup_x_to_y(ctx.data.release_limit_1, z);
  if (c.release[1][s] >= qmax) {
    c.release[1][s] = qmax;
  } else if (c.release[1][s] <= RES1_MIN_RELEASE) {
    c.release[1][s] = RES1_MIN_RELEASE;
  }
  finish_day(ctx, 1, s, window, RES1_SUBSTITUTE);
}

void operate_reservoir_2(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  CascadeSeries& c = ctx.series;
  const double z = start_day(ctx, 2, s);
  const RuleCurves& rc = ctx.curves;
  const double c1 = rc.res2[1][curve_day], c2 = rc.res2[2][curve_day];
  const double c3 = rc.res2[3][curve_day], c4 = rc.res2[4][curve_day];
  const double s0 = c.storage[2][s], inflow = c.inflow[2][s], q = c.release[2][s];
  if (z > c1) {
    c.release[2][s] = solve_release_2_1100(ctx.data, s0, inflow, q);
  } else if (c1 >= z && z >= c2) {
    c.release[2][s] = solve_release_2_800(ctx.data, s0, inflow, q);
  } else if (c2 >= z && z >= c3) {
    c.release[2][s] = solve_release_2_400(ctx.data, s0, inflow, q);
  } else if (c3 > z && z >= c4) {
    c.release[2][s] = solve_release_2_241_5(ctx.data, s0, inflow, q);
  } else if (c4 > z) {
    c.release[2][s] = solve_release_2_71(ctx.data, s0, inflow, q);
  }
  const double qmax = lookup_x_to_y(ctx.data.release_limit_2, z);
  if (c.release[2][s] >= qmax) c.release[2][s] = qmax;
  if (c.release[2][s] <= RES2_MIN_RELEASE) c.release[2][s] = RES2_MIN_RELEASE;
  finish_day(ctx, 2, s, window, RES23_SUBSTITUTE);
}

void operate_reservoir_3(OperationContext& ctx, int s, SeasonWindow window) {
  CascadeSeries& c = ctx.series;
  const double z = start_day(ctx, 3, s);
  const double qmax = lookup_x_to_y(ctx.data.release_limit_3, z);
  if (c.release[3][s] >= qmax) c.release[3][s] = qmax;
  finish_day(ctx, 3, s, window, RES23_SUBSTITUTE);
}

void operate_cascade_day(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  CascadeSeries& c = ctx.series;
  c.inflow[1][s] = ctx.data.inflow_1[s];
  operate_reservoir_1(ctx, s, window, curve_day);
  c.inflow[2][s] = c.release[1][s] + ctx.data.local_inflow_2[s];
  operate_reservoir_2(ctx, s, window, curve_day);
  c.inflow[3][s] = c.release[2][s] + ctx.data.local_inflow_3[s];
  operate_reservoir_3(ctx, s, window);
}

}  // namespace cascade
