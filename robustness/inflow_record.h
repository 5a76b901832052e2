// An inflow record: the daily series of a data set that synthetic years
// replace (the inflow to reservoir 1, the local inflows to reservoirs 2 and 3,
// and the two market series), as one value per day of the period.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"

namespace cascade {

struct InflowRecord {
  DailySeries inflow_1;
  DailySeries local_inflow_2;
  DailySeries local_inflow_3;
  // The market series, one value more than the period's days, as loaded.
  std::vector<double> sx;
  std::vector<double> gzb;
};

// The data set's own series.
InflowRecord historical_record(const CascadeData& data);

// Puts the record's series in place of the data set's own.
void put_record(const InflowRecord& record, CascadeData& data);

// A one-line message when the record does not fit the data set's period (a
// series of another length) or holds a value that is not a finite number or a
// negative flow; `source` names the record in it.
std::optional<std::string> record_problem(const CascadeData& data, const InflowRecord& record,
                                          const std::string& source);

// Writes the record as a data folder that every program reads: the station
// files of `data_dir` (and its cascade.toml and COR_PRICE.txt when there)
// copied, and the four series files written from the record, each value with
// 17 significant digits so that they read back as the very doubles. `folder`
// is created; a message naming the file on failure.
std::optional<std::string> write_record_folder(const std::filesystem::path& data_dir,
                                               const InflowRecord& record,
                                               const std::filesystem::path& folder);

}  // namespace cascade
