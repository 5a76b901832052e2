// The command line of ruleopt: the search's sizes, seed and variation
// operators, the threads, the result and history files and the data folder,
// written straight into the settings of the run.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "robust_search.h"
#include "rulesearch_run.h"
#include "search_checkpoint.h"

namespace cascade {

// Largest crossover distribution index that --crossover-index takes.
constexpr double MAX_CROSSOVER_INDEX = 1000.0;

// The options that decide the course of the search, by whether they were on
// the command line: beside --resume only those given must agree with the
// checkpoint, the others are taken from it.
struct GivenSearchOptions {
  bool seed = false;
  bool population = false;
  bool generations = false;
  bool operators = false;
  bool crossover_index = false;
  bool algorithm = false;
  bool epsilons = false;
  // The robust search's.
  bool records = false;
  bool record_method = false;
  bool records_seed = false;
  bool require = false;
  bool inflow_scale = false;
  bool spread = false;
  bool objectives = false;
  bool checkpoint = false;  // --checkpoint itself (the file's name in messages)
};

// The robust search's options as read, before they are checked.
struct RobustOptionTexts {
  std::string require;
  std::string objectives = DEFAULT_ROBUST_OBJECTIVES;
  std::optional<std::uint32_t> seed;
};

struct RuleoptOptions {
  // The run as the options set it: ruleopt's defaults are rulesearch's
  // settings, with the data set read once, the files replaced at the end and
  // every message on standard error. --threads is run.problem.worker_count.
  RulesearchSettings run;
  GivenSearchOptions given;
  // --evaluations: the generations are as many as fit in this many evaluations.
  std::optional<std::int64_t> evaluations;
  // --records N and its options: the search ranks rules by robustness
  // measures over N synthetic records; without --records (records 0) it is
  // the classic search on the data set's own record.
  RobustSearch robust;
  RobustOptionTexts robust_texts;
  bool help = false;
};

// Reads the arguments that follow the program name into `options`. Returns a
// one-line message naming the option that is unknown, lacks its value or has
// a value out of range; `options` is untouched then.
std::optional<std::string> parse_ruleopt_options(std::span<const std::string> args,
                                                 RuleoptOptions& options);

// Beside --resume: the settings of the checkpoint for every option that
// decides the search and was not given, then the check of the whole.
// Returns the one-line message of a check that fails.
std::optional<std::string> take_checkpoint_settings(const Checkpoint& checkpoint,
                                                    RuleoptOptions& options);

// The text of --help. `with_mpi` tells whether this build has the cluster back end.
std::string ruleopt_help(bool with_mpi);

// The line after a stop: where the run stopped and how to go on.
std::string ruleopt_stop_line(int generation, int generation_count,
                              const std::optional<std::filesystem::path>& checkpoint);

}  // namespace cascade
