// rulesim: see rulesim --help and docs/rulesim.md.
#pragma once

#include <functional>

namespace cascade {

// The whole program with the arguments of main; returns its exit status.
// `outputs_locked`, when given, is called once the result folder (and the CSV
// file) are locked for this run, before anything is read or written: the
// tests' build of rulesim holds the run there.
int run_rulesim(int argc, char** argv, const std::function<void()>& outputs_locked = {});

}  // namespace cascade
