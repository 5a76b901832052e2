// ruleopt: the search of rulesearch with a chosen seed, sizes, threads, result
// file, search history and data folder; on a cluster under mpirun. See
// ruleopt --help.
#pragma once

#include <functional>
#include <memory>

#include "nsga2.h"

namespace cascade {

// Makes an observer that sees the search's events after ruleopt's own (after
// the checkpoint of each state is written). `wait_for_stop` returns once
// SIGINT or SIGTERM has come; the search then stops at the end of the
// generation under way.
using RuleoptObserverMaker =
    std::function<std::unique_ptr<SearchObserver>(std::function<void()> wait_for_stop)>;

// The whole program with the arguments of main; returns its exit status.
int run_ruleopt(int argc, char** argv, const RuleoptObserverMaker& make_observer = {});

}  // namespace cascade
