// Whether the files of a run that hold one entry per market scenario hold as
// many as the folder's cascade description has scenarios: the typical-year
// file (a record per scenario), the reference prices (a column per scenario)
// and rulesim's series files (four per scenario). A file made for another
// description would give each scenario another scenario's numbers; its part
// is left out of the page, and the page warns.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_inputs.h"

namespace cascade {

struct ScenarioFileCheck {
  // One phrase per file that does not fit, naming it and its count:
  // "水平年效益分析.txt holds the typical-year revenues of 6 scenarios".
  std::vector<std::string> mismatches;
  bool typical_years_fit = true;  // false: the typical-year file is left out
  bool reference_fits = true;     // false: the reference prices are left out
  int reference_columns = 0;      // the values on each row of a reference file that does not fit
  // Scenarios beyond the description's whose series files are in the folder:
  // the first and the last, 0 for none.
  int extra_first = 0;
  int extra_last = 0;
  bool fits() const { return mismatches.empty(); }
};

// Checks the files read into `inputs`; `reference_prices` is the file the
// reference prices were read from.
ScenarioFileCheck check_scenario_files(const RunInputs& inputs,
                                       const std::filesystem::path& reference_prices);

// "3 scenarios", "1 scenario".
std::string scenario_count_text(int count);

// "the description (./cascade.toml) has 3 scenarios" or "the built-in
// description has 6 scenarios".
std::string description_scenarios_text(const CascadeDescription& description);

}  // namespace cascade
