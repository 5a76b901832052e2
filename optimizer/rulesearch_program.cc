// rulesearch: searches rule curves for the cascade with NSGA-II and writes the
// final population to My_NSGA2.txt. Takes no arguments but --help and
// --version; reads the data set from the working directory. The program apart
// from main(), so that the tests can build it with a hold.
#include "rulesearch_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "command_line.h"
#include "output_clash.h"
#include "program_version.h"
#include "run_lock.h"

namespace {

const char* const ABOUT =
    "Searches operating rules for the cascade with NSGA-II: 200 rules, 500\n"
    "generations, evaluated on the data set of the working directory (TGRZQ.txt\n"
    "... GZB.txt). Creates My_NSGA2.txt first (an existing one is emptied), seeds\n"
    "its random generator with the clock in seconds and prints \"The N generation\"\n"
    "and \"success\" in every generation (N from 499 down to 0). At the end\n"
    "My_NSGA2.txt holds the 200 final rules with their genes and objectives, and\n"
    "My_NSGA2.exact.csv beside it the same with 17 significant digits and the\n"
    "fingerprint of the data set.\n"
    "\n"
    "Takes no arguments. ruleopt runs the same search with a chosen seed, sizes,\n"
    "threads, files and data folder.\n";

const char* const DETAILS =
    "Exit status: 1 after a complete run; 2 when a data file is missing or\n"
    "broken, the result file cannot be created or another run writes it (named\n"
    "with its process in one line), or an argument is given. A cascade.toml\n"
    "that cannot be read, or a result file that leads to a file the search\n"
    "reads, is refused before My_NSGA2.txt is touched.\n";

// Anything but --help and --version is refused before any file is touched: the
// search would otherwise empty My_NSGA2.txt and run for minutes.
int refuse_argument(const std::string& arg) {
  std::fprintf(stderr,
               "rulesearch: unexpected argument \"%s\": rulesearch takes none (see rulesearch "
               "--help)\n",
               arg.c_str());
  return cascade::EXIT_FAILED;
}

// Another run writes My_NSGA2.txt here, or it is an input of the run under
// another name: refused before the file is emptied.
int refuse_busy(const std::string& message) {
  std::fprintf(stderr, "rulesearch: %s\n", message.c_str());
  return cascade::EXIT_FAILED;
}

// The result file and its exact file must not be one of the files the search
// reads (a link My_NSGA2.txt to a data file).
std::optional<std::string> result_clash(const cascade::RulesearchSettings& settings) {
  cascade::OutputGate gate;
  gate.add_inputs(cascade::run_folder_files(settings.problem.data_dir));
  return gate.take_result_output("the result file", settings.result_path);
}

// A cascade description that cannot be read is refused before My_NSGA2.txt is
// emptied, as every other program refuses it before writing; its line on
// standard output, as the search prints its failures. A data file that is
// missing or broken is still found by the search's first load, once the
// result file is there.
std::optional<int> refuse_broken_description(const cascade::RulesearchSettings& settings) {
  cascade::CascadeDescription description;
  const auto failure = cascade::load_description(settings.problem.data_dir, description);
  if (!failure) return std::nullopt;
  std::printf("%s\n", failure->message.c_str());
  std::fflush(stdout);
  const std::string hint =
      cascade::data_folder_hint(settings.problem.data_dir, *failure, settings.data_folder_remedy);
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  return cascade::EXIT_FAILED;
}

}  // namespace

namespace cascade {

int run_rulesearch_program(int argc, char** argv, const RulesearchLockedHook& locked) {
  if (version_requested(argc, argv, "rulesearch")) return EXIT_DONE;
  cli::CommandLine line("rulesearch", "rulesearch", ABOUT, DETAILS);
  const std::vector<std::string> args = cli::arguments(argc, argv);
  if (auto error = line.parse(args)) {
    return refuse_argument(error->argument.empty() ? args.front() : error->argument);
  }
  if (line.help_requested()) {
    std::fputs(line.help().c_str(), stdout);
    return EXIT_DONE;
  }

  RulesearchSettings settings;
  settings.problem.data_dir = ".";
  // The data set is read again only when a data file's stamp changed (see
  // DataReload::when_changed), so a data file changed during the search counts
  // from the next evaluation on, as if every evaluation read the data set anew.
  settings.problem.reload = DataReload::when_changed;
  settings.problem.evaluation = evaluate_rule_fast;
  settings.problem.worker_count = default_worker_count();
  settings.data_folder_remedy = "run rulesearch in the data set's folder";
  if (auto clash = result_clash(settings)) return refuse_busy(*clash);
  if (auto refused = refuse_broken_description(settings)) return *refused;
  OutputLocks locks;
  locks.add_file("the result file", settings.result_path);
  if (auto busy = locks.take()) return refuse_busy(*busy);
  if (locked) locked(settings);
  return run_rulesearch(settings);
}

}  // namespace cascade
