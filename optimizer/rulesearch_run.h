// The run of rulesearch: result file first, then the search over the cascade,
// the two progress lines per generation, the result file at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cascade_problem.h"
#include "exit_status.h"
#include "nsga2.h"
#include "result_file.h"
#include "search_checkpoint.h"

namespace cascade {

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
  // The sizes and the variation operators (the standard study and rulesearch's
  // own operators by default). Its seed is set from `seed` when the run starts.
  SearchSettings search;
  CascadeProblemSettings problem;
  std::filesystem::path result_path = RESULT_FILE_NAME;
  // The generator's seed; without one, the clock is read once the result file
  // is open.
  std::optional<std::uint32_t> seed;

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
  // How the hint after a data file that cannot be opened tells the user to
  // point the search at the data set's folder.
  std::string data_folder_remedy = std::string(DATA_OPTION_REMEDY);
  // Checkpoints: the state of the search every `checkpoint_every` generations
  // and at the end, each replacing the last.
  std::optional<std::filesystem::path> checkpoint_path;
  int checkpoint_every = 10;
  // Go on from this checkpoint, which the front end has read from
  // `resume_path`. Its settings must be those of `search` and `seed`.
  std::optional<std::filesystem::path> resume_path;
  std::shared_ptr<const Checkpoint> resumed;
  // The fingerprint of the data set that the evaluator reads, recorded beside
  // the result and in checkpoints; asked after the evaluator's first
  // refresh. Without it, that of the data files in `problem.data_dir`.
  std::function<std::optional<std::string>(std::uint32_t&)> data_fingerprint;
  // Asked at the end of every generation: true stops the search there.
  std::function<bool()> stop_requested;
  // Sees the run's events after the checkpoint of each state is written.
  // Not owned.
  SearchObserver* observer = nullptr;

  // The problem's own settings that decide the result besides `search` (a
  // robust search's records and measures): kept in checkpoints after the
  // search's settings, and checked against a resumed checkpoint's.
  std::vector<SettingText> problem_settings;
  // What the result's values are, for its exact companion (nothing: the
  // values on the data set's own record).
  ResultNotes result_notes;
  // Files made from the search's result and replaced together with the
  // result file (a robust search's robustness.csv): each path is tried before
  // the search like the result file's; `make_companion` gives the text of
  // the one at `path` once the search is over (`fingerprint`: the data set's,
  // as the exact file records it), or a one-line failure.
  std::vector<std::filesystem::path> companion_paths;
  std::function<std::optional<std::string>(const std::filesystem::path& path,
                                           std::span<const Individual> result,
                                           std::uint32_t fingerprint, std::string& text)>
      make_companion;
  // The line printed on standard error after a stop, from the generation
  // reached, the generation count and the checkpoint written (if asked for).
  std::function<std::string(int generation, int generation_count,
                            const std::optional<std::filesystem::path>& checkpoint)>
      stop_line;
};

// The current calendar time in seconds, taken as an int, as the seed.
std::uint32_t clock_seed();

// Runs the search and returns the exit status: `complete_status` after a
// complete run, EXIT_STOPPED after a stop, EXIT_FAILED otherwise. The sizes in
// `settings.search` must have passed check_settings. Messages are one line each, on the
// stream that `reporting` names.
int run_rulesearch(const RulesearchSettings& settings);

}  // namespace cascade
