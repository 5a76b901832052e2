// What the values of My_NSGA2.txt are: the weighted values of the data set's
// own record after a classic search, or the robustness measures a robust
// search (ruleopt --records N) ranked by over its synthetic records, which its
// exact file names ("# objectives:", "# records:", ...). The page names the
// values and says where they come from by what is read here.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "json_text.h"
#include "run_inputs.h"

namespace cascade {

// The measures and records of a robust search, as its exact file notes them.
struct RobustSearch {
  std::array<std::string, 3> measures;  // "p10_revenue", ...: the columns of f1, f2 and f3
  std::string records;                  // "20"
  std::string method;                   // "bootstrap" or "generator"
  std::string records_seed;
  std::string inflow_scale;
  std::string spread;
};

// The robust search of the folder's exact file; nothing for a classic search
// or without an exact file that belongs to My_NSGA2.txt.
std::optional<RobustSearch> robust_search(const RunInputs& inputs);

// "p10 revenue over 20 records", "share of the 20 records meeting the
// thresholds", "revenue on the historical record".
std::string measure_words(const std::string& measure, const std::string& records);

// The unit of a measure: that of its value (a guarantee rate's names the
// firm output, in MW), a share for share_meeting.
std::string measure_unit(const std::string& measure, double firm_output);

// The note at the top of the front section: the records the front was
// searched on and what its three values are.
std::string robust_front_note(const RobustSearch& search);

// The words of robustness.csv's "# sample:" line as the page shows them:
// "in-sample", "partly in-sample" or "out-of-sample (fresh records)".
std::string sample_label(const std::string& sample);

// Under the key "search": the measures and records of a robust search, or
// null for a classic one.
void write_search_data(JsonText& json, const RunInputs& inputs);

}  // namespace cascade
