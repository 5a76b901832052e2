// rulecheck: checks a data set before use. One line per file (rows, value
// ranges), then a warning for what the model accepts but a user most likely
// got wrong, and an error for what the programs refuse.
#include <cstdio>
#include <filesystem>
#include <string>

#include "memory_guard.h"
#include "command_line.h"
#include "data_check.h"
#include "exit_status.h"
#include "message_text.h"
#include "program_version.h"

namespace {

const char* const ABOUT =
    "Checks the data set in DIR (default: the working directory) for use by\n"
    "rulesearch, ruleopt, ruleeval and rulesim. Prints one line per data file\n"
    "with its rows and value ranges, a \"warning:\" line for what the model\n"
    "accepts but is most likely wrong (a table that does not rise, a row with\n"
    "too many or too few values, a blank row, a header line, flows that are\n"
    "negative or above 1e6 m3/s, negative output limits, swapped columns, start\n"
    "levels outside their tables, prices that are not positive, numbers of\n"
    "cascade.toml that must agree but do not, such as a summer level above its\n"
    "bound or an initial level that is not its storage's, and numbers beyond\n"
    "what any cascade has) and an \"error:\" line for what the programs refuse.\n"
    "Of each kind of warning about cascade.toml the first five are listed, then\n"
    "their count.\n";

const char* const DETAILS = "Exit status: 0 clean, 1 warnings, 2 errors.\n";

// rulecheck's words for a mistake on its command line.
std::string rulecheck_words(const cascade::cli::ArgumentError& error) {
  if (error.kind == cascade::cli::ArgumentError::Kind::unknown_option) {
    return "unknown option " + error.argument;
  }
  if (error.kind == cascade::cli::ArgumentError::Kind::unexpected_argument) {
    return "one folder at most";
  }
  return error.text;
}

}  // namespace

int rulecheck_main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulecheck")) return cascade::EXIT_DONE;
  std::string dir = ".";
  cascade::cli::CommandLine line("rulecheck", "rulecheck [DIR]", ABOUT, DETAILS);
  line.add_positional("DIR", dir, "the folder of the data set (default: the working directory)");
  if (auto error = line.parse(cascade::cli::arguments(argc, argv))) {
    std::fprintf(stderr, "rulecheck: %s (see rulecheck --help)\n", rulecheck_words(*error).c_str());
    return cascade::EXIT_CHECK_ERRORS;
  }
  if (line.help_requested()) {
    std::fputs(line.help().c_str(), stdout);
    return cascade::EXIT_DONE;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::printf("error: %s is not a folder\n", cascade::message_name(dir).c_str());
    return cascade::EXIT_CHECK_ERRORS;
  }
  const auto findings = cascade::check_data_set(dir);
  for (const cascade::Finding& f : findings) std::printf("%s\n", cascade::report_line(f).c_str());
  return cascade::exit_status(findings);
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulecheck", [&] { return rulecheck_main(argc, argv); });
}
