#include "robust_pick.h"

#include <array>

namespace cascade {

namespace {

// A pointer to member lets one entry serve each of the values, whichever ValueSpread it is applied
// to.
struct Measure {
  const char* name;
  double ValueSpread::*field;
  // The spread over the records and the regrets are better small whatever
  // the value; the others follow their value.
  bool smaller_is_better;
};

constexpr std::array<Measure, 8> MEASURES = {{
    {"historical", &ValueSpread::historical, false},
    {"mean", &ValueSpread::mean, false},
    {"sd", &ValueSpread::sd, true},
    {"p10", &ValueSpread::p10, false},
    {"p90", &ValueSpread::p90, false},
    {"worst", &ValueSpread::worst, false},
    {"regret", &ValueSpread::regret, true},
    {"max_regret", &ValueSpread::max_regret, true},
}};

constexpr std::string_view SHARE_MEETING = "share_meeting";

// The tie-breaker of every column: revenue is the first value.
double p10_revenue(const RobustnessRow& row) {
  return row.value[0].p10;
}

// Whether a is better than b in the column.
bool better(const RobustColumn& column, double a, double b) {
  return column.higher_is_better ? a > b : a < b;
}

}  // namespace

std::optional<RobustColumn> robust_column(std::string_view name) {
  // The -1 and the null pointer mark the one column outside the value spreads, so column_value has
  // to test value before it uses spread.
  if (name == SHARE_MEETING) return RobustColumn{std::string(name), true, -1, nullptr};
  for (int value = 0; value < ROBUST_VALUES; ++value) {
    for (const Measure& measure : MEASURES) {
      if (name != std::string(measure.name) + "_" + ROBUST_VALUE_NAMES[value]) continue;
      // For sd_revenue the measure is better small, so higher is false although more revenue is
      // better; for p10_revenue both conditions hold and the highest wins.
      const bool higher = !measure.smaller_is_better && higher_is_better(value);
      return RobustColumn{std::string(name), higher, value, measure.field};
    }
  }
  return std::nullopt;
}

RobustColumn default_robust_column(bool thresholds) {
  return *robust_column(thresholds ? "share_meeting" : "p10_revenue");
}

std::optional<double> column_value(const RobustColumn& column, const RobustnessRow& row) {
  if (column.value < 0) return row.share_meeting;
  return row.value[column.value].*column.spread;
}

RobustChoice best_robust_row(const std::vector<RobustnessRow>& rows, const RobustColumn& column) {
  // By (column, p10_revenue, position).
  const auto beats = [&](const RobustnessRow& a, const RobustnessRow& b) {
    const double ca = *column_value(column, a);
    const double cb = *column_value(column, b);
    if (ca != cb) return better(column, ca, cb);
    if (p10_revenue(a) != p10_revenue(b)) return p10_revenue(a) > p10_revenue(b);
    return a.position < b.position;
  };
  RobustChoice choice;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (beats(rows[i], rows[choice.row])) choice.row = i;
  const RobustnessRow& best = rows[choice.row];
  // Counts include the best row. With share_meeting 0.9 in three rows, p10_revenue 150, 152, 152
  // and positions 4, 7, 2, position 2 wins, tied is 3 and tied_on_p10 is 2.
  choice.tied = 0;
  choice.tied_on_p10 = 0;
  for (const RobustnessRow& row : rows) {
    if (*column_value(column, row) != *column_value(column, best)) continue;
    ++choice.tied;
    if (p10_revenue(row) == p10_revenue(best)) ++choice.tied_on_p10;
  }
  return choice;
}

}  // namespace cascade
