// rulesearch: see rulesearch --help and docs/rulesearch.md.
#pragma once

#include <functional>

#include "rulesearch_run.h"

namespace cascade {

// Called once the result file is locked for this run, before it is emptied,
// with the settings of the search: the tests' build of rulesearch holds the
// run there and makes the search small.
using RulesearchLockedHook = std::function<void(RulesearchSettings&)>;

// The whole program with the arguments of main; returns its exit status.
int run_rulesearch_program(int argc, char** argv, const RulesearchLockedHook& locked = {});

}  // namespace cascade
