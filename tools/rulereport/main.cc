// rulereport: turns a run folder (the search's final population, the picked rule
// and rulesim's result files) into one self-contained, offline report.html.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "chart_runtime.h"
#include "program_version.h"
#include "report_page.h"
#include "run_inputs.h"
#include "whole_file.h"

namespace {

using namespace cascade;

constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;

const char* const HELP =
    "Usage: rulereport [RUN_FOLDER] [--out FILE] [--reference FILE] [--runtime DIR]\n"
    "\n"
    "Writes one self-contained HTML page about a run (default folder: the working\n"
    "directory) with interactive charts. The page carries its data and its charting\n"
    "runtime inline, opens offline and makes no network request.\n"
    "\n"
    "It shows whatever the folder holds of:\n"
    "  My_NSGA2.txt              the final population: front, first front, pairwise plots\n"
    "  xinput.txt                the rule that rulesim ran, highlighted on the front\n"
    "  rule_curves.txt, rule_curves2.txt   the rule curves with their zones\n"
    "  sce1PP.txt ... sce6PRICE.txt        daily levels, output, releases and prices\n"
    "  COR_PRICE.txt             the reference prices (see --reference)\n"
    "  the typical-year and multi-scenario summary files of rulesim\n"
    "  history.csv               the search history (hypervolume, front size)\n"
    "A file that is missing leaves its part out with a note; a file that is there\n"
    "but malformed stops the report with a message naming it.\n"
    "\n"
    "Options:\n"
    "  --out FILE        the page to write (default: RUN_FOLDER/report.html); it is\n"
    "                    replaced whole, never left half-written\n"
    "  --reference FILE  reference prices (default: RUN_FOLDER/COR_PRICE.txt)\n"
    "  --runtime DIR     the installed npm packages (node_modules) that hold vega,\n"
    "                    vega-lite and vega-embed (default: $RULEREPORT_RUNTIME, else\n"
    "                    " RULEREPORT_DEFAULT_RUNTIME
    " from the program's folder)\n"
    "  --help            show this text (--version: the version)\n"
    "\n"
    "Prints the path of the page written. Exit status: 0 done; 1 runtime missing,\n"
    "malformed input or page not writable; 2 bad options.\n";

struct Options {
  std::filesystem::path folder = ".";
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> reference;
  std::optional<std::filesystem::path> runtime;
  bool help = false;
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "rulereport: %s\n", message.c_str());
  return status;
}

std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  bool folder_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    std::optional<std::filesystem::path>* slot = arg == "--out"         ? &options.out
                                                 : arg == "--reference" ? &options.reference
                                                 : arg == "--runtime"   ? &options.runtime
                                                                        : nullptr;
    if (slot) {
      if (i + 1 >= argc) return std::string(arg) + " needs a value";
      *slot = argv[++i];
      continue;
    }
    if (arg.starts_with("-") || folder_given) {
      return "unknown argument \"" + std::string(arg) + "\"";
    }
    options.folder = arg;
    folder_given = true;
  }
  return std::nullopt;
}

std::filesystem::path runtime_folder(const Options& options) {
  if (options.runtime) return *options.runtime;
  const char* from_env = std::getenv(RUNTIME_ENV);
  if (from_env && *from_env) return from_env;
  return runtime_beside_program();
}

void print_missing(const RunInputs& inputs) {
  for (const InputStatus& status : inputs.inventory) {
    if (status.missing.empty()) continue;
    std::string names;
    for (const std::string& name : status.missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "rulereport: not found, left out of the report: %s\n", names.c_str());
  }
}

int run(const Options& options) {
  ChartRuntime runtime;
  if (auto error = load_chart_runtime(runtime_folder(options), runtime)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  RunInputs inputs;
  const auto reference = options.reference.value_or(options.folder / REFERENCE_PRICE_FILE);
  if (auto error = read_run_inputs(options.folder, reference, inputs)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  const auto out = options.out.value_or(options.folder / "report.html");
  if (auto error = write_whole_file(out, report_html(inputs, runtime), Overwrite::replace)) {
    return fail(EXIT_BAD_INPUT, *error);
  }
  print_missing(inputs);
  std::error_code ec;
  const auto shown = std::filesystem::absolute(out, ec);
  std::printf("%s\n", (ec ? out : shown).lexically_normal().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulereport")) return 0;
  Options options;
  if (auto error = parse_options(argc, argv, options)) {
    return fail(EXIT_USAGE, *error + " (see rulereport --help)");
  }
  if (options.help) {
    std::fputs(HELP, stdout);
    return 0;
  }
  std::error_code ec;
  options.folder = std::filesystem::absolute(options.folder, ec).lexically_normal();
  if (!options.folder.has_filename()) options.folder = options.folder.parent_path();
  return run(options);
}
