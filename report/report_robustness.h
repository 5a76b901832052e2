// The robustness section of the report: how each candidate of My_NSGA2.txt fares
// over the synthetic inflow records of robustness.csv, which rulerobust writes
// beside the result file. The file is shown when it holds exactly the
// candidates of My_NSGA2.txt; the page warns when it cannot be read, is of
// other candidates, or was made from another data set than the folder's.
// Without robustness.csv the page has no trace of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_text.h"
#include "report_data.h"
#include "robustness_measures.h"
#include "run_inputs.h"

namespace cascade {

// Matches the rows of robustness.csv to the candidates of My_NSGA2.txt, as
// rulepick does (match_robustness, robustness_match.h). `current` is the
// fingerprint of the folder's data set when its files are all there. The file
// is set aside when it cannot be read or is of another front: made for
// another result file (its "# front:" line), positions that are not those of
// the candidates, or, made on the search's own data set (the fingerprint of
// My_NSGA2.exact.csv), historical values that are not the candidates' values.
RobustnessCheck check_robustness(const RunInputs& inputs, std::optional<std::uint32_t> current);

// Whether the records were made from a data set other than the folder's (told
// by the fingerprints; unknown counts as not).
bool robustness_of_other_data_set(const RunInputs& inputs, const ReportFindings& findings);

// The section of the page, heading included, and its link in the page's
// navigation; both empty without robustness.csv.
std::string robustness_section(const RunInputs& inputs, const ReportFindings& findings);
std::string robustness_link(const RunInputs& inputs);

// The thresholds in words: "a weighted revenue of at least 95, a weighted
// guarantee rate of at least 90 % and a weighted spill rate of at most 5 %".
std::string requirement_words(const std::vector<Requirement>& requirements);

// How the records were made, in words: how many, by which method, with which
// seed and stress factors.
std::string records_caption(const RobustnessRun& run, const RunInputs& inputs);

// The data the page draws the section and the explorer's robustness columns
// from, under the key "robustness"; nothing at all when the file is not shown.
void write_robustness_data(JsonText& json, const RunInputs& inputs, const ReportFindings& findings);

}  // namespace cascade
