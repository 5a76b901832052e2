// The run of rulesearch: result file first, then the search over the cascade,
// the two progress lines per generation, the result file at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "cascade_problem.h"
#include "nsga2.h"
#include "result_file.h"

namespace cascade {

// The standard study: 200 rules, 500 generations, 48 genes.
constexpr int STUDY_POPULATION = 200;
constexpr int STUDY_GENERATIONS = 500;

// Exit statuses. A complete run ends with 1; batch scripts rely on it.
constexpr int EXIT_COMPLETE = 1;
constexpr int EXIT_FAILED = 2;

struct RulesearchSettings {
  int population_size = STUDY_POPULATION;
  int generation_count = STUDY_GENERATIONS;
  CascadeProblemSettings problem;
  std::filesystem::path result_path = RESULT_FILE_NAME;
  // The generator's seed; without one, the clock is read once the result file
  // is open.
  std::optional<std::uint32_t> seed;
};

// The current calendar time in seconds, taken as an int, as the seed.
std::uint32_t clock_seed();

// Runs the search and returns the exit status. Messages go to standard output
// as one line each; the live progress line goes to standard error when that is
// a terminal.
int run_rulesearch(const RulesearchSettings& settings);

}  // namespace cascade
