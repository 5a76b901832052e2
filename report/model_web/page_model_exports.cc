// The functions the page's script calls in the model's browser build. The
// page owns one model, made by page_model_new; numbers cross as arrays of
// doubles in the module's memory, texts as UTF-8 with their length.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "page_model.h"

namespace {

// Where the page's data files are put in the module's own in-memory file
// system, for the loader to read as the programs read a run folder.
constexpr char DATA_FOLDER[] = "/run-data";

struct PageModelHandle {
  cascade::PageModel model;
  std::string message;  // of the last failure
  double last_values[3 + 3 * cascade::MAX_SCENARIOS] = {};
};

bool genes_from(const double* values, cascade::DecisionVector& genes) {
  for (int i = 0; i < cascade::GENE_COUNT; ++i) {
    if (!(values[i] >= 0.0 && values[i] <= 1.0)) return false;
    genes[i] = values[i];
  }
  return true;
}

const cascade::DailySeries* series_of(const cascade::PageOperation& op, int kind, int index) {
  switch (kind) {
    case 0:
      return index >= 1 && index <= 3 ? &op.level[index] : nullptr;
    case 1:
      return index >= 1 && index <= 3 ? &op.release[index] : nullptr;
    case 2:
      return &op.output;
    case 3:
      return index >= 1 && index < static_cast<int>(op.price.size()) ? &op.price[index] : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE PageModelHandle* page_model_new() {
  ::mkdir(DATA_FOLDER, 0755);
  return new PageModelHandle();
}

EMSCRIPTEN_KEEPALIVE const char* page_model_message(PageModelHandle* handle) {
  return handle->message.c_str();
}

// Writes one data file of the run into the module's data folder.
EMSCRIPTEN_KEEPALIVE int page_model_add_file(PageModelHandle* handle, const char* name,
                                             const char* text, int length) {
  const std::string path = std::string(DATA_FOLDER) + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    handle->message = std::string("the page's model can not hold the data file ") + name;
    return 0;
  }
  const bool written = std::fwrite(text, 1, static_cast<std::size_t>(length), file) ==
                       static_cast<std::size_t>(length);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) handle->message = std::string("the page's model can not hold ") + name;
  return written && closed ? 1 : 0;
}

// Loads the data set from the files added; `description` (UTF-8, `length`
// bytes, none for the built-in numbers) is the run's cascade.toml.
EMSCRIPTEN_KEEPALIVE int page_model_load(PageModelHandle* handle, const char* description,
                                         int length) {
  const std::string_view text(description, static_cast<std::size_t>(length));
  if (auto failure = handle->model.load(DATA_FOLDER, text)) {
    handle->message = *failure;
    return 0;
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE int page_model_scenarios(PageModelHandle* handle) {
  return handle->model.scenarios();
}

EMSCRIPTEN_KEEPALIVE int page_model_days(PageModelHandle* handle) {
  return handle->model.days();
}

// The shown values (weighted revenue, guarantee rate, spill rate), then each
// scenario's revenue, guarantee rate and spill rate; null for genes that are
// not 48 numbers in [0, 1].
EMSCRIPTEN_KEEPALIVE const double* page_model_evaluate(PageModelHandle* handle,
                                                       const double* values) {
  cascade::DecisionVector genes{};
  if (!genes_from(values, genes)) return nullptr;
  const cascade::RuleDetail detail = handle->model.evaluate(genes);
  const std::array<double, 3> shown = cascade::shown_values(detail.objectives);
  double* out = handle->last_values;
  for (int i = 0; i < 3; ++i) out[i] = shown[i];
  for (int k = 1; k <= handle->model.scenarios(); ++k) {
    out[3 * k] = detail.scenario[k].mean_annual_revenue;
    out[3 * k + 1] = detail.scenario[k].guarantee_rate;
    out[3 * k + 2] = detail.scenario[k].spill_rate;
  }
  return out;
}

// Simulates the rule; its series are then read with page_model_series and
// page_model_curve. 0 for genes that are not 48 numbers in [0, 1].
EMSCRIPTEN_KEEPALIVE int page_model_simulate(PageModelHandle* handle, const double* values) {
  cascade::DecisionVector genes{};
  if (!genes_from(values, genes)) return 0;
  handle->model.simulate(genes);
  return 1;
}

// Draws the rule's curves alone, for page_model_curve. 0 for genes that are
// not 48 numbers in [0, 1].
EMSCRIPTEN_KEEPALIVE int page_model_draw_curves(PageModelHandle* handle, const double* values) {
  cascade::DecisionVector genes{};
  if (!genes_from(values, genes)) return 0;
  handle->model.draw_curves(genes);
  return 1;
}

// A daily series of the last simulation: kind 0 level, 1 release (of
// reservoir `index`), 2 output, 3 price (of scenario `index`).
EMSCRIPTEN_KEEPALIVE const double* page_model_series(PageModelHandle* handle, int kind, int index) {
  const cascade::DailySeries* series = series_of(handle->model.operation(), kind, index);
  return series == nullptr ? nullptr : series->data();
}

// Curve `curve` (1..4) of reservoir `reservoir` (1, 2) of the last
// simulation or draw_curves: 367 levels, days of the year 1..366 at [1..366].
EMSCRIPTEN_KEEPALIVE const double* page_model_curve(PageModelHandle* handle, int reservoir,
                                                    int curve) {
  if (curve < 1 || curve > 4) return nullptr;
  const cascade::RuleCurves& curves = handle->model.operation().curves;
  if (reservoir == 1) return curves.res1[curve].data();
  if (reservoir == 2) return curves.res2[curve].data();
  return nullptr;
}

}  // extern "C"
