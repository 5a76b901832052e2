/*
 * Builds the calendar and offers the daily operation as free functions over a context. Each
 * operation wraps the context's series and totals by reference in a temporary DailyOperation, so
 * results land in the caller's arrays and nothing is kept between calls. Days must run in order,
 * because day s starts from the storage that day s - 1 wrote.
 */
#include "daily_step.h"

#include "daily_operation.h"
#include "station_lookups.h"

namespace cascade {
namespace {

DailyOperation<PlainLookups> plain(OperationContext& ctx, const PlainLookups& look) {
  return {look, ctx.curves, ctx.series, ctx.totals};
}

}  // namespace

YearLengthTable build_year_length(const PeriodDescription& period) {
  // One entry more than the years, because for_each_day reads year_length[k + 1] for the days from
  // January on.
  YearLengthTable t(period.years + 1);
  for (int k = 0; k <= period.years; ++k) t[k] = calendar_year_length(period.first_year + k);
  return t;
}

Calendar build_calendar(const YearLengthTable& year_length) {
  Calendar cal;
  for_each_day(year_length, [&](int, SeasonWindow window, int curve_day) {
    // The day index can be dropped: visits come in order from 0, so an entry's position is its
    // day.
    cal.push_back({window, curve_day});
  });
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
  // A named local, since the operation keeps only a reference to it.
  const PlainLookups look(ctx.data);
  plain(ctx, look).clamp_level(i, s, upper, lower, substitute);
}

void station_output(OperationContext& ctx, int i, int s) {
  const PlainLookups look(ctx.data);
  plain(ctx, look).station_output(i, s);
}

void operate_reservoir_1(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  const PlainLookups look(ctx.data);
  plain(ctx, look).reservoir_1(s, window, curve_day);
}

void operate_reservoir_2(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  const PlainLookups look(ctx.data);
  plain(ctx, look).reservoir_2(s, window, curve_day);
}

void operate_reservoir_3(OperationContext& ctx, int s, SeasonWindow window) {
  const PlainLookups look(ctx.data);
  plain(ctx, look).reservoir_3(s, window);
}

void operate_cascade_day(OperationContext& ctx, int s, SeasonWindow window, int curve_day) {
  const PlainLookups look(ctx.data);
  plain(ctx, look).cascade_day(s, window, curve_day);
}

}  // namespace cascade
