// rulesearch with the population, the generation count and the seed taken
// from its arguments, for tests that run whole searches in seconds.
// Usage: rulesearch_small population generations seed threads literal|fast|single|quick
// "literal" reads the data set before every evaluation and runs the reference
// evaluation; "fast" is what rulesearch does; "single" is "fast" with one
// rule at a time per worker instead of groups; "quick" puts a cheap stand-in in
// place of the cascade model: every evaluation still reads the data set, but
// costs next to nothing after that.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rulesearch_run.h"

namespace {

cascade::ObjectiveVector quick_evaluation(const cascade::PreparedDataSet& prepared,
                                          const cascade::DecisionVector& genes,
                                          cascade::EvaluationWorkspace&) {
  const cascade::CascadeData& data = prepared.data;
  double near_zero = 0.0;
  double near_one = 0.0;
  for (double g : genes) {
    near_zero += g * g;
    near_one += (1 - g) * (1 - g);
  }
  return {near_zero * data.sx[0], near_one * data.gzb[0], genes[0]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 3;
  cascade::RulesearchSettings settings;
  settings.search.population_size = std::atoi(argv[1]);
  settings.search.generation_count = std::atoi(argv[2]);
  settings.seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  settings.problem.worker_count = std::atoi(argv[4]);
  const std::string mode = argv[5];
  if (mode == "fast" || mode == "single") {
    settings.problem.reload = cascade::DataReload::when_changed;
    settings.problem.evaluation = cascade::evaluate_rule_fast;
    if (mode == "single") settings.problem.group_size = 1;
  } else {
    settings.problem.reload = cascade::DataReload::every_evaluation;
    settings.problem.evaluation =
        mode == "quick" ? quick_evaluation : cascade::evaluate_rule_literal;
  }
  if (auto failure = cascade::check_settings(settings.search)) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return cascade::EXIT_FAILED;
  }
  return cascade::run_rulesearch(settings);
}
