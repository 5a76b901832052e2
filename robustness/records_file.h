// The records file that rulerobust writes with --vary or --discover
// (records.csv beside the robustness file): what each record of the run was
// made with and what it looks like, so that another classifier than PRIM can
// be brought to it.
//
//   # rulerobust records 1.4.0
//   # front: My_NSGA2.txt
//   # records: 100
//   # method: bootstrap
//   # seed: 1
//   # inflow scale: 1
//   # spread: 1
//   # vary: inflow-scale=0.8:1.2,season-shift=-20:20     ("none" without)
//   # require: guarantee>=95,spill<=20                   ("none" without)
//   # data set fingerprint: 1a2b3c4d
//   record,inflow_scale,season_shift,spread,market_level,mean_annual_inflow_1,...,mean_gzb,met_3
//   1,0.93,-4,1,1,868.1,...,1
//
// One row per record (from 1): the four factors the record was made with (its
// inflow scale and spread in all, the run's times the drawn ones; its season
// shift in days; its market level), its features (record_features.h), and
// for each candidate of a discovery a column met_<position>, 1 where the
// candidate meets every threshold on the record and 0 where it misses. Every
// number has 17 significant digits; the values of "# key:" lines are escaped
// as in robustness.csv.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record_factors.h"
#include "record_features.h"

namespace cascade {

// The file's name beside the robustness file.
inline constexpr const char* RECORDS_FILE = "records.csv";

// How the records were made.
struct RecordsRun {
  std::string version;
  std::string front;  // the result file's name
  int records = 0;
  std::string method;
  std::uint64_t seed = 1;
  double inflow_scale = 1.0;
  double spread = 1.0;
  std::string vary;     // as factor_ranges_text writes it; "" for none
  std::string require;  // as requirements_text writes it; "" for none
  std::uint32_t fingerprint = 0;
};

// Per record: its factors (applied, see above) and features; per candidate of
// a discovery, whether it meets the thresholds on each record.
struct RecordTable {
  std::vector<std::array<double, FACTOR_COUNT>> factors;
  std::vector<RecordFeatures> features;
  std::vector<int> met_positions;
  std::vector<std::vector<unsigned char>> met;  // [candidate][record], 1 = met

  int records() const { return static_cast<int>(features.size()); }
};

// The column names, in order, from "record" to the last met_<position>.
std::vector<std::string> records_columns(const std::vector<int>& met_positions);

std::string records_text(const RecordsRun& run, const RecordTable& table);

// Reads a records file; a one-line message naming the file (and the line)
// for one that is not of rulerobust, or whose rows do not match its header.
std::optional<std::string> read_records_file(const std::filesystem::path& path, RecordsRun& run,
                                             RecordTable& table);

}  // namespace cascade
