// The hold of the tests' builds of the programs (rulesim_held,
// rulesearch_held, ruleopt_held): at a chosen point of the run, once its
// outputs are locked, the program prints "held" on standard output and waits
// for SIGUSR1, then goes on. A test starts a second run while the first is
// held there, then releases or kills the first.
#pragma once

namespace cascade::testing {

// What the held program prints at the hold.
inline constexpr char HELD_LINE[] = "held\n";

// Blocks SIGUSR1, so that a release sent before the hold is not lost. The
// first thing in main, before any thread starts: the threads inherit it.
void block_release_signal();

// Prints HELD_LINE and waits for SIGUSR1.
void hold_until_released();

}  // namespace cascade::testing
