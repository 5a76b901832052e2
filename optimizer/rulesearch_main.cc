// rulesearch: see rulesearch_program.h and rulesearch --help.
#include "memory_guard.h"
#include "rulesearch_program.h"

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulesearch", [&] { return cascade::run_rulesearch_program(argc, argv); });
}
