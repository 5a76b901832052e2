// rulereport: turns a run folder (the search's final population, the picked rule
// and rulesim's result files) into one self-contained, offline report.html.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "batch_evaluator.h"
#include "cascade_description_file.h"
#include "chart_runtime.h"
#include "command_line.h"
#include "data_fingerprint.h"
#include "exit_status.h"
#include "memory_guard.h"
#include "message_text.h"
#include "output_clash.h"
#include "program_version.h"
#include "report_discovery.h"
#include "report_page.h"
#include "report_robustness.h"
#include "report_warnings.h"
#include "result_files.h"
#include "run_inputs.h"
#include "shared_options.h"
#include "sim_run.h"
#include "whole_file.h"

namespace {

using namespace cascade;

const char* const ABOUT =
    "Writes one self-contained HTML page about a run (default folder: the working\n"
    "directory) with interactive charts. The page carries its data and its charting\n"
    "runtime inline, opens offline and makes no network request.\n"
    "\n"
    "It shows whatever the folder holds of:\n"
    "  My_NSGA2.txt              the final population: front, first front, pairwise plots,\n"
    "                            and the explorer of every candidate; with the data set\n"
    "                            (TGRZQ.txt ... GZB.txt) every candidate is evaluated again\n"
    "                            for its per-scenario results and rule curves\n"
    "  xinput.txt                the rule that rulesim ran, highlighted on the front\n"
    "  rule_curves.txt, rule_curves2.txt   the rule curves with their zones\n"
    "  sce1PP.txt ... sceKPRICE.txt        daily levels, output, releases and prices of\n"
    "                                      the K market scenarios of the description\n"
    "  COR_PRICE.txt             the reference prices (see --reference)\n"
    "  the typical-year and multi-scenario summary files of rulesim\n"
    "  history.csv               the search history (hypervolume, front size)\n"
    "  robustness.csv            how every candidate fares over synthetic inflow records\n"
    "                            (rulerobust): the robustness section and explorer\n"
    "                            columns; one that cannot be used is only warned about\n"
    "  discovery.csv, records.csv  where a candidate misses its thresholds (rulerobust\n"
    "                            --discover): the discovery section; one of another\n"
    "                            run is only warned about\n"
    "A file that is missing leaves its part out with a note; a file that is there\n"
    "but malformed stops the report with a message naming it. A folder that holds\n"
    "none of these files gets no page.\n";

const char* const DETAILS =
    "When My_NSGA2.exact.csv is there (every search writes it beside its result),\n"
    "the candidates are evaluated with their exact genes and the data set is\n"
    "checked against the fingerprint the search recorded there.\n"
    "\n"
    "Prints the path of the page written, and on standard error every warning the\n"
    "page carries (a data set other than the search's, a history of another\n"
    "search, rulesim files of another rule, a robustness.csv that cannot be read\n"
    "or is of another front or of another data set, a discovery.csv of another\n"
    "run). Exit status: 0 done; 1 with --strict when the page carries a warning;\n"
    "2 bad options, runtime missing, malformed input or page not writable.\n";

struct Options {
  std::filesystem::path folder = ".";
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> reference;
  std::optional<std::filesystem::path> runtime;
  int threads = default_worker_count();
  bool strict = false;
  bool no_model = false;
  bool help = false;
};

// Hands the status back so that a caller can report and leave in one statement, as in "return
// fail(EXIT_USAGE, ...)".
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "rulereport: %s\n", message.c_str());
  return status;
}

// rulereport's words for a mistake on its command line.
std::string rulereport_words(const cli::ArgumentError& error) {
  // Joined to the messages that do not themselves say what a good value is; a bad value is
  // answered with error.expected instead. A missing value for --out reads "--out needs a value
  // (see rulereport --help)".
  const std::string see_help = " (see rulereport --help)";
  using Kind = cli::ArgumentError::Kind;
  switch (error.kind) {
    case Kind::unknown_option:
    case Kind::unexpected_argument:
      return "unknown argument \"" + error.argument + "\"" + see_help;
    case Kind::missing_value:
      return error.option + " needs a value" + see_help;
    case Kind::empty_value:
      return error.option + " needs a non-empty value" + see_help;
    case Kind::bad_value:
      return error.option + " needs " + error.expected;
    case Kind::message:
      // This kind carries a finished sentence, so it leaves the switch and error.text is returned
      // as it is.
      break;
  }
  return error.text;
}

