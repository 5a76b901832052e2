// ruleopt: the search of rulesearch with a chosen seed, sizes, threads, result
// file, search history and data folder; on a cluster under mpirun. See
// ruleopt --help.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "program_version.h"
#include "ruleopt_options.h"
#include "rulesearch_run.h"
#ifdef CASCADE_MPI
#include "mpi_evaluator.h"
#endif

namespace {

#ifdef CASCADE_MPI
constexpr bool WITH_MPI = true;
#else
constexpr bool WITH_MPI = false;
#endif

int invalid(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return cascade::EXIT_FAILED;
}

int show_help() {
  std::fputs(cascade::ruleopt_help(WITH_MPI).c_str(), stdout);
  return 0;
}

std::string absolute_text(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
  return (error ? path : absolute).string();
}

// The folder must exist here when the rules are evaluated here.
std::optional<std::string> check_data_folder(const std::filesystem::path& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return std::nullopt;
  return "ruleopt: --data '" + dir.string() + "' is not a folder";
}

int run_on_threads(const cascade::RuleoptOptions& options) {
  if (auto failure = check_data_folder(options.data_dir)) return invalid(*failure);
  cascade::RulesearchSettings settings = cascade::ruleopt_settings(options);
  settings.history_notes.push_back("evaluated on " + std::to_string(options.thread_count) +
                                   " threads; data set read once from " +
                                   absolute_text(options.data_dir));
  return cascade::run_rulesearch(settings);
}

int run_alone(const std::vector<std::string>& args) {
  cascade::RuleoptOptions options;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) return invalid(*failure);
  if (options.help) return show_help();
  return run_on_threads(options);
}

#ifdef CASCADE_MPI
// Rank 0 when other ranks evaluate.
int run_search_rank(const std::vector<std::string>& args, int world_size) {
  cascade::MpiEvaluator evaluator(world_size, cascade::GENE_COUNT);
  cascade::RuleoptOptions options;
  int status = 0;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) {
    status = invalid(*failure);
  } else if (options.help) {
    status = show_help();
  } else {
    cascade::RulesearchSettings settings = cascade::ruleopt_settings(options);
    settings.evaluator = &evaluator;
    settings.history_notes.push_back(
        "evaluated by " + std::to_string(world_size - 1) +
        " MPI worker ranks; each read the data set once from its own working directory, "
        "folder '" +
        options.data_dir.string() + "'");
    status = cascade::run_rulesearch(settings);
  }
  evaluator.stop_workers();
  return status;
}

int run_under_mpi(int argc, char** argv, const std::vector<std::string>& args) {
  cascade::MpiSession session(argc, argv);
  // A launcher of another MPI than the one ruleopt is built with starts
  // processes that each see only themselves: they would all run the whole
  // search and write the same files.
  const std::optional<int> launched = cascade::launcher_world_size();
  if (launched && *launched != session.size()) {
    return invalid("ruleopt: started as one of " + std::to_string(*launched) +
                   " processes, but MPI sees " + std::to_string(session.size()) +
                   ": is ruleopt built with the MPI of this mpirun?");
  }
  if (session.size() == 1) return run_alone(args);
  if (session.rank() == 0) return run_search_rank(args, session.size());
  // A worker reads the same options; its only work is the data set and the
  // evaluations. Rank 0 reports what is wrong with the options.
  cascade::RuleoptOptions options;
  const auto failure = cascade::parse_ruleopt_options(args, options);
  return cascade::serve_as_worker(session.rank(), failure,
                                  cascade::ruleopt_settings(options).problem);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "ruleopt")) return 0;
  const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef CASCADE_MPI
  if (cascade::started_by_mpi_launcher()) return run_under_mpi(argc, argv, args);
#endif
  return run_alone(args);
}
