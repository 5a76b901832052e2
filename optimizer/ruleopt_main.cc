// ruleopt: see ruleopt_program.h and ruleopt --help.
#include "ruleopt_program.h"

int main(int argc, char** argv) {
  return cascade::run_ruleopt(argc, argv);
}
