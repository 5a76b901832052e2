// rulecheck: checks a data set before use. One line per file (rows, value
// ranges), then a warning for what the model accepts but a user most likely
// got wrong, and an error for what the programs refuse.
#include <cstdio>
#include <filesystem>
#include <string>

#include "data_check.h"
#include "program_version.h"

namespace {

const char* const HELP =
    "Usage: rulecheck [DIR]\n"
    "\n"
    "Checks the data set in DIR (default: the working directory) for use by\n"
    "rulesearch, ruleopt, ruleeval and rulesim. Prints one line per data file\n"
    "with its rows and value ranges, a \"warning:\" line for what the model\n"
    "accepts but is most likely wrong (a table that does not rise, a row with\n"
    "too many or too few values, a blank row, a header line, negative inflows,\n"
    "start levels outside their tables, prices that are not positive) and an\n"
    "\"error:\" line for what the programs refuse.\n"
    "\n"
    "Options: --help shows this text, --version the version.\n"
    "\n"
    "Exit status: 0 clean, 1 warnings, 2 errors.\n";

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulecheck")) return 0;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(HELP, stdout);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "rulecheck: unknown option %s (see rulecheck --help)\n", arg.c_str());
      return 2;
    }
    if (i > 1) {
      std::fprintf(stderr, "rulecheck: one folder at most (see rulecheck --help)\n");
      return 2;
    }
    dir = arg;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::printf("error: %s is not a folder\n", dir.c_str());
    return 2;
  }
  const auto findings = cascade::check_data_set(dir);
  for (const cascade::Finding& f : findings) std::printf("%s\n", cascade::report_line(f).c_str());
  return cascade::exit_status(findings);
}
