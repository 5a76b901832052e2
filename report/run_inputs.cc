#include "run_inputs.h"

#include "data_text.h"
#include "message_text.h"
#include "sim_run.h"

namespace cascade {
namespace {

using Path = std::filesystem::path;

// A file that cannot be told to be missing (a loop of symbolic links) is read,
// so that its reader names the system's reason.
bool present(const Path& path) {
  return something_is_at(path);
}

// rulesim names the summary files with GBK bytes; a folder that went through an
// archive or copy on a UTF-8 system may hold them under their UTF-8 names.
Path summary_path(const Path& folder, const char* gbk_name, const char* shown_name) {
  const Path gbk = folder / gbk_name;
  return present(gbk) ? gbk : folder / shown_name;
}

// Reads `path` into `slot` when the file exists; notes it as missing otherwise.
template <class T, class Reader>
std::optional<std::string> read_if_present(const Path& path, const std::string& shown_path,
                                           const std::string& listed_name, InputStatus& status,
                                           std::optional<T>& slot, Reader reader) {
  if (!present(path)) {
    status.missing.push_back(listed_name);
    return std::nullopt;
  }
  T value{};
  if (auto error = reader(path, shown_path, value)) return error;
  slot = std::move(value);
  return std::nullopt;
}

class FolderReader {
 public:
  FolderReader(const Path& folder, RunInputs& inputs) : folder_(folder), inputs_(inputs) {}

  template <class T, class Reader>
  std::optional<std::string> read(const std::string& name, InputStatus& status,
                                  std::optional<T>& slot, Reader reader) {
    return read_at(folder_ / name, name, status, slot, reader);
  }

  template <class T, class Reader>
  std::optional<std::string> read_at(const Path& path, const std::string& shown_name,
                                     InputStatus& status, std::optional<T>& slot, Reader reader) {
    const std::string shown_path = message_name((path.parent_path() / shown_name).string());
    return read_if_present(path, shown_path, shown_name, status, slot, reader);
  }

  InputStatus& status(std::string file, std::string role, int expected = 1) {
    inputs_.inventory.push_back({std::move(file), std::move(role), {}, expected});
    return inputs_.inventory.back();
  }

