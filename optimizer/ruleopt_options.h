// The command line of ruleopt: the search's sizes, seed and variation
// operators, the threads, the result and history files and the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "batch_evaluator.h"
#include "result_file.h"
#include "rulesearch_run.h"

namespace cascade {

constexpr int MAX_THREADS = 1024;
// Largest crossover distribution index that --crossover-index takes.
constexpr double MAX_CROSSOVER_INDEX = 1000.0;

struct RuleoptOptions {
  std::optional<std::uint32_t> seed;  // none: the clock, as rulesearch
  int population_size = STUDY_POPULATION;
  int generation_count = STUDY_GENERATIONS;
  Operators operators = Operators::classic;  // rulesearch's own
  std::optional<double> crossover_index;     // textbook only; none: the default
  int thread_count = default_worker_count();
  std::filesystem::path result_path = RESULT_FILE_NAME;
  std::optional<std::filesystem::path> history_path;
  std::filesystem::path data_dir = ".";
  // Without --checkpoint, a resumed run goes on writing to the checkpoint it
  // was resumed from.
  std::optional<std::filesystem::path> checkpoint_path;
  int checkpoint_every = 10;
  std::optional<std::filesystem::path> resume_path;
  bool help = false;
};

// Reads the arguments that follow the program name into `options`. Returns a
// one-line message naming the option that is unknown, lacks its value or has
// a value out of range; nothing has been done then.
std::optional<std::string> parse_ruleopt_options(std::span<const std::string> args,
                                                 RuleoptOptions& options);

// The text of --help. `with_mpi` tells whether this build has the cluster back end.
std::string ruleopt_help(bool with_mpi);

// The run that the options ask for, evaluated on threads in this process.
RulesearchSettings ruleopt_settings(const RuleoptOptions& options);

}  // namespace cascade
