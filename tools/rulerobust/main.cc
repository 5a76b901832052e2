// rulerobust: every candidate of a search's front evaluated on many synthetic
// inflow records; see rulerobust --help.
#include <cstdio>

#include "memory_guard.h"
#include "command_line.h"
#include "exit_status.h"
#include "program_version.h"
#include "robust_options.h"
#include "robust_run.h"
#ifdef CASCADE_MPI
#include "mpi_session.h"
#include "robust_cluster.h"
#endif

int rulerobust_main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulerobust")) return cascade::EXIT_DONE;
  const std::vector<std::string> args = cascade::cli::arguments(argc, argv);
#ifdef CASCADE_MPI
  if (cascade::started_by_mpi_launcher()) return cascade::run_robust_under_mpi(argc, argv, args);
#endif
  cascade::RobustOptions options;
  if (auto error = cascade::parse_robust_options(args, options)) {
    std::fprintf(stderr, "rulerobust: %s (see rulerobust --help)\n", error->c_str());
    return cascade::EXIT_FAILED;
  }
  if (options.help) {
    std::fputs(cascade::robust_help_text().c_str(), stdout);
    return cascade::EXIT_DONE;
  }
  return cascade::run_robust_on_threads(options);
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulerobust", [&] { return rulerobust_main(argc, argv); });
}
