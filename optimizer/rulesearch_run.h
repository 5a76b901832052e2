// The run of rulesearch: result file first, then the search over the cascade,
// the two progress lines per generation, the result file at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cascade_problem.h"
#include "nsga2.h"
#include "result_file.h"

namespace cascade {

// The standard study: 200 rules, 500 generations, 48 genes.
constexpr int STUDY_POPULATION = 200;
constexpr int STUDY_GENERATIONS = 500;

// Exit statuses. A complete run ends with 1; batch scripts rely on it.
constexpr int EXIT_COMPLETE = 1;
constexpr int EXIT_FAILED = 2;
// ruleopt stopped by SIGINT or SIGTERM (after writing its checkpoint, if asked).
constexpr int EXIT_STOPPED = 3;

// Where a front end's messages and progress go.
enum class Reporting {
  // rulesearch: "The %d generation" and "success" in every generation, and
  // every message, on standard output; the live progress line on standard
  // error when that is a terminal.
  generation_lines,
  // ruleopt: nothing on standard output. Messages on standard error, and the
  // progress there too: the live line on a terminal, otherwise one plain line
  // at every tenth of the run.
  standard_error,
};

struct RulesearchSettings {
  int population_size = STUDY_POPULATION;
  int generation_count = STUDY_GENERATIONS;
  CascadeProblemSettings problem;
  std::filesystem::path result_path = RESULT_FILE_NAME;
  // The generator's seed; without one, the clock is read once the result file
  // is open.
  std::optional<std::uint32_t> seed;
  // The variation operators; rulesearch's own by default.
  VariationSettings variation;

  // The rest serves other front ends; the defaults are rulesearch's run.
  Reporting reporting = Reporting::generation_lines;
  int complete_status = EXIT_COMPLETE;
  // The search history (see search_history.h), created right after the result
  // file; its comment lines begin with the seed and sizes, then `history_notes`.
  std::optional<std::filesystem::path> history_path;
  std::vector<std::string> history_notes;
  // Evaluates the rules in place of a CascadeProblem made from `problem`, for
  // example on other processes. Not owned.
  BatchEvaluator* evaluator = nullptr;

  // ruleopt: the result file and the history are written to temporary files
  // and replace the old ones only when the run ends well. Otherwise (rulesearch)
  // the result file is emptied at the start.
  bool replace_files_at_end = false;
  // Checkpoints: the state of the search every `checkpoint_every` generations
  // and at the end, each replacing the last.
  std::optional<std::filesystem::path> checkpoint_path;
  int checkpoint_every = 10;
  // Go on from this checkpoint. Without a seed, the checkpoint's is taken.
  std::optional<std::filesystem::path> resume_path;
  // The fingerprint of the data set that the evaluator reads; asked after the
  // evaluator's first refresh when a checkpoint is written or read.
  std::function<std::optional<std::string>(std::uint32_t&)> data_fingerprint;
  // Asked at the end of every generation: true stops the search there.
  std::function<bool()> stop_requested;
  // Waits until stop_requested() would say true: a test's hold, after the
  // state of generation `hold_after_generation` has been reached and saved.
  std::function<void()> wait_for_stop;
  int hold_after_generation = -1;
};

// The current calendar time in seconds, taken as an int, as the seed.
std::uint32_t clock_seed();

// Runs the search and returns the exit status: `complete_status` after a
// complete run, EXIT_FAILED otherwise. Messages are one line each, on the
// stream that `reporting` names.
int run_rulesearch(const RulesearchSettings& settings);

}  // namespace cascade
