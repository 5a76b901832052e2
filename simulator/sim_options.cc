#include "sim_options.h"

#include "command_line.h"
#include "message_text.h"
#include "shared_options.h"

namespace cascade {

namespace {

using cli::ArgumentError;

std::optional<std::string> folder_problem(const std::filesystem::path& dir, const char* option) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return std::string("rulesim: ") + option + " " + quoted_name(dir.string()) + " is not a folder";
}

// rulesim's words for a mistake on its command line.
std::string sim_words(const ArgumentError& error) {
  const std::string see_help = " (see rulesim --help)";
  switch (error.kind) {
    case ArgumentError::Kind::unknown_option:
      return "unknown option \"" + error.argument + "\"" + see_help;
    case ArgumentError::Kind::unexpected_argument:
      return "unexpected argument \"" + error.argument + "\"" + see_help;
    case ArgumentError::Kind::missing_value:
      return error.option + " needs a value" + see_help;
    // Both kinds share one wording, without the pointer to --help that the cases above append.
    case ArgumentError::Kind::empty_value:
    case ArgumentError::Kind::bad_value:
      return error.option + " needs a non-empty value";
    // This kind brings its finished text along, which is returned after the switch.
    case ArgumentError::Kind::message:
      break;
  }
  return error.text;
}

// The file counts are fixed text: 28 is 4 x 6 + 4, four series files for each of six scenarios
// plus four files for the whole run. A change to the set of result files has to be repeated here
// and in the help of --out.
const char* const ABOUT =
    "Simulates one operating rule of the cascade over the period and market\n"
    "scenarios of the data set (the sample: twelve years, six scenarios) and writes\n"
    "28 result files (four more per scenario beyond six): sce1PP.txt, sce1Zup.txt,\n"
    "sce1Qout.txt, sce1PRICE.txt ... sce6PRICE.txt (total output in MW, the three\n"
    "start-of-day levels in m, the three releases in m3/s, the clamped price), the\n"
    "typical-year revenue file, the multi-scenario result file, rule_curves.txt\n"
    "and rule_curves2.txt. Without options it reads xinput.txt and the data set\n"
    "(TGRZQ.txt ... GZB.txt, COR_PRICE.txt, and cascade.toml when there is one) of\n"
    "the working directory and writes its results there.\n";

const char* const DETAILS =
    "Prints nothing on success, unless --summary is given or the data set has a\n"
    "cascade.toml (then its first line names it). Exit status: 0 done; 2 bad options, "
    "result folder\n"
    "or CSV file that another run writes (named with its process in one line),\n"
    "data set or rule unreadable (nothing is written then), or a result file not\n"
    "writable (named in one line each with the reason). The files, with the CSV\n"
    "file, replace the previous ones together once all are complete, or not at all.\n";

// The handlers keep references to `options`, so it must outlive every use of `line`. An option
// that is not given leaves its default in place.
void declare_options(cli::CommandLine& line, SimOptions& options) {
  line.add_name("--rule", "FILE", "the rule: 48 genes in [0, 1] (default: xinput.txt)",
                [&options](const std::string& text) { options.rule_file = text; });
  cli::add_data_option(line, options.data_dir);
  line.add_name("--out", "DIR",
                "folder for the 28 result files (default: the working directory); it must "
                "exist",
                [&options](const std::string& text) { options.out_dir = text; });
  line.add_name("--csv", "FILE",
                "also write one CSV file for spreadsheets: a header row with units, then one "
                "row per scenario and day (scenario 1 first, days in calendar order) with the "
                "date (YYYY-MM-DD), the three levels, the three releases, the total output and "
                "the price; replaced whole, never left half-written",
                [&options](const std::string& text) { options.csv_file = text; });
  line.add_flag("--summary", options.summary,
                "after a complete run print the rule's results on standard output: f1, f2, f3 as "
                "My_NSGA2.txt lists them and with 17 significant digits (a rule taken by "
                "rulepick from an exact result file gives the listed values to the last bit), "
                "and the unweighted guarantee and spill rates");
}

cli::CommandLine sim_command_line(SimOptions& options) {
  cli::CommandLine line("rulesim",
                        "rulesim [--rule FILE] [--data DIR] [--out DIR] [--csv FILE] [--summary]",
                        ABOUT, DETAILS);
  declare_options(line, options);
  return line;
}

}  // namespace

// Parses into a local copy, so after an error the caller's `options` are unchanged. `read` is
// declared before `line` because the handlers of `line` write into it.
std::optional<std::string> parse_sim_options(const std::vector<std::string>& args,
                                             SimOptions& options) {
  SimOptions read;
  cli::CommandLine line = sim_command_line(read);
  if (auto error = line.parse(args)) return "rulesim: " + sim_words(*error);
  read.help = line.help_requested();
  options = read;
  return std::nullopt;
}

std::optional<std::string> check_sim_folders(const SimOptions& options) {
  // The data folder is tested first, so when both folders are missing only --data is reported.
  if (auto problem = folder_problem(options.data_dir, "--data")) return problem;
  return folder_problem(options.out_dir, "--out");
}

std::string sim_help() {
  // Declaring the options needs a target for the handlers to refer to, even though no argument is
  // parsed here.
  SimOptions unused;
  return sim_command_line(unused).help();
}

}  // namespace cascade
