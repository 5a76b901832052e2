// The report page: one HTML file that carries its data, its charting runtime and
// its script inline, so that it opens offline and makes no network request.
#pragma once

#include <string>

#include "chart_runtime.h"
#include "run_inputs.h"

namespace cascade {

// The data the charts draw from, as JSON. Daily series are in day_index order,
// and a series that several scenarios share (levels, releases and outputs do not
// depend on the market) is held once and referred to by its index.
std::string report_data_json(const RunInputs& inputs);

// The whole page.
std::string report_html(const RunInputs& inputs, const ChartRuntime& runtime);

// `text` with &, <, >, " and ' written as character references.
std::string html_escape(std::string_view text);

}  // namespace cascade
