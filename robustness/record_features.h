// Summary features of an inflow record, computed from its series: what a
// planner can see of a future before running a rule in it, and what scenario
// discovery describes the failures of a rule by.
//
//   mean_annual_inflow_1   mean over the hydrological years of each year's
//                          mean daily inflow to reservoir 1 (m3/s)
//   driest_year_inflow_1   the lowest of those yearly means (m3/s)
//   dry_season_mean_1      mean daily inflow to reservoir 1 from 1 December
//                          to 30 April, over every year (m3/s)
//   longest_dry_run        the longest run of consecutive years whose mean
//                          inflow to reservoir 1 lies below the median of the
//                          record's yearly means (years)
//   mean_local_inflow_2    mean daily local inflow to reservoir 2 (m3/s)
//   mean_local_inflow_3    mean daily local inflow to reservoir 3 (m3/s)
//   mean_sx, mean_gzb      mean of each market series over the period's days
#pragma once

#include <array>

#include "inflow_record.h"
#include "synthetic_records.h"

namespace cascade {

constexpr int FEATURE_COUNT = 8;
// The features' columns in the records file, in the order above.
extern const std::array<const char*, FEATURE_COUNT> FEATURE_COLUMNS;
// What each feature is, in a planner's words ("the dry season's mean inflow
// to reservoir 1"), and its unit ("m3/s", "years", "" for the market series).
extern const std::array<const char*, FEATURE_COUNT> FEATURE_WORDS;
extern const std::array<const char*, FEATURE_COUNT> FEATURE_UNITS;

using RecordFeatures = std::array<double, FEATURE_COUNT>;

// The features of `record`, whose series cover the hydrological years `years`.
RecordFeatures record_features(const InflowRecord& record, const HydroYears& years);

}  // namespace cascade
