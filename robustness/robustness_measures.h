// How a candidate fares over many inflow records: for each of its three values
// (revenue, guarantee rate, spill rate, as the result file shows them) the
// spread over the records, its regret against the best candidate of each
// record, and the share of records in which it meets the planner's thresholds.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cascade {

constexpr int ROBUST_VALUES = 3;
// "revenue", "guarantee", "spill": the names of the values in thresholds and columns.
extern const std::array<const char*, ROBUST_VALUES> ROBUST_VALUE_NAMES;
// Revenue and guarantee are better higher, spill lower.
inline bool higher_is_better(int value) {
  return value != 2;
}

// The three values of one candidate on one record.
using RecordValues = std::array<double, ROBUST_VALUES>;

// One threshold: value >= limit (revenue, guarantee) or value <= limit (spill).
struct Requirement {
  int value = 0;
  bool at_least = true;
  double limit = 0.0;
};

// Parses "revenue>=95,guarantee>=90,spill<=5" (any of the three, each at most
// once, in any order; ">=" for revenue and guarantee, "<=" for spill). A
// one-line message for anything else.
std::optional<std::string> parse_requirements(const std::string& text,
                                              std::vector<Requirement>& requirements);
// The thresholds as parse_requirements takes them, each limit with 17
// significant digits; "" for none.
std::string requirements_text(const std::vector<Requirement>& requirements);
bool meets(const RecordValues& values, const std::vector<Requirement>& requirements);

// The spread of one value of one candidate over the records.
struct ValueSpread {
  double historical = 0.0;  // on the data set's own record
  double mean = 0.0;
  double sd = 0.0;  // sample standard deviation (n - 1); 0 for one record
  double p10 = 0.0;
  double p90 = 0.0;
  double worst = 0.0;       // lowest revenue or guarantee, highest spill
  double regret = 0.0;      // mean shortfall against the record's best candidate
  double max_regret = 0.0;  // largest such shortfall
};

struct RobustnessRow {
  int position = 0;  // the candidate's position in the result file
  std::array<ValueSpread, ROBUST_VALUES> value{};
  // Share of records (0..1) that meet every threshold; none without thresholds.
  std::optional<double> share_meeting;
};

// The p-quantile (0 <= p <= 1) of `sorted` (ascending, not empty) by linear
// interpolation between the order statistics at (n - 1) p.
double quantile(std::span<const double> sorted, double p);

// The rows of every candidate. values[c * record_count + r] holds candidate c
// on record r; historical[c] on the data set's own record. Sums run over the
// records in record order, so the result does not depend on how the records
// were shared out.
std::vector<RobustnessRow> robustness_rows(std::span<const int> positions,
                                           std::span<const RecordValues> historical,
                                           std::span<const RecordValues> values, int record_count,
                                           const std::vector<Requirement>& requirements);

}  // namespace cascade
