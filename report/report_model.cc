#include "report_model.h"

#include "cascade_data.h"
#include "cascade_description_file.h"
#include "chart_runtime.h"
#include "data_text.h"
#include "message_text.h"
#include "page_model_script.h"
#include "report_data.h"

namespace cascade {
namespace {

PageModelInputs left_out(std::string state, std::string note) {
  PageModelInputs model;
  model.state = std::move(state);
  model.note = std::move(note);
  return model;
}

// Reads the folder's data files and description into `model`; the note of
// the first that cannot be read.
std::optional<std::string> read_model_files(const std::filesystem::path& folder,
                                            PageModelInputs& model) {
  for (const std::string& name : data_file_names(DataSetKind::search)) {
    std::string text;
    const WholeFileRead read = read_whole_text(folder / name, text);
    if (!read.read) return "its data file " + message_name(name) + " can not be read";
    model.files.emplace_back(name, std::move(text));
  }
  const std::filesystem::path description = folder / CASCADE_DESCRIPTION_FILE;
  if (something_is_at(description)) {
    const WholeFileRead read = read_whole_text(description, model.description_text);
    if (!read.read) return std::string("its cascade.toml can not be read");
  }
  return std::nullopt;
}

}  // namespace

PageModelInputs gather_page_model(const RunInputs& inputs, const ReportFindings& findings,
                                  bool wanted) {
  if (!wanted) {
    return left_out("absent",
                    "This page was written without the model (rulereport --no-model), "
                    "so it has no rule editor and shows the operation of the simulated "
                    "rule only.");
  }
  if (PAGE_MODEL_SCRIPT[0] == '\0') {
    return left_out("absent",
                    "This page carries no model: the rulereport that wrote it was built without "
                    "em++ (emscripten), so it has no rule editor and shows the operation of the "
                    "simulated rule only.");
  }
  if (!findings.evaluation.not_evaluated.empty()) {
    return left_out("refused",
                    "The page's model is off: the run folder lacks data files of the "
                    "search (" +
                        findings.evaluation.not_evaluated + ").");
  }
  if (findings.data_set.changed()) {
    return left_out("refused",
                    "The page's model is off: the folder's data set is not the one the search "
                    "used (its fingerprint differs from the one in My_NSGA2.exact.csv), so an "
                    "edited rule would be evaluated on other data than the candidates beside it.");
  }
  PageModelInputs model;
  if (auto why = read_model_files(inputs.folder, model)) {
    return left_out("refused", "The page's model is off: " + *why + ".");
  }
  model.state = "on";
  return model;
}

void write_page_model(JsonText& json, const RunInputs& inputs, const PageModelInputs& model) {
  json.key("model").begin_object();
  json.key("state").string(model.state);
  json.key("note").string(model.note);
  json.key("genes").begin_array();
  for (int r = 1; r <= 2; ++r) {
    const ReservoirDescription& reservoir = inputs.description.reservoir[r];
    for (const bool levels : {true, false}) {
      for (const CurveGenes& curve : reservoir.curve) {
        for (const GeneRange& range : levels ? curve.level : curve.day) {
          json.begin_array().number(range.low).number(range.high).end_array();
        }
      }
    }
  }
  json.end_array();
  json.key("summer_level").begin_array();
  for (int r = 1; r <= 2; ++r) json.number(inputs.description.reservoir[r].summer_level);
  json.end_array();
  json.key("full_level").begin_array();
  for (int r = 1; r <= 2; ++r) json.number(inputs.description.reservoir[r].full_level);
  json.end_array();
  json.end_object();
}

std::string page_model_scripts(const PageModelInputs& model) {
  if (model.state != "on") return "";
  JsonText files;
  files.begin_object();
  files.key("description").string(model.description_text);
  files.key("files").begin_object();
  for (const auto& [name, text] : model.files) files.key(name).string(text);
  files.end_object();
  files.end_object();
  return "<script type=\"application/json\" id=\"model-files\">" + files.text() +
         "</script>\n<script id=\"model-script\">\n" + inline_script_text(PAGE_MODEL_SCRIPT) +
         "\n</script>\n";
}

}  // namespace cascade
