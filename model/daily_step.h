// The simulation calendar and the daily operation of the three reservoirs.
#pragma once

#include <array>
#include <vector>

#include "cascade_data.h"
#include "market.h"
#include "rule_curves.h"

namespace cascade {

constexpr double WATER_BALANCE_FACTOR = 0.0864;  // 10^6 m3 per m3/s and day

enum class SeasonWindow { may_sep, oct_dec, jan_apr };

// year_length[k]: length of calendar year first_year + k, k = 0..years.
using YearLengthTable = std::vector<int>;
YearLengthTable build_year_length(const PeriodDescription& period);

// Window and rule-curve index of one simulated day.
struct CalendarDay {
  SeasonWindow window;
  int curve_day;
};
using Calendar = std::vector<CalendarDay>;

// Walks the hydrological years of the period and calls visit(s, window,
// curve_day) for every day_index s in order.
template <class Visit>
void for_each_day(const YearLengthTable& year_length, Visit&& visit) {
  int s = 0;
  const int years = static_cast<int>(year_length.size()) - 1;
  for (int k = 0; k < years; ++k) {
    const int m = year_length[k] == 366 ? 121 : 120;
    for (int d = m + 1; d <= m + year_length[k + 1]; ++d) {
      SeasonWindow window;
      int curve_day = d;
      if (d <= year_length[k] - 92) {
        window = SeasonWindow::may_sep;
      } else if (d <= year_length[k]) {
        window = SeasonWindow::oct_dec;
      } else {
        window = SeasonWindow::jan_apr;
        curve_day = d - year_length[k];
      }
      visit(s, window, curve_day);
      ++s;
    }
  }
}

// The levels between which the daily operation holds a reservoir's end-of-day
// level, by reservoir and season window, in m.
inline const LevelBounds& level_bounds(const CascadeDescription& description, int reservoir,
                                       SeasonWindow window) {
  const ReservoirDescription& r = description.reservoir[reservoir];
  switch (window) {
    case SeasonWindow::may_sep:
      return r.may_sep;
    case SeasonWindow::oct_dec:
      return r.oct_dec;
    default:
      return r.jan_apr;
  }
}

// The whole period's calendar, day_index -> window and curve_day.
Calendar build_calendar(const YearLengthTable& year_length);

// Per-day working arrays, indexed [reservoir 1..3][day_index]; index 0 unused.
// size_for gives them the period's length, allocating only when it changes.
struct CascadeSeries {
  std::array<DailySeries, 4> inflow{};
  std::array<DailySeries, 4> release{};
  std::array<DailySeries, 4> output{};
  std::array<std::vector<double>, 4> storage{};  // [s] start of day s; days + 1 values
  std::array<std::vector<double>, 4> level{};    // [s] start, [s + 1] end of day s

  void size_for(int days) {
    for (int i = 1; i <= 3; ++i) {
      inflow[i].resize(days);
      release[i].resize(days);
      output[i].resize(days);
      storage[i].resize(days + 1);
      level[i].resize(days + 1);
    }
  }
};

// Flow sums of one scenario per reservoir (index 1..3).
struct ScenarioTotals {
  std::array<double, 4> release_total{};
  std::array<double, 4> generation_flow_total{};
};

// What the reservoir operations of one evaluation read and write.
struct OperationContext {
  const CascadeData& data;
  const RuleCurves& curves;
  CascadeSeries& series;
  ScenarioTotals& totals;
};

double level_from_storage(const CascadeData& data, int reservoir, double storage);
double storage_from_level(const CascadeData& data, int reservoir, double level);

// End-of-day water balance of reservoir i, with the level held inside
// [lower, upper]; a release that the clamp would make negative becomes
// `substitute`.
void clamp_level(OperationContext& ctx, int i, int s, double upper, double lower,
                 double substitute);

// Head, output (cut at the output limit) and generation flow of reservoir i.
void station_output(OperationContext& ctx, int i, int s);

void operate_reservoir_1(OperationContext& ctx, int s, SeasonWindow window, int curve_day);
void operate_reservoir_2(OperationContext& ctx, int s, SeasonWindow window, int curve_day);
void operate_reservoir_3(OperationContext& ctx, int s, SeasonWindow window);

// Reservoirs 1, 2 and 3 of day s, each feeding the next.
void operate_cascade_day(OperationContext& ctx, int s, SeasonWindow window, int curve_day);

// One scenario: every day operates the cascade, then settles the market at
// `demand_level`. storage[i][0] and the sums must be set by the caller.
template <class Recorder>
void simulate_days(OperationContext& ctx, const YearLengthTable& year_length, double demand_level,
                   MarketSeries& market, MarketTotals& market_totals, Recorder& recorder) {
  const CascadeSeries& series = ctx.series;
  for_each_day(year_length, [&](int s, SeasonWindow window, int curve_day) {
    operate_cascade_day(ctx, s, window, curve_day);
    settle_market_day(ctx.data, s, series.output[1][s], series.output[2][s], series.output[3][s],
                      demand_level, market, market_totals, recorder);
  });
}

}  // namespace cascade
