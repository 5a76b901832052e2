// Synthetic inflow records of the data set's period, made from its historical
// record by one of two methods:
//
// bootstrap  whole hydrological years (1 May to 30 April) drawn with
//            replacement, every series of a year taken together;
// generator  monthly flows of every site drawn from the record's monthly
//            log-flow statistics and month-to-month correlation (also across
//            the turn of the year), then spread over the days with the daily
//            pattern of a historical month that is near in volume.
//
// Record i of a seed is always the same whatever else is made: it comes from
// a random stream of its own, so records can be made on any thread or rank.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "inflow_record.h"

namespace cascade {

enum class RecordMethod { bootstrap, generator };

// "bootstrap" or "generator".
const char* record_method_name(RecordMethod method);
std::optional<RecordMethod> record_method_from_name(const std::string& name);

struct RecordSettings {
  RecordMethod method = RecordMethod::bootstrap;
  std::uint64_t seed = 1;
  // Stress factors: every synthetic flow times `inflow_scale` (0.9 = ten per
  // cent drier), and each month's log flow moved from the record's mean log
  // flow of that month by `spread` times its own distance (1.2 = wet months
  // wetter and dry months drier).
  double inflow_scale = 1.0;
  double spread = 1.0;
};

// Number of flow series made together: the inflow to reservoir 1 and the two
// local inflows.
constexpr int FLOW_SITES = 3;
constexpr int MONTHS = 12;  // of a hydrological year, May first

// The hydrological years of a data set: where each starts and how long it is.
struct HydroYears {
  std::vector<int> first_day;  // day index of its 1 May
  std::vector<int> length;     // 365 or 366
  int count() const { return static_cast<int>(length.size()); }
};
HydroYears hydro_years(const CascadeData& data);

// Days of month m (0 = May .. 11 = April) in a hydrological year of `length` days.
int month_length(int month, int year_length);
// Day in its hydrological year at which month m starts.
int month_start(int month, int year_length);

// What the generator learns from the record, per site: mean and standard
// deviation of each month's log flow (of the month's mean daily flow) over the
// historical years, and the upper Cholesky factor of the correlation of all
// months of a record: within a year as the record's months correlate, and
// from each of November..April to each of May..October of the next year as
// they correlate across the turn of the year.
struct MonthlyStatistics {
  // [year][site][month]: the month's mean daily flow.
  std::vector<std::array<std::array<double, MONTHS>, FLOW_SITES>> flow;
  // [year][site][month]: (log flow - mean) / standard deviation.
  std::vector<std::array<std::array<double, MONTHS>, FLOW_SITES>> standard;
  std::array<std::array<double, MONTHS>, FLOW_SITES> log_mean{};
  std::array<std::array<double, MONTHS>, FLOW_SITES> log_sd{};
  // Per site, row-major, (12 years) x (12 years): U with U^T U the record's
  // correlation (made positive definite where it is not).
  std::array<std::vector<double>, FLOW_SITES> record_factor;
};

// The monthly part of the statistics alone (flow, standard, log_mean, log_sd;
// no correlation): what stressing a made record month by month needs. A
// one-line message for a month with no flow, whose logarithm does not exist.
std::optional<std::string> fit_monthly_statistics(const CascadeData& data, const HydroYears& years,
                                                  MonthlyStatistics& statistics);

// Makes the records of one setting from a data set's historical record. Fitted
// once, then shared read-only by every thread that makes records.
class RecordMaker {
 public:
  // The data set must outlive the maker. A one-line message in `problem` when
  // its record cannot serve the method (fewer than two years for the generator,
  // a month with no flow, whose logarithm does not exist).
  RecordMaker(const CascadeData& data, const RecordSettings& settings,
              std::optional<std::string>& problem);

  // Record `index` (0-based) of the settings' seed, into `record` (its
  // series are sized on the first call and reused).
  void make(int index, InflowRecord& record) const;

  // For the generator's tests and the Python module.
  const MonthlyStatistics& statistics() const { return stats_; }
  const HydroYears& years() const { return years_; }
  const RecordSettings& settings() const { return settings_; }

 private:
  void make_bootstrap(std::uint64_t stream, InflowRecord& record) const;
  void make_generated(std::uint64_t stream, InflowRecord& record) const;

  const CascadeData& data_;
  RecordSettings settings_;
  HydroYears years_;
  MonthlyStatistics stats_;
};

}  // namespace cascade
