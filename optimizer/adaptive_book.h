// The adaptive search's own state between two generations, beside the archive
// (which a search state holds as its parents): enough to go on as if never
// stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "population.h"

namespace cascade {

struct AdaptiveBook {
  std::uint64_t random = 0;            // the 64-bit generator's state
  std::vector<Individual> population;  // with objectives
  std::vector<int> archive_makers;     // the operator that made each archive member
  std::int64_t progress = 0;           // rules that entered a new box so far
  std::int64_t progress_checked = 0;   // `progress` at the last check for stagnation
  std::int64_t next_check = 0;         // evaluations at which stagnation is checked next
  int population_target = 0;           // the population's size once restart mutants are in
  int tournament_size = 2;
  int pending_mutants = 0;  // restart mutants still to be made and evaluated
  int restarts = 0;
};

}  // namespace cascade
