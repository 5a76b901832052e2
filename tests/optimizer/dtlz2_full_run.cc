// The engine at full size on DTLZ2 with 12 genes: prints the hypervolume of
// the final parents against (1.1, 1.1, 1.1) and its share of the true front's.
// Usage: dtlz2_full_run [population generations first_seed seed_count]
#include <cstdio>
#include <cstdlib>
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
  const double front = testing::dtlz2_front_hypervolume();
  std::printf("DTLZ2, 12 genes, population %d, %d generations; true front %.6f\n", population,
              generations, front);
  PooledEvaluator problem(testing::dtlz2_workers(default_worker_count()));
  Hypervolume3 hv;
  for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
    SearchSettings settings{population, generations, 12, static_cast<std::uint32_t>(seed)};
    if (auto bad = check_settings(settings)) {
      std::printf("%s\n", bad->c_str());
      return 2;
    }
    Nsga2 engine(settings);
    SearchObserver quiet;
    engine.run(problem, quiet);
    std::vector<Objectives> points;
    for (const Individual& p : engine.parents()) points.push_back(p.objectives);
    const double v = hv.measure(points, {1.1, 1.1, 1.1});
    std::printf("seed %d: hypervolume %.6f = %.2f%% of the true front\n", seed, v, 100 * v / front);
  }
  return 0;
}
