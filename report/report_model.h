// The model in the page: whether the page may evaluate and reshape rules, and
// what it needs to: the run's data files and cascade description as texts,
// the model's browser build, and the gene table that the rule editor decodes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "json_text.h"
#include "run_inputs.h"

namespace cascade {

struct ReportFindings;

// "on": the page carries the model and may use it. "absent": it carries no
// model (the program was built without em++, or asked to leave it out).
// "refused": it could, but the folder's data set is not the search's, so
// edited rules would not be evaluated on the data of the candidates beside
// them. `note` says why, for the page, when the state is not "on".
struct PageModelInputs {
  std::string state = "absent";
  std::string note;
  std::string description_text;                            // cascade.toml, or empty
  std::vector<std::pair<std::string, std::string>> files;  // name, text
};

// Gathers what the page's model needs from the run folder, after the
// candidates were evaluated and the data set checked against the search's.
// `wanted` is false for a page written without the model.
PageModelInputs gather_page_model(const RunInputs& inputs, const ReportFindings& findings,
                                  bool wanted);

// report.model in the page's data: the state, its note, the 48 genes' ranges
// and the curves' fixed levels.
void write_page_model(JsonText& json, const RunInputs& inputs, const PageModelInputs& model);

// The page's model: its files as JSON in a script element of their own and
// the model's script; empty unless the state is "on".
std::string page_model_scripts(const PageModelInputs& model);

}  // namespace cascade
