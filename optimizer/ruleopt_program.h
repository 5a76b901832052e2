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
// SIGINT, SIGTERM or SIGHUP has come during the search; the search then stops at the
// end of the generation under way.
using RuleoptObserverMaker =
    std::function<std::unique_ptr<SearchObserver>(std::function<void()> wait_for_stop)>;

// The whole program with the arguments of main; returns its exit status.
// `outputs_locked`, when given, is called once the result file, history and
// checkpoint are locked for this run, while it still prepares (before the
// checkpoint and the data set are read; a signal then ends the run at once).
int run_ruleopt(int argc, char** argv, const RuleoptObserverMaker& make_observer = {},
                const std::function<void()>& outputs_locked = {});

}  // namespace cascade
