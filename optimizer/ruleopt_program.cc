#include "ruleopt_program.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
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

// The signals stop the search; the observer of the caller, if any, sees the
// run and may wait for a signal.
class RunWatch {
 public:
  RunWatch(StopSignals& signals, const cascade::RuleoptObserverMaker& make_observer)
      : signals_(signals) {
    if (make_observer) observer_ = make_observer([this] { signals_.wait(); });
  }

  void take(cascade::RulesearchSettings& settings) {
    settings.stop_requested = [this] { return signals_.received(); };
    settings.observer = observer_.get();
  }

 private:
  StopSignals& signals_;
  std::unique_ptr<cascade::SearchObserver> observer_;
};

int invalid(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return cascade::EXIT_FAILED;
}

int show_help() {
  std::fputs(cascade::ruleopt_help(WITH_MPI).c_str(), stdout);
  return cascade::EXIT_DONE;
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

// Beside --resume: the checkpoint, read once, gives the settings that were
// not given.
std::optional<std::string> take_resumed(cascade::RuleoptOptions& options) {
  if (!options.run.resume_path) return std::nullopt;
  auto checkpoint = std::make_shared<cascade::Checkpoint>();
  if (auto failure = cascade::read_checkpoint(*options.run.resume_path, *checkpoint)) {
    return failure;
  }
  if (auto failure = cascade::take_checkpoint_settings(*checkpoint, options)) return failure;
  options.run.resumed = std::move(checkpoint);
  return std::nullopt;
}

int run_on_threads(cascade::RuleoptOptions& options, RunWatch& watch) {
  cascade::RulesearchSettings& settings = options.run;
  const std::filesystem::path data_dir = settings.problem.data_dir;
  if (auto failure = check_data_folder(data_dir)) return invalid(*failure);
  if (auto failure = take_resumed(options)) return invalid(*failure);
  settings.history_notes.push_back("evaluated on " + std::to_string(settings.problem.worker_count) +
                                   " threads; data set read once from " + absolute_text(data_dir));
  settings.data_fingerprint = [data_dir](std::uint32_t& fingerprint) {
    return cascade::data_fingerprint(data_dir, fingerprint);
  };
  watch.take(settings);
  return cascade::run_rulesearch(settings);
}

int run_alone(const std::vector<std::string>& args, RunWatch& watch) {
  cascade::RuleoptOptions options;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) return invalid(*failure);
  if (options.help) return show_help();
  return run_on_threads(options, watch);
}

#ifdef CASCADE_MPI
// Rank 0 when other ranks evaluate.
int run_search_rank(const std::vector<std::string>& args, int world_size, RunWatch& watch) {
  cascade::MpiEvaluator evaluator(world_size, cascade::GENE_COUNT);
  cascade::RuleoptOptions options;
  int status = 0;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) {
    status = invalid(*failure);
  } else if (options.help) {
    status = show_help();
  } else if (auto failure = take_resumed(options)) {
    status = invalid(*failure);
  } else {
    cascade::RulesearchSettings& settings = options.run;
    settings.evaluator = &evaluator;
    settings.history_notes.push_back(
        "evaluated by " + std::to_string(world_size - 1) +
        " MPI worker ranks; each read the data set once from its own working directory, "
        "folder '" +
        settings.problem.data_dir.string() + "'");
    settings.data_fingerprint = [&evaluator](std::uint32_t& fingerprint) {
      return evaluator.data_fingerprint(fingerprint);
    };
    watch.take(settings);
    status = cascade::run_rulesearch(settings);
  }
  evaluator.stop_workers();
  return status;
}

// Worker ranks keep the signals blocked and never look at them: rank 0 takes
// them up and tells the workers to stop.
int run_under_mpi(int argc, char** argv, const std::vector<std::string>& args, RunWatch& watch) {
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
  if (session.size() == 1) return run_alone(args, watch);
  if (session.rank() == 0) return run_search_rank(args, session.size(), watch);
  // A worker reads the same options; its only work is the data set and the
  // evaluations. Rank 0 reports what is wrong with the options.
  cascade::RuleoptOptions options;
  const auto failure = cascade::parse_ruleopt_options(args, options);
  return cascade::serve_as_worker(session.rank(), failure, options.run.problem);
}
#endif

}  // namespace

namespace cascade {

int run_ruleopt(int argc, char** argv, const RuleoptObserverMaker& make_observer) {
  if (version_requested(argc, argv, "ruleopt")) return EXIT_DONE;
  StopSignals signals;
  RunWatch watch(signals, make_observer);
  const std::vector<std::string> args = cli::arguments(argc, argv);
#ifdef CASCADE_MPI
  if (started_by_mpi_launcher()) return run_under_mpi(argc, argv, args, watch);
#endif
  return run_alone(args, watch);
}

}  // namespace cascade
