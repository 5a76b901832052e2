#include "ruleopt_program.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cascade_data.h"
#include "cascade_problem.h"
#include "command_line.h"
#include "program_version.h"
#include "robust_search.h"
#include "ruleopt_options.h"
#include "rulesearch_run.h"
#include "run_lock.h"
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

// SIGINT, SIGTERM and SIGHUP (the terminal or the session that started the
// run went away) are blocked in every thread from the very start (the
// threads of the evaluation and of MPI inherit the mask) and taken by a thread
// of their own. While the run prepares (options, locks, the checkpoint, the
// data set) nothing is written yet: a signal then ends ruleopt at once, as the
// signal's default action would, once the locks are given up. From the start
// of the search on, a signal stops the search at the end of the generation
// under way, never in the middle of writing a file, and the files of the stop
// or of the end are written. A run started with SIGHUP ignored (under nohup)
// keeps ignoring it.
class RunSignals {
 public:
  RunSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    if (!ignored(SIGHUP)) sigaddset(&set_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    thread_ = std::thread([this] { take_signals(); });
  }

  // Ends the signals' thread, then gives up the locks.
  ~RunSignals() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stage_ = Stage::over;
    }
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Takes the locks of the run's outputs, held until the end of the run or a
  // signal that ends it while it prepares; the message when another run
  // holds one of them.
  std::optional<std::string> take_locks(cascade::OutputLocks locks) {
    const std::lock_guard<std::mutex> guard(mutex_);
    locks_ = std::move(locks);
    return locks_.take();
  }
  // The same for outputs known only once the checkpoint is read (a robust
  // search's robustness.csv), held with the first.
  std::optional<std::string> take_more_locks(cascade::OutputLocks locks) {
    const std::lock_guard<std::mutex> guard(mutex_);
    more_locks_ = std::move(locks);
    return more_locks_.take();
  }

  // From here on a signal stops the search instead of ending the run.
  void search_starts() { set_stage(Stage::searching); }

  // An MPI worker rank: rank 0 takes the signals up and tells the workers.
  void leave_to_rank_zero() { set_stage(Stage::left_to_rank_zero); }

  bool received() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return signal_ != 0;
  }

  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [this] { return signal_ != 0; });
  }

 private:
  enum class Stage { preparing, searching, left_to_rank_zero, over };

  static bool ignored(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
  }

  void set_stage(Stage stage) {
    const std::lock_guard<std::mutex> lock(mutex_);
    stage_ = stage;
  }

  void take_signals() {
    for (;;) {
      const int taken = sigwaitinfo(&set_, nullptr);
      if (taken <= 0) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      switch (stage_) {
        case Stage::over:
          return;
        case Stage::preparing:
          end_as_signalled(taken);
        case Stage::searching:
          if (signal_ == 0) signal_ = taken;
          arrived_.notify_all();
          break;
        case Stage::left_to_rank_zero:
          break;
      }
    }
  }

  // Removes the lock files, then lets the signal's default action end the
  // process, so that its parent sees it ended by that signal.
  [[noreturn]] void end_as_signalled(int signal) {
    locks_.release();
    more_locks_.release();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
  }

  sigset_t set_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Stage stage_ = Stage::preparing;
  int signal_ = 0;
  cascade::OutputLocks locks_;
  cascade::OutputLocks more_locks_;
  std::thread thread_;
};

// The signals and locks of the run; the observer of the caller, if any, sees
// the run and may wait for a signal.
class RunWatch {
 public:
  RunWatch(RunSignals& signals, const cascade::RuleoptObserverMaker& make_observer,
           const std::function<void()>& outputs_locked)
      : signals_(signals), outputs_locked_(outputs_locked) {
    if (make_observer) observer_ = make_observer([this] { signals_.wait(); });
  }

  // Locks the result file, the history and the checkpoint before any of them
  // is touched; the message for the first that another run writes.
  std::optional<std::string> lock_outputs(const cascade::RulesearchSettings& settings) {
    cascade::OutputLocks locks;
    locks.add_file("the result file", settings.result_path);
    if (settings.history_path) locks.add_file("the history", *settings.history_path);
    if (settings.checkpoint_path) locks.add_file("the checkpoint", *settings.checkpoint_path);
    for (const std::filesystem::path& path : settings.companion_paths)
      locks.add_file("the robustness file", path);
    locked_companions_ = !settings.companion_paths.empty();
    if (auto busy = signals_.take_locks(std::move(locks))) return "ruleopt: " + *busy;
    if (outputs_locked_) outputs_locked_();
    return std::nullopt;
  }