cli::CommandLine command_line(Options& options) {
  cli::CommandLine line("rulereport",
                        "rulereport [RUN_FOLDER] [--out FILE] [--reference FILE] [--runtime DIR]\n"
                        "                  [--threads N] [--strict] [--no-model]",
                        ABOUT, DETAILS);
  const auto path_into = [](std::optional<std::filesystem::path>& target) {
    return [&target](const std::string& text) { target = text; };
  };
  line.add_name("--out", "FILE",
                "the page to write (default: RUN_FOLDER/report.html); it is replaced whole, "
                "never left half-written",
                path_into(options.out));
  line.add_name("--reference", "FILE", "reference prices (default: RUN_FOLDER/COR_PRICE.txt)",
                path_into(options.reference));
  line.add_name("--runtime", "DIR",
                "the installed npm packages (node_modules) that hold vega, vega-lite and "
                "vega-embed (default: $RULEREPORT_RUNTIME, else " RULEREPORT_DEFAULT_RUNTIME
                " from the program's folder)",
                path_into(options.runtime));
  cli::add_threads_option(line, options.threads,
                          "threads that evaluate the candidates (default: every core this "
                          "process may run on); the page is the same for any N");
  line.add_flag("--strict", options.strict,
                "exit with status 1 when the page carries a warning (the page is written all "
                "the same)");
  line.add_flag("--no-model", options.no_model,
                "write the page without the model that evaluates and reshapes rules in it "
                "(some 0.6 MB smaller; no rule editor)");
  line.add_positional("RUN_FOLDER", options.folder,
                      "the run folder (default: the working directory)");
  return line;
}

// Returns nothing on success. On an error the options may be partly filled and help is left unset,
// so the caller has to look at the error first.
std::optional<cli::ArgumentError> parse_options(int argc, char** argv, Options& options) {
  cli::CommandLine line = command_line(options);
  if (auto error = line.parse(cli::arguments(argc, argv))) return error;
  options.help = line.help_requested();
  return std::nullopt;
}

// The help needs a command line, and a command line needs members to bind to; this Options only
// serves that and nothing is parsed into it.
std::string help_text() {
  Options unused;
  return command_line(unused).help();
}

// True when the folder held at least one file the report draws from (the
// reference prices alone are not a run).
bool found_any(const RunInputs& inputs) {
  // These are the same files that looked_for names, so the two must change together. For the
  // scenarios, a single series of a single scenario is enough.
  return inputs.population || inputs.rule || inputs.curves_1 || inputs.curves_2 ||
         inputs.typical_years || inputs.weighted || inputs.history ||
         std::any_of(inputs.scenarios.begin(), inputs.scenarios.end(), [](const ScenarioDays& s) {
           return s.output || s.level || s.release || s.price;
         });
}

std::string looked_for(int scenarios) {
  return "My_NSGA2.txt, xinput.txt, rule_curves.txt, rule_curves2.txt, sce1PP.txt ... sce" +
         std::to_string(scenarios) + "PRICE.txt, " + std::string(TYPICAL_YEAR_SHOWN) + ", " +
         MULTI_SCENARIO_SHOWN + ", " + HISTORY_FILE;
}

std::optional<std::string> find_out(const RunInputs& inputs, int threads,
                                    ReportFindings& findings) {
  const std::vector<Candidate> none;
  const std::vector<Candidate>& population = inputs.population ? *inputs.population : none;
  findings.ranks = front_ranks(population);
  if (inputs.population || inputs.rule) {
    if (auto error = evaluate_candidates(inputs.folder, population, inputs.exact, inputs.rule,
                                         threads, findings.evaluation)) {
      return error;
    }
  }
  if (inputs.exact && findings.evaluation.not_evaluated.empty()) {
    findings.data_set.recorded = inputs.exact->fingerprint;
    std::uint32_t current = 0;
    if (auto error = data_fingerprint(inputs.folder, current)) return error;
    findings.data_set.current = current;
  }
  findings.simulation = check_simulation_files(inputs, findings.evaluation.rule_scenarios);
  if (inputs.robustness) {
    // Whether the records were made from this folder's data set; without its
    // files that cannot be told.
    std::optional<std::uint32_t> current = findings.data_set.current;
    std::uint32_t fingerprint = 0;
    if (!current && !data_fingerprint(inputs.folder, fingerprint)) current = fingerprint;
    findings.robustness = check_robustness(inputs, current);
  }
  if (inputs.discovery) {
    std::optional<std::uint32_t> current = findings.data_set.current;
    std::uint32_t fingerprint = 0;
    if (!current && !data_fingerprint(inputs.folder, fingerprint)) current = fingerprint;
    findings.discovery = check_discovery(inputs, current);
  }
  return std::nullopt;
}

