// ruleeval: the cascade model as a black box. Loads the data set of the working
// directory once, then prints the three objectives of every rule it reads.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "cascade_data.h"
#include "evaluation.h"
#include "gene_reader.h"
#include "program_version.h"

namespace {

const char* const HELP =
    "Usage: ruleeval [FILE...]\n"
    "\n"
    "Evaluates operating rules of the cascade with the model of rulesearch.\n"
    "Loads the data set (TGRZQ.txt ... GZB.txt) of the working directory once,\n"
    "then reads rules from each FILE in turn, or from standard input when no\n"
    "FILE is given. A rule is 48 genes in [0, 1]; numbers may be separated by\n"
    "any white space, and a file may hold several rules one after another.\n"
    "\n"
    "For every rule, in input order, prints one line with its three objectives\n"
    "(all minimised), each with 17 significant digits:\n"
    "  200 - weighted mean annual revenue, 200 - weighted guarantee rate (%),\n"
    "  weighted spill rate (%)\n"
    "\n"
    "Exit status: 0 on success; 2 when the data set or a rule file cannot be\n"
    "read, or a rule is malformed (nothing is printed but the message then).\n";

using cascade::DecisionVector;

int fail(const std::string& message) {
  std::printf("%s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "ruleeval")) return 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(HELP, stdout);
      return 0;
    }
    files.emplace_back(argv[i]);
  }
  auto data = std::make_unique<cascade::CascadeData>();
  if (auto error = cascade::load_data_set(".", cascade::DataSetKind::search, *data))
    return fail(*error);

  std::vector<DecisionVector> rules;
  if (files.empty()) {
    if (auto error = cascade::read_rules(std::cin, "standard input", rules)) return fail(*error);
  }
  for (const std::string& name : files) {
    std::ifstream in(name);
    if (!in) return fail("The " + name + " can not be opened!");
    if (auto error = cascade::read_rules(in, name, rules)) return fail(*error);
  }

  auto ws = std::make_unique<cascade::EvaluationWorkspace>();
  for (const DecisionVector& genes : rules) {
    const cascade::ObjectiveVector f = cascade::evaluate_rule(*data, genes, *ws);
    std::printf("%.17g %.17g %.17g\n", f[0], f[1], f[2]);
  }
  return 0;
}
