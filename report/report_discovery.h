// The discovery section of the report: where a candidate misses the
// planner's thresholds over the records of rulerobust --vary, as PRIM found
// it (discovery.csv, with the records file it names). The section draws the
// peeling trajectory, lists the chosen box's limits and draws the records on
// the box's two main dimensions, met or missed. The pair is shown when it
// belongs to the candidates of My_NSGA2.txt and to the folder's data set; the
// page warns and leaves the section out otherwise. Without discovery.csv the
// page has no trace of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json_text.h"
#include "report_data.h"
#include "run_inputs.h"

namespace cascade {

// The most records the section's scatter draws per candidate; a larger run
// is thinned to every k-th record, and the page says so.
inline constexpr int DISCOVERY_POINTS = 5000;

// Matches discovery.csv and its records file to My_NSGA2.txt: both made for
// it (their "# front:" lines), of the same records, every candidate looked at
// one of its positions with the misses its met_<position> column counts, and,
// when the folder's data set is there (`current`), made from it.
DiscoveryCheck check_discovery(const RunInputs& inputs, std::optional<std::uint32_t> current);

// The paragraph rulerobust printed for the candidate, said again from the
// file (the same words: discovery_summary of scenario_discovery.h).
std::string discovery_sentence(const DiscoveryFileContent& content,
                               const DiscoveredCandidate& candidate);

// The two dimensions the records are drawn on: the box's kept limits, the
// strongest (lowest quasi-p-value) first, then its lifted ones, then the mean
// annual and the dry season's inflow to reservoir 1.
std::pair<int, int> main_dimensions(const DiscoveredCandidate& candidate);

// The section of the page, heading included, and its link in the page's
// navigation; both empty without discovery.csv.
std::string discovery_section(const RunInputs& inputs, const ReportFindings& findings);
std::string discovery_link(const RunInputs& inputs);

// The data the page draws the section from, under the key "discovery";
// nothing at all when the file is not shown.
void write_discovery_data(JsonText& json, const RunInputs& inputs, const ReportFindings& findings);

}  // namespace cascade
