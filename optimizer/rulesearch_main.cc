// rulesearch: searches rule curves for the cascade with NSGA-II and writes the
// final population to My_NSGA2.txt. Takes no arguments but --help and
// --version; reads the data set from the working directory.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "program_version.h"
#include "rulesearch_run.h"

namespace {

const char* const ABOUT =
    "Searches operating rules for the cascade with NSGA-II: 200 rules, 500\n"
    "generations, evaluated on the data set of the working directory (TGRZQ.txt\n"
    "... GZB.txt). Creates My_NSGA2.txt first (an existing one is emptied), seeds\n"
    "its random generator with the clock in seconds and prints \"The N generation\"\n"
    "and \"success\" in every generation (N from 499 down to 0). At the end\n"
    "My_NSGA2.txt holds the 200 final rules with their genes and objectives.\n"
    "\n"
    "Takes no arguments. ruleopt runs the same search with a chosen seed, sizes,\n"
    "threads, files and data folder.\n";

const char* const DETAILS =
    "Exit status: 1 after a complete run; 2 when a data file is missing or\n"
    "broken, the result file cannot be created, or an argument is given.\n";

// Anything but --help and --version is refused before any file is touched: the
// search would otherwise empty My_NSGA2.txt and run for minutes.
int refuse_argument(const std::string& arg) {
  std::fprintf(stderr,
               "rulesearch: unexpected argument \"%s\": rulesearch takes none (see rulesearch "
               "--help)\n",
               arg.c_str());
  return cascade::EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulesearch")) return cascade::EXIT_DONE;
  cascade::cli::CommandLine line("rulesearch", "rulesearch", ABOUT, DETAILS);
  const std::vector<std::string> args = cascade::cli::arguments(argc, argv);
  if (auto error = line.parse(args)) {
    return refuse_argument(error->argument.empty() ? args.front() : error->argument);
  }
  if (line.help_requested()) {
    std::fputs(line.help().c_str(), stdout);
    return cascade::EXIT_DONE;
  }

  cascade::RulesearchSettings settings;
  settings.problem.data_dir = ".";
  // Before every evaluation the data files are stamped and read again only
  // when one changed, so a data file changed during the search counts from
  // the next evaluation on, as if every evaluation read the data set anew.
  settings.problem.reload = cascade::DataReload::when_changed;
  settings.problem.evaluation = cascade::evaluate_rule_fast;
  settings.problem.worker_count = cascade::default_worker_count();
  return cascade::run_rulesearch(settings);
}
