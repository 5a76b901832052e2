// Uncertain factors drawn per record over ranges, for exploring where a rule
// fails: each record of a run gets its own value of every varied factor,
// drawn by a Latin hypercube over the run's records, and the factors are put
// on the record once it is made. A factor that is not varied keeps the value
// the run's settings give every record.
//
//   inflow-scale  every flow of the record (the inflow to reservoir 1 and the
//                 two local inflows) times the factor; on top of --inflow-scale
//   season-shift  the three inflow series moved later in time by the factor,
//                 rounded to whole days (negative: earlier), around the whole
//                 record: the last days of the record come round to its start
//   spread        each month's log flow moved from the historical mean of
//                 that month by the factor times its own distance (wet months
//                 wetter, dry months drier); on top of --spread
//   market-level  both market series (sx and gzb, which add the supply of
//                 others to the market) times the factor: above 1 the market
//                 is better supplied and its prices lower
//
// Spread, season shift, inflow scale and market level are put on in this
// order: the spread works on the months as the record was made, the shift
// then moves the season, and the scale does not move the spread's centre.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "inflow_record.h"
#include "synthetic_records.h"

namespace cascade {

enum class Factor { inflow_scale, season_shift, spread, market_level };
constexpr int FACTOR_COUNT = 4;

// "inflow-scale", "season-shift", "spread", "market-level": as --vary names them.
const char* factor_name(Factor factor);
// "inflow_scale", ...: the factor's column in the records file.
const char* factor_column(Factor factor);
std::optional<Factor> factor_from_name(const std::string& name);

// The widest season shift, in days either way: half a year.
constexpr double MAX_SEASON_SHIFT = 183.0;

// The range over which a factor is drawn.
struct FactorRange {
  Factor factor = Factor::inflow_scale;
  double low = 1.0;
  double high = 1.0;
};

// Parses "inflow-scale=0.8:1.2,season-shift=-20:20" (each factor at most once,
// any order, LOW <= HIGH; inflow-scale above 0, spread and market-level at
// least 0, season-shift within MAX_SEASON_SHIFT days). A one-line message for
// anything else.
std::optional<std::string> parse_factor_ranges(const std::string& text,
                                               std::vector<FactorRange>& ranges);
// The ranges as parse_factor_ranges takes them, each number with 17
// significant digits; "" for none.
std::string factor_ranges_text(const std::vector<FactorRange>& ranges);

// A Latin hypercube of `records` points over `ranges` (McKay et al. 1979):
// each range cut into `records` equal strata, one uniform draw in each, the
// strata of the factors paired by independent random permutations. Returns
// value[r * ranges.size() + k], factor k of record r. Each factor draws from a
// stream of its own (the seed and the factor mixed), so a factor's values do
// not change when another factor is added; they do depend on the number of
// records, whose count sets the strata.
std::vector<double> latin_hypercube(std::span<const FactorRange> ranges, int records,
                                    std::uint64_t seed);

// The factors put on one record (1 and 0 where nothing changes).
struct RecordFactors {
  double inflow_scale = 1.0;
  int season_shift = 0;  // days later
  double spread = 1.0;
  double market_level = 1.0;
};

// The factors of every record of a run, and how they are put on a record.
// Built once, shared read-only by every thread; the same on every MPI rank.
class RecordVariation {
 public:
  // `data` (the data set the records are made from) must outlive it. A
  // one-line message in `problem` when the spread cannot be put on its
  // records (a month without flow).
  RecordVariation(const CascadeData& data, const RecordSettings& settings,
                  std::vector<FactorRange> ranges, int records,
                  std::optional<std::string>& problem);

  int records() const { return static_cast<int>(factors_.size()); }
  const std::vector<FactorRange>& ranges() const { return ranges_; }
  // The factors drawn for record `index`, relative to the run's settings.
  const RecordFactors& factors(int index) const { return factors_[index]; }
  // What record `index` has in all, as the records file shows it: the
  // settings' inflow scale and spread times the drawn ones.
  std::array<double, FACTOR_COUNT> applied(int index) const;

  // Puts the factors of record `index` on `record`, made by the run's maker.
  void apply(int index, InflowRecord& record) const;

 private:
  void apply_spread(double spread, InflowRecord& record) const;

  RecordSettings settings_;
  std::vector<FactorRange> ranges_;
  std::vector<RecordFactors> factors_;
  HydroYears years_;
  MonthlyStatistics statistics_;  // fitted only when the spread is varied
};

}  // namespace cascade
