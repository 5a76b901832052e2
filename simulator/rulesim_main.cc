// rulesim: see rulesim_program.h and rulesim --help.
#include "rulesim_program.h"

int main(int argc, char** argv) {
  return cascade::run_rulesim(argc, argv);
}
