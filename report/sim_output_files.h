// Readers for the files that rulesim leaves in a run folder, and for the
// reference prices of the data set. Series come back in day_index order
// (day 0 = 1 May of the period's first year), whatever the record order of
// the file; `days` is the period's length.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "result_files.h"

namespace cascade {

constexpr int RESERVOIRS = 3;
constexpr int CURVES_PER_RESERVOIR = 4;
constexpr int CURVE_FILE_DAYS = 366;

using DaySeriesValues = std::vector<double>;  // a value per day, day_index order
using ReservoirSeries = std::array<DaySeriesValues, RESERVOIRS>;
using CurveSet = std::array<std::vector<double>, CURVES_PER_RESERVOIR>;  // days 1..366

// A number as the file writes it and as it reads.
struct ShownNumber {
  std::string text;
  double value = 0.0;
};

// Reads the output or price file of a scenario (one value per record).
std::optional<std::string> read_single_series(int days, const std::filesystem::path& path,
                                              const std::string& shown_name,
                                              DaySeriesValues& series);

// Reads the level or release file of a scenario (reservoirs 1, 2, 3 per record).
std::optional<std::string> read_reservoir_series(int days, const std::filesystem::path& path,
                                                 const std::string& shown_name,
                                                 ReservoirSeries& series);

// Reads rule_curves.txt or rule_curves2.txt: per day of the year 1..366 the
// four curves of the reservoir, topmost first.
std::optional<std::string> read_curve_file(const std::filesystem::path& path,
                                           const std::string& shown_name, CurveSet& curves);

// Reads the typical-year file: per scenario the revenues of typical years
// 1..3 (scenario k at [k - 1]). A file of whole records for another number of
// scenarios than the description's `scenarios` (one of a rulesim run on
// another description) is read as it is: the caller compares its size.
using TypicalYearTable = std::vector<std::array<ShownNumber, TYPICAL_YEARS>>;
std::optional<std::string> read_typical_year_file(int scenarios, const std::filesystem::path& path,
                                                  const std::string& shown_name,
                                                  TypicalYearTable& table);

// The weighted results of the multi-scenario file, in the order of the file.
struct WeightedSummary {
  ShownNumber revenue;     // mean annual revenue
  ShownNumber guarantee;   // % of days
  ShownNumber spill;       // % of released water
  ShownNumber generation;  // 100 GWh per year
  ShownNumber price_gap;   // % against the reference price
};
std::optional<std::string> read_multi_scenario_file(const std::filesystem::path& path,
                                                    const std::string& shown_name,
                                                    WeightedSummary& summary);

// Reads the reference prices of the data set (COR_PRICE.txt): a row per day of
// K values, column k belonging to scenario k. Like the model's loader it
// reads the first days x K numbers and ignores anything after them. When
// every row holds another number of values than the description's K
// `scenarios` (the prices of another description), it reads them by row:
// `prices` then holds as many series as the rows hold values, which the
// caller compares with K.
using ReferencePrices = std::vector<DaySeriesValues>;  // [k - 1][day]
std::optional<std::string> read_reference_prices(int days, int scenarios,
                                                 const std::filesystem::path& path,
                                                 const std::string& shown_name,
                                                 ReferencePrices& prices);

// How many values every row of a file holds, when each row that holds any
// holds as many; nothing when the rows differ or the file cannot be read.
std::optional<std::size_t> values_per_row(const std::filesystem::path& path);

}  // namespace cascade
