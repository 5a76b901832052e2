// rulesim: see rulesim_program.h and rulesim --help.
#include "memory_guard.h"
#include "rulesim_program.h"

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulesim", [&] { return cascade::run_rulesim(argc, argv); });
}
