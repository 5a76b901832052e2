/*
 * Announces the hold, flushed at once so a waiting test sees it, then waits for SIGUSR1, which
 * must be blocked beforehand or it would end the process.
 */
#include "held_run.h"

#include <signal.h>

#include <cstdio>

namespace cascade::testing {

namespace {

sigset_t release_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

void block_release_signal() {
  const sigset_t set = release_signal();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void hold_until_released() {
  std::fputs(HELD_LINE, stdout);
  std::fflush(stdout);
  const sigset_t set = release_signal();
  while (sigwaitinfo(&set, nullptr) != SIGUSR1) {
  }
}

}  // namespace cascade::testing
