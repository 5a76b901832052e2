// ruleopt: the search of rulesearch with a chosen seed, sizes, threads, result
// file, search history and data folder; on a cluster under mpirun. See
// ruleopt --help.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_version.h"
#include "ruleopt_options.h"
#include "rulesearch_run.h"
#include "search_checkpoint.h"
#ifdef CASCADE_MPI
#include "mpi_evaluator.h"
#endif

namespace {

#ifdef CASCADE_MPI
constexpr bool WITH_MPI = true;
#else
constexpr bool WITH_MPI = false;
#endif

// SIGINT and SIGTERM, blocked in every thread from the very start (the
// threads of the evaluation and of MPI inherit the mask), are taken up by the
// search at the end of a generation: it stops there cleanly, never in the
// middle of writing a file.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }

  bool received() {
    if (signal_ == 0) {
      const timespec no_wait{};
      const int taken = sigtimedwait(&set_, nullptr, &no_wait);
      if (taken > 0) signal_ = taken;
    }
    return signal_ != 0;
  }

  void wait() {
    while (signal_ == 0) {
      const int taken = sigwaitinfo(&set_, nullptr);
      if (taken > 0) signal_ = taken;
    }
  }

 private:
  sigset_t set_;
  int signal_ = 0;
};

// Tests stop a run at a chosen point: after the state (and checkpoint) of this
// generation the search waits for SIGINT or SIGTERM.
int hold_after_generation() {
  const char* value = std::getenv("RULEOPT_TEST_HOLD_AFTER_GENERATION");
  return value == nullptr ? -1 : std::atoi(value);
}

void take_signals(cascade::RulesearchSettings& settings, StopSignals& signals) {
  settings.stop_requested = [&signals] { return signals.received(); };
  settings.wait_for_stop = [&signals] { signals.wait(); };
  settings.hold_after_generation = hold_after_generation();
}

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

int run_on_threads(const cascade::RuleoptOptions& options, StopSignals& signals) {
  if (auto failure = check_data_folder(options.data_dir)) return invalid(*failure);
  cascade::RulesearchSettings settings = cascade::ruleopt_settings(options);
  settings.history_notes.push_back("evaluated on " + std::to_string(options.thread_count) +
                                   " threads; data set read once from " +
                                   absolute_text(options.data_dir));
  settings.data_fingerprint = [&options](std::uint32_t& fingerprint) {
    return cascade::data_fingerprint(options.data_dir, fingerprint);
  };
  take_signals(settings, signals);
  return cascade::run_rulesearch(settings);
}

int run_alone(const std::vector<std::string>& args, StopSignals& signals) {
  cascade::RuleoptOptions options;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) return invalid(*failure);
  if (options.help) return show_help();
  return run_on_threads(options, signals);
}

#ifdef CASCADE_MPI
// Rank 0 when other ranks evaluate.
int run_search_rank(const std::vector<std::string>& args, int world_size, StopSignals& signals) {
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
    settings.data_fingerprint = [&evaluator](std::uint32_t& fingerprint) {
      return evaluator.data_fingerprint(fingerprint);
    };
    take_signals(settings, signals);
    status = cascade::run_rulesearch(settings);
  }
  evaluator.stop_workers();
  return status;
}

// Worker ranks keep the signals blocked and never look at them: rank 0 takes
// them up and tells the workers to stop.
int run_under_mpi(int argc, char** argv, const std::vector<std::string>& args,
                  StopSignals& signals) {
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
  if (session.size() == 1) return run_alone(args, signals);
  if (session.rank() == 0) return run_search_rank(args, session.size(), signals);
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
  StopSignals signals;
  const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef CASCADE_MPI
  if (cascade::started_by_mpi_launcher()) return run_under_mpi(argc, argv, args, signals);
#endif
  return run_alone(args, signals);
}