// The first source that is given wins: the option, then the environment variable, then the folder
// beside the program. A variable that is set but empty counts as not set.
std::filesystem::path runtime_folder(const Options& options) {
  if (options.runtime) return *options.runtime;
  const char* from_env = std::getenv(RUNTIME_ENV);
  if (from_env && *from_env) return from_env;
  return runtime_beside_program();
}

// Prints one line for each inventory entry that lacks files, with the names joined by commas.
// Entries marked quiet are passed over, so their absence is not told here.
void print_missing(const RunInputs& inputs) {
  for (const InputStatus& status : inputs.inventory) {
    if (status.missing.empty() || status.quiet) continue;
    std::string names;
    for (const std::string& name : status.missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "rulereport: not found, left out of the report: %s\n", names.c_str());
  }
}

// The files the report reads: the data set, the rule, the population, the
// history, the reference prices and rulesim's result files of the run folder.
std::vector<std::filesystem::path> report_inputs(const Options& options) {
  std::vector<std::filesystem::path> inputs = data_files_in(options.folder);
  for (const char* name : {RULE_FILE, POPULATION_FILE, EXACT_FILE, HISTORY_FILE, ROBUSTNESS_FILE,
                           DISCOVERY_FILE, RECORDS_FILE}) {
    inputs.push_back(options.folder / name);
  }
  inputs.push_back(options.reference.value_or(options.folder / REFERENCE_PRICE_FILE));
  // The scenarios of the folder's description decide rulesim's files.
  for (const std::string& name : result_file_names(described_scenario_count(options.folder))) {
    inputs.push_back(options.folder / name);
  }
  return inputs;
}

int run(const Options& options, int threads) {
  ChartRuntime runtime;
  if (auto error = load_chart_runtime(runtime_folder(options), runtime)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  RunInputs inputs;
  const auto reference = options.reference.value_or(options.folder / REFERENCE_PRICE_FILE);
  if (auto error = read_run_inputs(options.folder, reference, inputs)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  if (!found_any(inputs)) {
    return fail(EXIT_BAD_INPUT, message_name(options.folder.string()) +
                                    " holds none of the files of a run (looked for " +
                                    looked_for(inputs.description.scenario_count()) +
                                    "); no report written");
  }
  ReportFindings findings;
  if (auto error = find_out(inputs, threads, findings)) return fail(EXIT_BAD_INPUT, *error);
  findings.scenario_files = check_scenario_files(inputs, reference);
  findings.model = gather_page_model(inputs, findings, !options.no_model);
  const auto out = options.out.value_or(options.folder / "report.html");
  if (auto error =
          write_whole_file(out, report_html(inputs, findings, runtime), Overwrite::replace)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  print_missing(inputs);
  if (inputs.population && !findings.evaluation.not_evaluated.empty()) {
    std::fprintf(stderr, "rulereport: candidates not evaluated again, %s\n",
                 findings.evaluation.not_evaluated.c_str());
  }
  const std::vector<ReportWarning> warnings = report_warnings(inputs, findings);
  for (const ReportWarning& warning : warnings) {
    std::fprintf(stderr, "rulereport: %s\n", warning_line(warning).c_str());
  }
  std::error_code ec;
  const auto shown = std::filesystem::absolute(out, ec);
  std::printf("%s\n", (ec ? out : shown).lexically_normal().c_str());
  return options.strict && !warnings.empty() ? EXIT_REPORT_WARNINGS : EXIT_DONE;
}

}  // namespace

int rulereport_main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulereport")) return EXIT_DONE;
  Options options;
  if (auto error = parse_options(argc, argv, options)) {
    return fail(EXIT_USAGE, rulereport_words(*error));
  }
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return EXIT_DONE;
  }
  std::error_code ec;
  options.folder = std::filesystem::absolute(options.folder, ec).lexically_normal();
  if (!options.folder.has_filename()) options.folder = options.folder.parent_path();
  OutputGate gate;
  gate.add_inputs(report_inputs(options));
  const auto out = options.out.value_or(options.folder / "report.html");
  if (auto clash = gate.take_output("--out", out)) return fail(EXIT_USAGE, *clash);
  return run(options, options.threads);
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulereport", [&] { return rulereport_main(argc, argv); });
}