 private:
  Path folder_;
  RunInputs& inputs_;
};

std::optional<std::string> read_population(const Path& path, const std::string& shown,
                                           std::vector<Candidate>& candidates) {
  std::string text;
  if (auto error = read_text_file(path, text, RESULT_FILE_KIND)) return error;
  return parse_population_text(text, shown, candidates);
}

// The exact companion of the population: set aside, with the reason, when it
// is of another run; a damaged one stops the report like any damaged input.
std::optional<std::string> read_exact(FolderReader& reader, const Path& folder, RunInputs& inputs) {
  InputStatus& status =
      reader.status(EXACT_FILE, "exact genes and values, fingerprint of the search's data set");
  status.quiet = true;
  ExactResults exact;
  bool there = false;
  if (auto error = read_exact_results(folder / EXACT_FILE, exact, there)) return error;
  if (!there) status.missing.push_back(EXACT_FILE);
  if (!there || !inputs.population) return std::nullopt;
  const std::string shown = message_name((folder / EXACT_FILE).string());
  if (auto mismatch = exact_results_mismatch(exact, *inputs.population, shown)) {
    inputs.exact_set_aside = *mismatch;
    return std::nullopt;
  }
  take_exact_values(exact, *inputs.population);
  inputs.exact = std::move(exact);
  return std::nullopt;
}

std::optional<std::string> read_rule(const Path& path, const std::string& shown,
                                     DecisionVector& genes) {
  // Named where it lies, not by the bare name the simulator uses.
  return read_decision_vector(path, genes, shown);
}

std::optional<std::string> read_scenario_files(FolderReader& reader, InputStatus& status,
                                               RunInputs& inputs) {
  const int day_count = inputs.days;
  const auto single = [day_count](const Path& path, const std::string& shown,
                                  DaySeriesValues& series) {
    return read_single_series(day_count, path, shown, series);
  };
  const auto per_reservoir = [day_count](const Path& path, const std::string& shown,
                                         ReservoirSeries& series) {
    return read_reservoir_series(day_count, path, shown, series);
  };
  for (int k = 1; k <= inputs.description.scenario_count(); ++k) {
    ScenarioDays& days = inputs.scenarios[k - 1];
    const auto read = [&](SeriesKind kind, auto& slot, auto read_file) {
      return reader.read(series_file_name(k, kind), status, slot, read_file);
    };
    std::optional<std::string> e;
    if ((e = read(SeriesKind::output, days.output, single)) ||
        (e = read(SeriesKind::level, days.level, per_reservoir)) ||
        (e = read(SeriesKind::release, days.release, per_reservoir)) ||
        (e = read(SeriesKind::price, days.price, single))) {
      return e;
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_reference(FolderReader& reader, const Path& path,
                                          RunInputs& inputs) {
  InputStatus& status = reader.status(path.filename().string(), "reference price per scenario");
  std::optional<ReferencePrices> prices;
  const int days = inputs.days, scenarios = inputs.description.scenario_count();
  const auto read_prices = [days, scenarios](const Path& file, const std::string& shown,
                                             ReferencePrices& values) {
    return read_reference_prices(days, scenarios, file, shown, values);
  };
  if (auto error = reader.read_at(path, path.filename().string(), status, prices, read_prices)) {
    return error;
  }
  // Prices of another number of scenarios are left out (see scenario_files.h).
  if (prices && static_cast<int>(prices->size()) == scenarios) {
    for (int k = 0; k < scenarios; ++k) inputs.scenarios[k].reference = (*prices)[k];
  }
  return std::nullopt;
}

// A history of another search than the one whose result the folder holds is
// set aside, with the reason, as an exact file of another run is.
void set_aside_other_history(const Path& folder, RunInputs& inputs) {
  if (!inputs.history || !inputs.population) return;
  const std::string shown = message_name((folder / HISTORY_FILE).string());
  if (auto mismatch = history_mismatch(*inputs.history, *inputs.population,
                                       inputs.exact.has_value(), shown, POPULATION_FILE)) {
    inputs.history_set_aside = *mismatch;
    inputs.history.reset();
  }
}

// robustness.csv is listed among the inputs only when it is there: a run
// without it reads as before rulerobust existed.
void read_robustness(FolderReader& reader, const Path& folder, RunInputs& inputs) {
  const Path path = folder / ROBUSTNESS_FILE;
  if (!present(path)) return;
  reader.status(ROBUSTNESS_FILE, "how the candidates fare over synthetic inflow records");
  RobustnessInput robustness;
  if (auto error = read_robustness_file(path, robustness.run, robustness.rows)) {
    robustness = RobustnessInput{};
    robustness.unreadable = *error;
  }
  inputs.robustness = std::move(robustness);
}

// discovery.csv is listed, like robustness.csv, only when it is there; the
// records file it names ("# records file:") is read from the same folder.
void read_discovery(FolderReader& reader, const Path& folder, RunInputs& inputs) {
  const Path path = folder / DISCOVERY_FILE;
  if (!present(path)) return;
  reader.status(DISCOVERY_FILE, "where a candidate misses its thresholds (rulerobust --discover)");
  DiscoveryInput discovery;
  if (auto error = read_discovery_file(path, discovery.content)) {
    discovery.unreadable = *error;
    inputs.discovery = std::move(discovery);
    return;
  }
  const std::string named = Path(discovery.content.note("records file")).filename().string();
  discovery.records_name = named.empty() ? RECORDS_FILE : named;
  const Path records = folder / discovery.records_name;
  if (!present(records)) {
    discovery.unreadable = message_name(records.string()) +
                           ", the records file that discovery.csv names, is not in the folder";
  } else if (auto error = read_records_file(records, discovery.records_run, discovery.records)) {
    discovery.unreadable = *error;
  }
  inputs.discovery = std::move(discovery);
}

}  // namespace

std::optional<std::string> read_run_inputs(const Path& folder, const Path& reference_prices,
                                           RunInputs& inputs) {
  inputs = RunInputs{};
  inputs.folder = folder;
  if (!std::filesystem::is_directory(folder)) {
    return "the run folder " + message_name(folder.string()) + " does not exist or is not a folder";
  }
  if (auto failure = load_description(folder, inputs.description)) return failure->message;
  inputs.days = period_days(inputs.description.period);
  const int scenarios = inputs.description.scenario_count();
  inputs.scenarios.assign(scenarios, {});
  FolderReader reader(folder, inputs);
  if (auto e = reader.read(POPULATION_FILE, reader.status(POPULATION_FILE, "final population"),
                           inputs.population, read_population)) {
    return e;
  }
  if (auto e = read_exact(reader, folder, inputs)) return e;
  if (auto e = reader.read(RULE_FILE, reader.status(RULE_FILE, "the rule that rulesim ran"),
                           inputs.rule, read_rule)) {
    return e;
  }
  InputStatus& curves = reader.status("rule_curves.txt, rule_curves2.txt", "rule curves", 2);
  if (auto e = reader.read(RULE_CURVES_1_FILE, curves, inputs.curves_1, read_curve_file)) return e;
  if (auto e = reader.read(RULE_CURVES_2_FILE, curves, inputs.curves_2, read_curve_file)) return e;
  InputStatus& series =
      reader.status("sce1PP.txt ... sce" + std::to_string(scenarios) + "PRICE.txt",
                    "daily output, levels, releases and prices", 4 * scenarios);
  if (auto e = read_scenario_files(reader, series, inputs)) return e;
  if (auto e = read_reference(reader, reference_prices, inputs)) return e;
  InputStatus& typical = reader.status(TYPICAL_YEAR_SHOWN, "revenue of the typical years");
  if (auto e = reader.read_at(
          summary_path(folder, TYPICAL_YEAR_FILE, TYPICAL_YEAR_SHOWN), TYPICAL_YEAR_SHOWN, typical,
          inputs.typical_years,
          [scenarios](const Path& path, const std::string& shown, TypicalYearTable& table) {
            return read_typical_year_file(scenarios, path, shown, table);
          })) {
    return e;
  }
  InputStatus& weighted = reader.status(MULTI_SCENARIO_SHOWN, "weighted results");
  if (auto e = reader.read_at(summary_path(folder, MULTI_SCENARIO_FILE, MULTI_SCENARIO_SHOWN),
                              MULTI_SCENARIO_SHOWN, weighted, inputs.weighted,
                              read_multi_scenario_file)) {
    return e;
  }
  InputStatus& history = reader.status(HISTORY_FILE, "search history");
  history.quiet = true;
  if (auto e = reader.read(HISTORY_FILE, history, inputs.history, read_history_file)) return e;
  set_aside_other_history(folder, inputs);
  read_robustness(reader, folder, inputs);
  read_discovery(reader, folder, inputs);
  return std::nullopt;
}

}  // namespace cascade