  // A robust search known only from its checkpoint: its robustness.csv is
  // locked once the checkpoint is read.
  std::optional<std::string> lock_companions(const cascade::RulesearchSettings& settings) {
    if (locked_companions_ || settings.companion_paths.empty()) return std::nullopt;
    cascade::OutputLocks locks;
    for (const std::filesystem::path& path : settings.companion_paths)
      locks.add_file("the robustness file", path);
    locked_companions_ = true;
    if (auto busy = signals_.take_more_locks(std::move(locks))) return "ruleopt: " + *busy;
    return std::nullopt;
  }

  // The search starts: signals stop it from now on.
  void start_search(cascade::RulesearchSettings& settings) {
    settings.stop_requested = [this] { return signals_.received(); };
    settings.observer = observer_.get();
    signals_.search_starts();
  }

 private:
  RunSignals& signals_;
  bool locked_companions_ = false;
  std::function<void()> outputs_locked_;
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

// A data file that cannot be read, as the search reports it.
int data_failure(const std::filesystem::path& dir, const cascade::Failure& failure) {
  std::fprintf(stderr, "%s\n", failure.message.c_str());
  const std::string hint = cascade::data_folder_hint(dir, failure);
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  return cascade::EXIT_FAILED;
}

// The data set read and the records of a robust search made on `threads`,
// before the search starts; the exit status of a failure.
std::optional<int> make_robust_problem(const cascade::RuleoptOptions& options, int threads,
                                       cascade::RobustProblem& problem) {
  const std::filesystem::path& data_dir = options.run.problem.data_dir;
  if (auto failure = problem.load_data(data_dir)) return data_failure(data_dir, *failure);
  if (auto failure = problem.make_records(options.robust, threads)) {
    return invalid("ruleopt: " + *failure);
  }
  return std::nullopt;
}

// A search ranked by robustness measures over synthetic records.
int run_robust_on_threads(cascade::RuleoptOptions& options, RunWatch& watch) {
  cascade::RulesearchSettings& settings = options.run;
  cascade::RobustProblem problem;
  if (auto status = make_robust_problem(options, settings.problem.worker_count, problem)) {
    return *status;
  }
  cascade::take_robust_search(settings, problem);
  settings.history_notes.push_back("evaluated on " + std::to_string(settings.problem.worker_count) +
                                   " threads; data set read once from " +
                                   absolute_text(settings.problem.data_dir) +
                                   ", its records made once from it");
  const std::filesystem::path data_dir = settings.problem.data_dir;
  settings.data_fingerprint = [data_dir](std::uint32_t& fingerprint) {
    return cascade::data_fingerprint(data_dir, fingerprint);
  };
  watch.start_search(settings);
  return cascade::run_rulesearch(settings);
}

int run_on_threads(cascade::RuleoptOptions& options, RunWatch& watch) {
  cascade::RulesearchSettings& settings = options.run;
  const std::filesystem::path data_dir = settings.problem.data_dir;
  if (auto failure = watch.lock_outputs(settings)) return invalid(*failure);
  if (auto failure = check_data_folder(data_dir)) return invalid(*failure);
  if (auto failure = take_resumed(options)) return invalid(*failure);
  if (options.robust.records > 0) {
    if (auto failure = watch.lock_companions(settings)) return invalid(*failure);
    return run_robust_on_threads(options, watch);
  }
  // Read before the search starts, while a signal still ends the run at once.
  cascade::CascadeProblem problem(settings.problem);
  if (auto failure = problem.refresh_data()) return data_failure(data_dir, *failure);
  settings.evaluator = &problem;
  settings.history_notes.push_back("evaluated on " + std::to_string(settings.problem.worker_count) +
                                   " threads; data set read once from " + absolute_text(data_dir));
  settings.data_fingerprint = [data_dir](std::uint32_t& fingerprint) {
    return cascade::data_fingerprint(data_dir, fingerprint);
  };
  watch.start_search(settings);
  return cascade::run_rulesearch(settings);
}

int run_alone(const std::vector<std::string>& args, RunWatch& watch) {
  cascade::RuleoptOptions options;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) return invalid(*failure);
  if (options.help) return show_help();
  return run_on_threads(options, watch);
}

