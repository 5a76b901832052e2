// rulesearch as the tests build it: once My_NSGA2.txt is locked it prints
// "held" and waits for SIGUSR1 (see held_run.h), then runs a search small
// enough for a test: 4 rules, 1 generation, on one thread.
#include "held_run.h"
#include "rulesearch_program.h"

int main(int argc, char** argv) {
  cascade::testing::block_release_signal();
  return cascade::run_rulesearch_program(argc, argv, [](cascade::RulesearchSettings& settings) {
    cascade::testing::hold_until_released();
    settings.search.population_size = 4;
    settings.search.generation_count = 1;
    settings.problem.worker_count = 1;
  });
}
