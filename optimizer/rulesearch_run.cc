#include "rulesearch_run.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "live_progress.h"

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

int fail(const std::string& message) {
  std::printf("%s\n", message.c_str());
  std::fflush(stdout);
  return EXIT_FAILED;
}

}  // namespace

std::uint32_t clock_seed() {
  return static_cast<std::uint32_t>(static_cast<int>(std::time(nullptr)));
}

int run_rulesearch(const RulesearchSettings& settings) {
  ResultFile result;
  if (auto failure = result.open(settings.result_path)) return fail(*failure);

  SearchSettings search;
  search.population_size = settings.population_size;
  search.generation_count = settings.generation_count;
  search.gene_count = GENE_COUNT;
  search.seed = settings.seed ? *settings.seed : clock_seed();
  if (auto failure = check_settings(search)) return fail(*failure);

  CascadeProblem problem(settings.problem);
  Nsga2 engine(search);
  LiveProgress live(isatty(STDERR_FILENO) ? stderr : nullptr, search.generation_count);
  GenerationLines lines(live);
  const auto failure = engine.run(problem, lines);
  live.finish();
  if (failure) return fail(*failure);
  if (auto write_failure = result.write_and_close(engine.parents())) return fail(*write_failure);
  return EXIT_COMPLETE;
}

}  // namespace cascade
