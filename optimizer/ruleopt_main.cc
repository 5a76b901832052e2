// ruleopt: see ruleopt_program.h and ruleopt --help.
#include "memory_guard.h"
#include "ruleopt_program.h"

int main(int argc, char** argv) {
  return cascade::run_within_memory("ruleopt", [&] { return cascade::run_ruleopt(argc, argv); });
}
