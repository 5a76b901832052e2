// The engine at full size on DTLZ2 with 12 genes: prints the hypervolume of
// the final parents against (1.1, 1.1, 1.1), its share of the true front's,
// and their mean distance g from the true front (0 on it).
// Usage: dtlz2_full_run [population generations first_seed seed_count operators]
// with operators classic (default) or textbook.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dtlz2.h"
#include "hypervolume.h"
#include "nsga2.h"

int main(int argc, char** argv) {
  using namespace cascade;
  const int population = argc > 1 ? std::atoi(argv[1]) : 100;
  const int generations = argc > 2 ? std::atoi(argv[2]) : 250;
  const int first_seed = argc > 3 ? std::atoi(argv[3]) : 1;
  const int seeds = argc > 4 ? std::atoi(argv[4]) : 5;
  const auto operators = operators_from_name(argc > 5 ? argv[5] : "classic");
  if (!operators) {
    std::printf("operators '%s' are neither classic nor textbook\n", argv[5]);
    return 2;
  }
  const double front = testing::dtlz2_front_hypervolume();
  std::printf("DTLZ2, 12 genes, population %d, %d generations, %s operators; true front %.6f\n",
              population, generations, std::string(operators_name(*operators)).c_str(), front);
  PooledEvaluator problem(testing::dtlz2_workers(default_worker_count()));
  Hypervolume3 hv;
  for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
    SearchSettings settings;
    settings.population_size = population;
    settings.generation_count = generations;
    settings.gene_count = 12;
    settings.seed = static_cast<std::uint32_t>(seed);
    settings.variation.operators = *operators;
    if (auto bad = check_settings(settings)) {
      std::printf("%s\n", bad->c_str());
      return 2;
    }
    Nsga2 engine(settings);
    SearchObserver quiet;
    engine.run(problem, quiet);
    std::vector<Objectives> points;
    double g_sum = 0.0;
    for (const Individual& p : engine.parents()) {
      points.push_back(p.objectives);
      for (size_t i = 2; i < p.genes.size(); ++i) g_sum += (p.genes[i] - 0.5) * (p.genes[i] - 0.5);
    }
    const double v = hv.measure(points, {1.1, 1.1, 1.1});
    std::printf("seed %d: hypervolume %.6f = %.2f%% of the true front, mean g %.2e\n", seed, v,
                100 * v / front, g_sum / population);
  }
  return 0;
}
