// The parts of the report page that depend on the run folder: which inputs were
// found, the notes on what is missing or stale, the tables that show numbers as
// the files write them, and the chart boxes the script draws into. The page
// template (report.html) holds each section's element and heading; these
// functions give what goes inside.
#pragma once

#include <string>

#include "report_data.h"
#include "run_inputs.h"

namespace cascade {

// The warnings at the top of the page (see report_warnings.h). Empty when all
// is in order.
std::string alerts(const RunInputs& inputs, const ReportFindings& findings);

std::string inventory_table(const RunInputs& inputs);
std::string front_section(const RunInputs& inputs, const ReportFindings& findings);
std::string explorer_section(const RunInputs& inputs, const ReportFindings& findings);
// "Reshape a rule": what an edited rule's values are, and the box the rule
// editor fills; only the note of why not when the page cannot use its model.
std::string editor_section(const RunInputs& inputs, const ReportFindings& findings);
std::string curves_section(const RunInputs& inputs, const ReportFindings& findings);
std::string daily_section(const RunInputs& inputs, const ReportFindings& findings);
std::string typical_years_section(const RunInputs& inputs, const ReportFindings& findings);
std::string weighted_section(const RunInputs& inputs, const ReportFindings& findings);
// "Weighted results of the 3 scenarios": the description's count.
std::string weighted_heading(const RunInputs& inputs);
std::string history_section(const RunInputs& inputs);

}  // namespace cascade
