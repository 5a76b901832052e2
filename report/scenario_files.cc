#include "scenario_files.h"

#include "data_text.h"
#include "result_files.h"

namespace cascade {
namespace {

// Far more scenarios than any description holds: the search for series files
// beyond the description's stops there.
constexpr int EXTRA_SCENARIOS_LOOKED_AT = 1000;

bool any_series_file_of(const std::filesystem::path& folder, int k) {
  for (const SeriesKind kind :
       {SeriesKind::output, SeriesKind::level, SeriesKind::release, SeriesKind::price}) {
    if (something_is_at(folder / series_file_name(k, kind))) return true;
  }
  return false;
}

void check_typical_years(const RunInputs& inputs, ScenarioFileCheck& check) {
  if (!inputs.typical_years) return;
  const int found = static_cast<int>(inputs.typical_years->size());
  if (found == inputs.description.scenario_count()) return;
  check.typical_years_fit = false;
  check.mismatches.push_back(std::string(TYPICAL_YEAR_SHOWN) +
                             " holds the typical-year revenues of " + scenario_count_text(found));
}

// The prices were read when every row holds one per scenario; a file that is
// there without them holds rows of another width.
void check_reference(const RunInputs& inputs, const std::filesystem::path& reference_prices,
                     ScenarioFileCheck& check) {
  if (inputs.scenarios.empty() || inputs.scenarios[0].reference ||
      !something_is_at(reference_prices)) {
    return;
  }
  check.reference_fits = false;
  check.reference_columns = static_cast<int>(values_per_row(reference_prices).value_or(0));
  check.mismatches.push_back(reference_prices.filename().string() + " holds " +
                             std::to_string(check.reference_columns) + " reference prices a day");
}

void check_extra_series(const RunInputs& inputs, ScenarioFileCheck& check) {
  const int count = inputs.description.scenario_count();
  int last = count;
  while (last < count + EXTRA_SCENARIOS_LOOKED_AT && any_series_file_of(inputs.folder, last + 1)) {
    ++last;
  }
  if (last == count) return;
  check.extra_first = count + 1;
  check.extra_last = last;
  const std::string first = series_file_name(count + 1, SeriesKind::output);
  check.mismatches.push_back("rulesim's series files of " +
                             (last == count + 1
                                  ? "scenario " + std::to_string(last) + " (" + first
                                  : "scenarios " + std::to_string(count + 1) + " to " +
                                        std::to_string(last) + " (" + first + " ... " +
                                        series_file_name(last, SeriesKind::price)) +
                             ") are in the folder");
}

}  // namespace

std::string scenario_count_text(int count) {
  return std::to_string(count) + (count == 1 ? " scenario" : " scenarios");
}

std::string description_scenarios_text(const CascadeDescription& description) {
  const std::string count = scenario_count_text(description.scenario_count());
  if (description.checksum.empty()) return "the built-in description has " + count;
  return "the description (" + description.source + ") has " + count;
}

ScenarioFileCheck check_scenario_files(const RunInputs& inputs,
                                       const std::filesystem::path& reference_prices) {
  ScenarioFileCheck check;
  check_typical_years(inputs, check);
  check_reference(inputs, reference_prices, check);
  check_extra_series(inputs, check);
  return check;
}

}  // namespace cascade
