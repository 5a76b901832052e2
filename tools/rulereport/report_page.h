// The report page: one HTML file that carries its data, its charting runtime and
// its script inline, so that it opens offline and makes no network request.
#pragma once

#include <string>

#include "candidate_results.h"
#include "chart_runtime.h"
#include "run_inputs.h"
#include "simulation_check.h"

namespace cascade {

// What the report works out from the inputs: the candidates evaluated again,
// their front ranks, and whether rulesim's files belong to xinput.txt.
struct ReportFindings {
  CandidateEvaluation evaluation;
  std::vector<int> ranks;  // per candidate of the population
  SimulationCheck simulation;
};

// The data the charts draw from, as JSON. Daily series are in day_index order,
// and a series that several scenarios share (levels, releases and outputs do not
// depend on the market) is held once and referred to by its index.
std::string report_data_json(const RunInputs& inputs, const ReportFindings& findings);

// The whole page.
std::string report_html(const RunInputs& inputs, const ReportFindings& findings,
                        const ChartRuntime& runtime);

// `text` with &, <, >, " and ' written as character references.
std::string html_escape(std::string_view text);

}  // namespace cascade
