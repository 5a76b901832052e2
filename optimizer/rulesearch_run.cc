#include "rulesearch_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "live_progress.h"
#include "search_history.h"

namespace cascade {

namespace {

// The two fixed lines per generation on standard output, with the live line
// stepping aside for them.
class GenerationLines final : public SearchObserver {
 public:
  explicit GenerationLines(LiveProgress& live) : live_(live) {}

  void generation_started(int remaining) override {
    char line[48];
    std::snprintf(line, sizeof line, "The %d generation\n", remaining);
    show(line);
  }
  void merged_population_evaluated(int) override { show("success\n"); }
  void batch_evaluated(std::int64_t evaluations) override { live_.set_evaluations(evaluations); }
  void generation_finished(const SearchProgress& progress, std::span<const Individual>) override {
    live_.set_generation(progress.generation);
  }

 private:
  void show(const char* line) {
    live_.erase();
    std::fputs(line, stdout);
    std::fflush(stdout);
    live_.redraw();
  }

  LiveProgress& live_;
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Progress on standard error only: the live line on a terminal; elsewhere (a
// log file of a batch job) one plain line at every tenth of the run and at its
// end.
class ErrorStreamProgress final : public SearchObserver {
 public:
  ErrorStreamProgress(LiveProgress& live, bool terminal, int generation_count)
      : live_(live),
        terminal_(terminal),
        step_(generation_count >= 10 ? generation_count / 10 : 1) {}

  void batch_evaluated(std::int64_t evaluations) override {
    evaluations_ = evaluations;
    live_.set_evaluations(evaluations);
  }
  void generation_finished(const SearchProgress& progress, std::span<const Individual>) override {
    live_.set_generation(progress.generation);
    if (!terminal_ && due(progress)) print_line(progress);
  }

 private:
  bool due(const SearchProgress& progress) const {
    return progress.generation % step_ == 0 || progress.generation == progress.generation_count;
  }

  void print_line(const SearchProgress& progress) const {
    const double elapsed = seconds_since(start_);
    const double rate = elapsed > 0.0 ? static_cast<double>(evaluations_) / elapsed : 0.0;
    const double left = elapsed *
                        static_cast<double>(progress.generation_count - progress.generation) /
                        progress.generation;
    std::fprintf(stderr, "%s\n",
                 progress_text(progress.generation, progress.generation_count, rate, left).c_str());
    std::fflush(stderr);
  }

  LiveProgress& live_;
  bool terminal_;
  int step_;
  std::int64_t evaluations_ = 0;
  Clock::time_point start_ = Clock::now();
};

// One history row for the initial parents and one after every generation.
class HistoryRows final : public SearchObserver {
 public:
  explicit HistoryRows(HistoryFile& file) : file_(file) {}

  void initial_population_evaluated(const SearchProgress& progress,
                                    std::span<const Individual> parents) override {
    append(progress, parents);
  }
  void generation_finished(const SearchProgress& progress,
                           std::span<const Individual> parents) override {
    append(progress, parents);
  }

 private:
  void append(const SearchProgress& progress, std::span<const Individual> parents) {
    file_.append(progress.generation, progress.evaluations, seconds_since(start_),
                 measure_.measure(parents));
  }

  HistoryFile& file_;
  FrontMeasure measure_;
  Clock::time_point start_ = Clock::now();
};

// Hands every event to each of its observers in turn.
class ObserverPair final : public SearchObserver {
 public:
  ObserverPair(SearchObserver& first, SearchObserver& second) : first_(first), second_(second) {}

  void initial_population_evaluated(const SearchProgress& progress,
                                    std::span<const Individual> parents) override {
    first_.initial_population_evaluated(progress, parents);
    second_.initial_population_evaluated(progress, parents);
  }
  void generation_started(int remaining) override {
    first_.generation_started(remaining);
    second_.generation_started(remaining);
  }
  void merged_population_evaluated(int remaining) override {
    first_.merged_population_evaluated(remaining);
    second_.merged_population_evaluated(remaining);
  }
  void batch_evaluated(std::int64_t evaluations) override {
    first_.batch_evaluated(evaluations);
    second_.batch_evaluated(evaluations);
  }
  void generation_finished(const SearchProgress& progress,
                           std::span<const Individual> parents) override {
    first_.generation_finished(progress, parents);
    second_.generation_finished(progress, parents);
  }

 private:
  SearchObserver& first_;
  SearchObserver& second_;
};

int fail(Reporting reporting, const std::string& message) {
  std::FILE* stream = reporting == Reporting::generation_lines ? stdout : stderr;
  std::fprintf(stream, "%s\n", message.c_str());
  std::fflush(stream);
  return EXIT_FAILED;
}

std::vector<std::string> history_notes(const RulesearchSettings& settings,
                                       const SearchSettings& search) {
  std::vector<std::string> notes{"seed " + std::to_string(search.seed) + ", population " +
                                 std::to_string(search.population_size) + ", generations " +
                                 std::to_string(search.generation_count)};
  notes.insert(notes.end(), settings.history_notes.begin(), settings.history_notes.end());
  return notes;
}

std::unique_ptr<SearchObserver> make_progress(Reporting reporting, LiveProgress& live,
                                              bool terminal, int generation_count) {
  if (reporting == Reporting::generation_lines) return std::make_unique<GenerationLines>(live);
  return std::make_unique<ErrorStreamProgress>(live, terminal, generation_count);
}

}  // namespace

std::uint32_t clock_seed() {
  return static_cast<std::uint32_t>(static_cast<int>(std::time(nullptr)));
}

int run_rulesearch(const RulesearchSettings& settings) {
  const Reporting reporting = settings.reporting;
  ResultFile result;
  if (auto failure = result.open(settings.result_path)) return fail(reporting, *failure);

  SearchSettings search;
  search.population_size = settings.population_size;
  search.generation_count = settings.generation_count;
  search.gene_count = GENE_COUNT;
  search.seed = settings.seed ? *settings.seed : clock_seed();
  search.variation = settings.variation;
  if (auto failure = check_settings(search)) return fail(reporting, *failure);

  HistoryFile history;
  if (settings.history_path) {
    if (auto failure = history.open(*settings.history_path, history_notes(settings, search))) {
      return fail(reporting, *failure);
    }
  }

  std::unique_ptr<CascadeProblem> own_problem;
  BatchEvaluator* evaluator = settings.evaluator;
  if (evaluator == nullptr) {
    own_problem = std::make_unique<CascadeProblem>(settings.problem);
    evaluator = own_problem.get();
  }
  Nsga2 engine(search);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  LiveProgress live(terminal ? stderr : nullptr, search.generation_count);
  const std::unique_ptr<SearchObserver> progress =
      make_progress(reporting, live, terminal, search.generation_count);
  HistoryRows rows(history);
  ObserverPair with_history(*progress, rows);
  SearchObserver& observer = settings.history_path ? with_history : *progress;
  const auto failure = engine.run(*evaluator, observer);
  live.finish();
  if (failure) return fail(reporting, *failure);
  if (auto write_failure = result.write_and_close(engine.parents())) {
    return fail(reporting, *write_failure);
  }
  if (auto history_failure = history.close()) return fail(reporting, *history_failure);
  return settings.complete_status;
}

}  // namespace cascade
