// rulerobust on a cluster: rank 0 hands out records, one at a time, to
// whichever worker rank is free; a worker makes the record itself (a record
// depends on its seed and index only) and evaluates every candidate on it on
// its threads. Results are stored by record, so robustness.csv is the same
// for any number of ranks.
#pragma once

#include <string>
#include <vector>

namespace cascade {

// The whole run under an MPI launcher; the exit status.
int run_robust_under_mpi(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace cascade
