#include "record_features.h"

#include <algorithm>
#include <vector>

namespace cascade {

const std::array<const char*, FEATURE_COUNT> FEATURE_COLUMNS = {
    "mean_annual_inflow_1", "driest_year_inflow_1", "dry_season_mean_1", "longest_dry_run",
    "mean_local_inflow_2",  "mean_local_inflow_3",  "mean_sx",           "mean_gzb"};

const std::array<const char*, FEATURE_COUNT> FEATURE_WORDS = {
    "the mean annual inflow to reservoir 1",
    "the driest year's inflow to reservoir 1",
    "the dry season's mean inflow to reservoir 1",
    "the longest run of years below the median",
    "the mean local inflow to reservoir 2",
    "the mean local inflow to reservoir 3",
    "the mean of the market series sx",
    "the mean of the market series gzb"};

const std::array<const char*, FEATURE_COUNT> FEATURE_UNITS = {"m3/s", "m3/s", "m3/s", "years",
                                                              "m3/s", "m3/s", "",     ""};

namespace {

constexpr int DECEMBER = 7;  // of the hydrological year, May first

// Mean of `values` from `first` over `count` values.
double mean_of(const std::vector<double>& values, std::size_t first, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = first; i < first + count; ++i) sum += values[i];
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0.0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

int longest_run_below(const std::vector<double>& values, double limit) {
  int longest = 0;
  int run = 0;
  for (double v : values) {
    run = v < limit ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

RecordFeatures record_features(const InflowRecord& record, const HydroYears& years) {
  std::vector<double> yearly;
  double dry_sum = 0.0;
  int dry_days = 0;
  for (int y = 0; y < years.count(); ++y) {
    const auto first = static_cast<std::size_t>(years.first_day[y]);
    yearly.push_back(mean_of(record.inflow_1, first, static_cast<std::size_t>(years.length[y])));
    const int dry_first = years.first_day[y] + month_start(DECEMBER, years.length[y]);
    const int dry_end = years.first_day[y] + years.length[y];
    for (int d = dry_first; d < dry_end; ++d) dry_sum += record.inflow_1[d];
    dry_days += dry_end - dry_first;
  }
  const std::size_t days = record.inflow_1.size();
  RecordFeatures f{};
  f[0] = mean_of(yearly, 0, yearly.size());
  f[1] = yearly.empty() ? 0.0 : *std::min_element(yearly.begin(), yearly.end());
  f[2] = dry_days > 0 ? dry_sum / dry_days : 0.0;
  f[3] = longest_run_below(yearly, median_of(yearly));
  f[4] = mean_of(record.local_inflow_2, 0, days);
  f[5] = mean_of(record.local_inflow_3, 0, days);
  f[6] = mean_of(record.sx, 0, std::min(days, record.sx.size()));
  f[7] = mean_of(record.gzb, 0, std::min(days, record.gzb.size()));
  return f;
}

}  // namespace cascade
