#include "simulation_check.h"

#include <cstdio>
#include <memory>

#include "evaluation.h"
#include "result_files.h"

namespace cascade {
namespace {

// A value as rulesim's text stream writes it.
std::string as_written(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// The first day and curve where `file` differs from `built`, or empty.
std::string curve_difference(const std::array<DailyCurve, 5>& built, const CurveSet& file,
                             const char* file_name) {
  for (int day = 1; day <= CURVE_FILE_DAYS; ++day) {
    for (int c = 1; c <= CURVES_PER_RESERVOIR; ++c) {
      const std::string expected = as_written(built[c][day]);
      const std::string found = as_written(file[c - 1][day - 1]);
      if (expected != found) {
        return std::string(file_name) + " holds " + found + " m for curve " + std::to_string(c) +
               " on day " + std::to_string(day) + " of the year; the genes of xinput.txt give " +
               expected + " m";
      }
    }
  }
  return {};
}

void check_curves(const RunInputs& inputs, SimulationCheck& check) {
  if (!inputs.rule || (!inputs.curves_1 && !inputs.curves_2)) return;
  check.curves_checked = true;
  const auto curves = std::make_unique<RuleCurves>();
  build_rule_curves(decode_rule(*inputs.rule, inputs.description), inputs.description, *curves);
  std::string difference;
  if (inputs.curves_1)
    difference = curve_difference(curves->res1, *inputs.curves_1, "rule_curves.txt");
  if (difference.empty() && inputs.curves_2) {
    difference = curve_difference(curves->res2, *inputs.curves_2, "rule_curves2.txt");
  }
  if (!difference.empty()) {
    check.curves_match = false;
    check.first_difference = difference;
  }
}

void check_weighted(const RunInputs& inputs, const std::vector<ScenarioResult>& scenarios,
                    SimulationCheck& check) {
  if (!inputs.weighted) return;
  check.weighted_checked = true;
  WeightedResults weighted;
  const CascadeDescription& description = inputs.description;
  for (int k = 1; k <= description.scenario_count(); ++k) {
    add_weighted(weighted, scenarios[k], description.scenario_weight(k));
  }
  const std::tuple<const char*, double, double> rows[] = {
      {"mean annual revenue", weighted.weighted_revenue, inputs.weighted->revenue.value},
      {"guarantee rate", weighted.weighted_guarantee, inputs.weighted->guarantee.value},
      {"spill rate", weighted.weighted_spill, inputs.weighted->spill.value}};
  for (const auto& [name, expected, found] : rows) {
    if (as_written(expected) == as_written(found)) continue;
    check.weighted_match = false;
    if (check.first_difference.empty()) {
      check.first_difference = std::string("the multi-scenario file holds a weighted ") + name +
                               " of " + as_written(found) + "; xinput.txt gives " +
                               as_written(expected) + " on the data set of the folder";
    }
    return;
  }
}

}  // namespace

SimulationCheck check_simulation_files(
    const RunInputs& inputs, const std::optional<std::vector<ScenarioResult>>& rule_scenarios) {
  SimulationCheck check;
  check_curves(inputs, check);
  if (rule_scenarios) check_weighted(inputs, *rule_scenarios, check);
  return check;
}

}  // namespace cascade
