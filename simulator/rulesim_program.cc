// rulesim: runs one operating rule, read from xinput.txt, through the cascade
// model once and writes the daily series, the typical-year and weighted
// results and the rule curves into the working directory. Options name another
// rule file, data folder and result folder, and add a CSV file for
// spreadsheets (see rulesim --help).
//
// Exit status 0 after a complete run, 2 for bad options, when the data set or
// the rule cannot be read (nothing is written then) or when a result file cannot
// be written (then the previous files, the CSV file included, stay as they
// were: the files replace them only together). A problem with the options is
// one line on standard error, every other problem one line on standard output.
#include "rulesim_program.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "cascade_data.h"
#include "cascade_description_file.h"
#include "daily_csv.h"
#include "exact_results.h"
#include "exit_status.h"
#include "message_text.h"
#include "output_clash.h"
#include "program_version.h"
#include "replacing_file_set.h"
#include "result_files.h"
#include "run_lock.h"
#include "sim_options.h"
#include "sim_run.h"

namespace {

using namespace cascade;

int usage_error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return EXIT_FAILED;
}

int input_error(const std::string& message) {
  std::cout << message << "\n";
  return EXIT_FAILED;
}

// No result file may replace an input (the rule, the data set and its
// description), and the CSV file must not take the place of an input or of one
// of the 28 result files: it would replace the rule or data, or be replaced
// itself.
std::optional<std::string> output_clash(const SimOptions& options) {
  OutputGate gate;
  gate.add_input(options.rule_file);
  gate.add_inputs(data_files_in(options.data_dir));
  // The description's scenarios decide the result files.
  for (const std::string& name : result_file_names(described_scenario_count(options.data_dir))) {
    if (auto message = gate.take_output("--out", options.out_dir / name)) {
      return "rulesim: " + *message;
    }
  }
  if (!options.csv_file) return std::nullopt;
  if (auto message = gate.take_output("--csv", *options.csv_file)) return "rulesim: " + *message;
  return std::nullopt;
}

// What a run writes, to be locked against a second run that would write
// there at the same time: the result folder and the CSV file.
OutputLocks output_locks(const SimOptions& options) {
  OutputLocks locks;
  locks.add_folder("the result folder", options.out_dir);
  if (options.csv_file) locks.add_file("the CSV file", *options.csv_file);
  return locks;
}

// A number of the description with `decimals` decimals, as the summary has
// always shown it; one too large for that (a description rulecheck warns
// about) in at most 17 significant digits instead of hundreds of digits.
std::string fixed_or_short(double value, int decimals) {
  if (!(std::fabs(value) < 1e15)) return message_number(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The cascade's own guarantee and spill rates: one pair when every scenario
// has the same (the operation does not follow the market), else one per
// scenario.
void print_unweighted_rates(const RunSummary& summary, const CascadeDescription& description) {
  const int count = description.scenario_count();
  bool same = true;
  for (int k = 2; k <= count; ++k) {
    same = same && summary.scenario[k].guarantee_rate == summary.scenario[1].guarantee_rate &&
           summary.scenario[k].spill_rate == summary.scenario[1].spill_rate;
  }
  const std::string firm_output = fixed_or_short(description.market.firm_output, 1);
  for (int k = 1; k <= (same ? 1 : count); ++k) {
    const std::string which = same ? "the same in every scenario" : "scenario " + std::to_string(k);
    std::printf(
        "Unweighted, %s: guarantee rate %.6f %% of days with a total output of at least %s "
        "MW, spill rate %.6f %% of released water\n",
        which.c_str(), summary.scenario[k].guarantee_rate, firm_output.c_str(),
        summary.scenario[k].spill_rate);
  }
}

// The rule's results in words that say what they are: the weighted sums as
// the result file lists them (and to the last bit), then the rates of the
// cascade itself, which are the same in every market scenario.
void print_summary(const SimOptions& options, const ObjectiveVector& objectives,
                   const RunSummary& summary, const CascadeDescription& description) {
  const std::array<double, 3> f = shown_values(objectives);
  std::printf("Rule %s on the data set in %s:\n", message_name(options.rule_file.string()).c_str(),
              message_name(options.data_dir.string()).c_str());
  std::printf("f1(x)=%lf f2(x)=%lf f3(x)=%lf\n", f[0], f[1], f[2]);
  std::printf("Exact values: %s\n", exact_values_text(f).c_str());
  std::printf(
      "f1 weighted revenue, f2 weighted guarantee, f3 weighted spill: sums over the %d market "
      "scenarios of each result times its weight (weights sum to %s, not divided by it)\n",
      description.scenario_count(), fixed_or_short(scenario_weight_sum(description), 4).c_str());
  print_unweighted_rates(summary, description);
}

int run(const SimOptions& options) {
  auto ws = std::make_unique<SimulatorWorkspace>();
  if (auto message = load_data_set(options.data_dir, DataSetKind::simulator, ws->data)) {
    print_load_failure(options.data_dir, *message);
    return EXIT_FAILED;
  }
  DecisionVector genes{};
  if (auto message = read_decision_vector(options.rule_file, genes,
                                          message_name(options.rule_file.string()))) {
    return input_error(*message);
  }
  ObjectiveVector objectives{};
  if (auto message = check_objectives_finite(genes, *ws, message_name(options.rule_file.string()),
                                             objectives)) {
    return input_error(*message);
  }
  std::optional<DailyCsv> csv;
  if (options.csv_file) {
    csv.emplace(*options.csv_file);
    if (auto message = csv->check_writable()) return input_error(*message);
  }
  ScenarioObserver to_csv;
  if (csv) to_csv = [&csv](int k, const DaySeries& days) { csv->add_scenario(k, days); };

  ReplacingFileSet files;
  simulate_rule(genes, *ws, options.out_dir, files, to_csv);
  if (csv) csv->write(files);
  const std::vector<FileSetFailure>& failed = files.commit();
  for (const FileSetFailure& file : failed) {
    std::cout << "The " << file.name << " can not be written: " << file.failure.message << "\n";
  }
  if (!failed.empty()) return EXIT_FAILED;
  // A run on a description file says which one; with --summary the built-in
  // numbers are named too.
  const CascadeDescription& description = ws->data.description;
  if (options.summary || !description.checksum.empty()) {
    std::printf("Cascade description: %s\n", description_label(description).c_str());
  }
  if (options.summary) print_summary(options, objectives, ws->summary, description);
  return 0;
}

}  // namespace

namespace cascade {

int run_rulesim(int argc, char** argv, const std::function<void()>& outputs_locked) {
  if (version_requested(argc, argv, "rulesim")) return 0;
  SimOptions options;
  if (auto message = parse_sim_options({argv + 1, argv + argc}, options)) {
    return usage_error(*message);
  }
  if (options.help) {
    std::fputs(sim_help().c_str(), stdout);
    return 0;
  }
  if (auto message = check_sim_folders(options)) return usage_error(*message);
  if (auto message = ::output_clash(options)) return usage_error(*message);
  OutputLocks locks = output_locks(options);
  if (auto message = locks.take()) return usage_error("rulesim: " + *message);
  if (outputs_locked) outputs_locked();
  return run(options);
}

}  // namespace cascade
