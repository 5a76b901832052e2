// The report page: one HTML file that carries its data, its charting runtime and
// its script inline, so that it opens offline and makes no network request. The
// page is the template report.html with its slots filled: the parts that depend
// on the run (report_sections.h), the data as one JSON payload (report_data.h),
// the runtime, the style sheet and the script.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart_runtime.h"
#include "report_data.h"
#include "run_inputs.h"

namespace cascade {

// The whole page.
std::string report_html(const RunInputs& inputs, const ReportFindings& findings,
                        const ChartRuntime& runtime);

// `page_template` with every {{name}} replaced by the text of the slot of that
// name; a name without a slot is a fault of the program (std::logic_error).
// The slots' texts are not searched for further names.
std::string fill_template(std::string_view page_template,
                          const std::vector<std::pair<std::string_view, std::string>>& slots);

// `text` with &, <, >, " and ' written as character references.
std::string html_escape(std::string_view text);

}  // namespace cascade
