// What a robust search minimises: three robustness measures of a candidate
// over the search's records, each a column of robustness.csv computed as
// rulerobust computes it (robustness_rows), each turned into a minimised value
// the way the classic objectives are: a measure that is better higher
// (revenue, guarantee rate, share_meeting) as 200 - value, one that is better
// lower (spill rate, a standard deviation) as it is. The result file shows
// f1 = 200 - objective 1, f2 = 200 - objective 2 and f3 = objective 3, so the
// first two measures are better higher and the third better lower: the file
// then shows the measures' own values.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "robustness_measures.h"

namespace cascade {

constexpr int ROBUST_OBJECTIVES = 3;

// The columns of robustness.csv that a search can rank by. Regret is not one:
// it measures a candidate against the others of its front, which a search
// changes from one generation to the next.
enum class MeasureKind { historical, mean, sd, p10, p90, worst, share_meeting };

struct RobustMeasure {
  MeasureKind kind = MeasureKind::p10;
  int value = 0;  // revenue, guarantee or spill (ROBUST_VALUE_NAMES); not used by share_meeting
  bool operator==(const RobustMeasure&) const = default;
};

using RobustMeasures = std::array<RobustMeasure, ROBUST_OBJECTIVES>;

inline constexpr const char* DEFAULT_ROBUST_OBJECTIVES = "p10_revenue,p10_guarantee,p90_spill";

// "p10_revenue", "share_meeting": the measure's column in robustness.csv.
std::string measure_name(const RobustMeasure& measure);
// The three names separated by commas, as --objectives takes them.
std::string measures_text(const RobustMeasures& measures);

// Revenue and guarantee measures and share_meeting are better higher; spill
// measures and every standard deviation better lower.
bool better_higher(const RobustMeasure& measure);

// Reads "p10_revenue,p10_guarantee,p90_spill". A one-line message for a name
// that is no such column, a regret, a measure given twice, another number of
// measures than three, a first or second measure that is better lower or a
// third that is better higher, and share_meeting without thresholds
// (`thresholds` false).
std::optional<std::string> parse_robust_measures(const std::string& text, bool thresholds,
                                                 RobustMeasures& measures);

// Whether a measure needs the candidate's values on the data set's own record.
bool needs_historical(const RobustMeasures& measures);

// The measure's value in a row of robustness.csv.
double measure_value(const RobustnessRow& row, const RobustMeasure& measure);

// The measure's value as the search minimises it: 200 - value or value.
double minimised(const RobustMeasure& measure, double value);

// The minimised measures of one candidate from its values on the records in
// record order (and on the data set's own record), through robustness_rows as
// rulerobust computes its columns: bit for bit the same numbers.
std::array<double, ROBUST_OBJECTIVES> robust_objectives(
    const RobustMeasures& measures, const std::vector<Requirement>& requirements,
    const RecordValues& historical, std::span<const RecordValues> values);

}  // namespace cascade
