// Whether rulesim's result files in the run folder belong to the rule of
// xinput.txt: its rule curves drawn again from the genes against
// rule_curves.txt and rule_curves2.txt, and, when the data set is there, its
// weighted results computed again against the multi-scenario file. A rule
// picked after the last rulesim run leaves files of another rule behind.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "run_inputs.h"

namespace cascade {

struct SimulationCheck {
  bool curves_checked = false;  // xinput.txt and at least one rule-curve file found
  bool curves_match = true;
  bool weighted_checked = false;  // also the data set and the multi-scenario file
  bool weighted_match = true;
  std::string first_difference;  // where the first difference lies, for the user
  bool mismatch() const { return !curves_match || !weighted_match; }
};

// Values are compared as rulesim prints them (six significant digits).
SimulationCheck check_simulation_files(
    const RunInputs& inputs, const std::optional<std::vector<ScenarioResult>>& rule_scenarios);

}  // namespace cascade