#ifdef CASCADE_MPI
// Rank 0 when other ranks evaluate. The workers read the data set while the
// run still prepares.
int search_on_ranks(cascade::RuleoptOptions& options, cascade::MpiEvaluator& evaluator,
                    int world_size, RunWatch& watch) {
  cascade::RulesearchSettings& settings = options.run;
  if (auto failure = watch.lock_outputs(settings)) return invalid(*failure);
  if (auto failure = take_resumed(options)) return invalid(*failure);
  // A robust search: rank 0 makes the records too, for its checkpoints and
  // robustness.csv, and the workers must report the same records.
  cascade::RobustProblem robust;
  std::optional<std::uint32_t> expected;
  if (options.robust.records > 0) {
    if (auto failure = watch.lock_companions(settings)) return invalid(*failure);
    if (auto status = make_robust_problem(options, 1, robust)) return *status;
    robust.set_front_threads(settings.problem.worker_count);
    cascade::take_robust_search(settings, robust);
    evaluator.set_work_ahead(robust.records().count() +
                             (cascade::needs_historical(options.robust.ranking.measures) ? 1 : 0));
    std::uint32_t data = 0;
    if (auto failure = cascade::data_fingerprint(settings.problem.data_dir, data)) {
      return invalid("ruleopt: " + *failure);
    }
    expected = cascade::robust_fingerprint(data, robust);
  }
  if (auto failure = evaluator.refresh()) return invalid(*failure);
  settings.evaluator = &evaluator;
  settings.history_notes.push_back(
      "evaluated by " + std::to_string(world_size - 1) +
      " MPI worker ranks; each read the data set once from its own working directory, "
      "folder '" +
      settings.problem.data_dir.string() + "'");
  settings.data_fingerprint = [&evaluator, expected, dir = settings.problem.data_dir](
                                  std::uint32_t& fingerprint) -> std::optional<std::string> {
    if (auto failure = evaluator.data_fingerprint(fingerprint)) return failure;
    if (!expected) return std::nullopt;
    if (fingerprint != *expected) {
      return "ruleopt: the worker ranks made other records or measures than rank 0: give every "
             "rank the same data set, and a checkpoint to resume where every rank reads it";
    }
    return cascade::data_fingerprint(dir, fingerprint);
  };
  watch.start_search(settings);
  return cascade::run_rulesearch(settings);
}

// The data set read and the records made on a worker rank, as rank 0 makes
// them; the fingerprint it reports, or the message of why it cannot work.
std::optional<std::string> ready_robust_worker(int rank, const cascade::RuleoptOptions& options,
                                               cascade::RobustProblem& problem,
                                               std::uint32_t& fingerprint) {
  const std::filesystem::path& dir = options.run.problem.data_dir;
  const std::string origin = cascade::worker_origin(rank, dir);
  if (auto failure = problem.load_data(dir)) return origin + failure->message;
  if (auto failure = problem.make_records(options.robust, 1)) return origin + *failure;
  std::uint32_t data = 0;
  if (auto failure = cascade::data_fingerprint(dir, data)) return origin + *failure;
  fingerprint = cascade::robust_fingerprint(data, problem);
  return std::nullopt;
}

// A worker of a robust search. The records' settings come from the options,
// and from the checkpoint named by --resume when this rank can read it (if it
// can not, rank 0 finds that the records differ).
int serve_robust_search(int rank, const cascade::RuleoptOptions& options) {
  cascade::RobustProblem problem;
  const auto prepare = [&](cascade::BatchEvaluator*& evaluator, std::uint32_t& fingerprint) {
    auto failure = ready_robust_worker(rank, options, problem, fingerprint);
    if (!failure) evaluator = &problem.evaluator();
    return failure;
  };
  return cascade::serve_as_worker(rank, std::nullopt, prepare);
}

int run_search_rank(const std::vector<std::string>& args, int world_size, RunWatch& watch) {
  cascade::MpiEvaluator evaluator(world_size, cascade::GENE_COUNT);
  cascade::RuleoptOptions options;
  int status = 0;
  if (auto failure = cascade::parse_ruleopt_options(args, options)) {
    status = invalid(*failure);
  } else if (options.help) {
    status = show_help();
  } else {
    status = search_on_ranks(options, evaluator, world_size, watch);
  }
  evaluator.stop_workers();
  return status;
}

// Worker ranks leave the signals to rank 0, which takes them up and tells the
// workers to stop.
int run_under_mpi(int argc, char** argv, const std::vector<std::string>& args, RunSignals& signals,
                  RunWatch& watch) {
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
  signals.leave_to_rank_zero();
  // A worker reads the same options; its only work is the data set and the
  // evaluations. Rank 0 reports what is wrong with the options.
  cascade::RuleoptOptions options;
  const auto failure = cascade::parse_ruleopt_options(args, options);
  if (!failure && options.run.resume_path) take_resumed(options);
  if (!failure && options.robust.records > 0) return serve_robust_search(session.rank(), options);
  return cascade::serve_as_worker(session.rank(), failure, options.run.problem);
}
#endif

}  // namespace

namespace cascade {

int run_ruleopt(int argc, char** argv, const RuleoptObserverMaker& make_observer,
                const std::function<void()>& outputs_locked) {
  if (version_requested(argc, argv, "ruleopt")) return EXIT_DONE;
  RunSignals signals;
  RunWatch watch(signals, make_observer, outputs_locked);
  const std::vector<std::string> args = cli::arguments(argc, argv);
#ifdef CASCADE_MPI
  if (started_by_mpi_launcher()) return run_under_mpi(argc, argv, args, signals, watch);
#endif
  return run_alone(args, watch);
}

}  // namespace cascade
