// rulesearch: searches rule curves for the cascade with NSGA-II and writes the
// final population to My_NSGA2.txt. Takes no arguments but --help and
// --version; reads the data set from the working directory.
#include <cstdio>
#include <string_view>

#include "program_version.h"
#include "rulesearch_run.h"

namespace {

const char* const HELP =
    "Usage: rulesearch\n"
    "\n"
    "Searches operating rules for the cascade with NSGA-II: 200 rules, 500\n"
    "generations, evaluated on the data set of the working directory (TGRZQ.txt\n"
    "... GZB.txt). Creates My_NSGA2.txt first (an existing one is emptied), seeds\n"
    "its random generator with the clock in seconds and prints \"The N generation\"\n"
    "and \"success\" in every generation (N from 499 down to 0). At the end\n"
    "My_NSGA2.txt holds the 200 final rules with their genes and objectives.\n"
    "\n"
    "Takes no arguments. ruleopt runs the same search with a chosen seed, sizes,\n"
    "threads, files and data folder.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 1 after a complete run; 2 when a data file is missing or\n"
    "broken, the result file cannot be created, or an argument is given.\n";

// Anything but --help and --version is refused before any file is touched: the
// search would otherwise empty My_NSGA2.txt and run for minutes.
int refuse_argument(std::string_view arg) {
  std::fprintf(
      stderr,
      "rulesearch: unexpected argument \"%.*s\": rulesearch takes none (see rulesearch --help)\n",
      static_cast<int>(arg.size()), arg.data());
  return cascade::EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulesearch")) return 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(HELP, stdout);
      return 0;
    }
  }
  if (argc > 1) return refuse_argument(argv[1]);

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
