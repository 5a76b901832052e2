// rulesim: runs one operating rule, read from xinput.txt, through the cascade
// model once and writes the daily series, the typical-year and weighted
// results and the rule curves into the working directory.
//
// Exit status 0 after a complete run, 2 when the data set or the rule cannot be
// read (nothing is written then) or when a result file cannot be written (the
// other files are still written). Every problem is one line on standard output.
#include <iostream>
#include <memory>

#include "cascade_data.h"
#include "sim_run.h"

int main() {
  using namespace cascade;
  constexpr int input_failure = 2;
  constexpr int output_failure = 2;

  auto ws = std::make_unique<SimulatorWorkspace>();
  if (auto message = load_data_set(".", DataSetKind::simulator, ws->data)) {
    std::cout << *message << "\n";
    return input_failure;
  }
  DecisionVector genes{};
  if (auto message = read_decision_vector(RULE_FILE, genes)) {
    std::cout << *message << "\n";
    return input_failure;
  }
  const std::vector<std::string> failed = simulate_rule(genes, *ws, ".");
  for (const std::string& name : failed) std::cout << "The " << name << " can not be written!\n";
  return failed.empty() ? 0 : output_failure;
}
