// rulesim as the tests build it: once its result folder (and CSV file) are
// locked it prints "held" and waits for SIGUSR1, then goes on as rulesim (see
// held_run.h). The arguments are rulesim's.
#include "held_run.h"
#include "rulesim_program.h"

int main(int argc, char** argv) {
  cascade::testing::block_release_signal();
  return cascade::run_rulesim(argc, argv, cascade::testing::hold_until_released);
}
