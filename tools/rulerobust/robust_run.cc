#include "robust_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "data_fingerprint.h"
#include "exact_results.h"
#include "exit_status.h"
#include "explore_run.h"
#include "live_progress.h"
#include "memory_need.h"
#include "message_text.h"
#include "population_file.h"
#include "program_version.h"
#include "record_evaluation.h"
#include "robustness_file.h"
#include "robustness_match.h"
#include "whole_file.h"

namespace cascade {

namespace {

std::optional<std::string> read_front(const RobustOptions& options, RobustInputs& inputs) {
  const std::filesystem::path path = options.result_file();
  std::vector<Candidate> candidates;
  if (auto error = read_population_file(path, candidates)) return error;
  std::optional<std::string> problem;
  const std::optional<ExactResults> exact = take_exact_companion(path, candidates, problem);
  if (problem)
    inputs.note = *problem + "; the genes of " + message_name(path.string()) + " are used";
  if (exact) inputs.search_notes = exact->notes;
  inputs.front_genes = front_genes_checksum(candidates);
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    inputs.genes.push_back(exact ? exact->candidates[c].genes : candidates[c].genes);
    inputs.positions.push_back(candidates[c].position);
  }
  const auto* bytes = reinterpret_cast<const char*>(inputs.genes.data());
  inputs.genes_checksum = crc_of(bytes, inputs.genes.size() * sizeof(DecisionVector));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_robust_inputs(const RobustOptions& options, RobustInputs& inputs) {
  if (auto clash = robust_output_clash(options)) return clash;
  if (auto error = read_front(options, inputs)) return error;
  const std::filesystem::path dir = options.data_folder();
  if (auto failure = load_data_set(dir, DataSetKind::search, *inputs.data)) {
    const std::string hint = data_folder_hint(dir, *failure);
    return hint.empty() ? failure->message : failure->message + "\n" + hint;
  }
  if (auto error = data_fingerprint(dir, inputs.fingerprint)) return error;
  std::optional<std::string> problem;
  inputs.maker = std::make_unique<RecordMaker>(*inputs.data, options.settings, problem);
  if (problem)
    return "the records cannot be made from " + message_name(dir.string()) + ": " + *problem;
  return prepare_exploration(options, inputs);
}

void RobustValues::store(int index, std::span<const RecordValues> of_candidates) {
  for (std::size_t c = 0; c < of_candidates.size(); ++c) {
    if (index == HISTORICAL) {
      historical[c] = of_candidates[c];
    } else {
      // With 100 records, candidate 2 on record 5 lands at 2 * 100 + 5 = 205. HISTORICAL is -1 and
      // would give 199, a slot of candidate 1, hence its own vector.
      values[c * static_cast<std::size_t>(records) + index] = of_candidates[c];
    }
  }
}

std::optional<std::string> take_output_lock(const RobustOptions& options, OutputLocks& locks) {
  if (writes_robustness_file(options)) locks.add_file("the robustness file", options.output_file());
  lock_explore_outputs(options, locks);
  return locks.take();
}

std::optional<std::string> check_values_fit(int candidates, int records) {
  // Every candidate's values on every record, the historical ones, the best
  // of each record and a sorting copy of one candidate's values.
  const auto per_record = static_cast<std::uint64_t>(candidates) + 2;
  const std::uint64_t held =
      bytes_for(per_record * static_cast<std::uint64_t>(records), sizeof(RecordValues)) +
      bytes_for(static_cast<std::uint64_t>(candidates), sizeof(RecordValues));
  const std::string what =
      std::to_string(candidates) + " candidates on " + std::to_string(records) + " records";
  if (auto shortfall = memory_shortfall(what, held)) {
    return *shortfall + ": use fewer records (--records) or a part of the front";
  }
  return std::nullopt;
}

std::optional<std::string> prepare_record_folders(const std::filesystem::path& dir,
                                                  FolderClaim& claim) {
  const std::optional<FolderRefusal> refused = claim.take(dir);
  if (!refused) return std::nullopt;
  if (refused->reason != FolderRefusal::Reason::not_empty) return refused->message;
  return refused->message + ": the records go into a new or empty folder";
}

// The number is padded to three digits, or to as many as records has, so that names sort in record
// order: index 6 gives record_007 among 100 records and record_0007 among 1000. The index must be
// below records, or the unsigned padding length could wrap.
std::filesystem::path record_folder(const std::filesystem::path& dir, int index, int records) {
  const int width = std::max(3, static_cast<int>(std::to_string(records).size()));
  std::string number = std::to_string(index + 1);
  number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
  return dir / ("record_" + number);
}

struct RecordProgress::State {
  State(int records, int candidates)
      : terminal(isatty(STDERR_FILENO) != 0),
        live(terminal ? stderr : nullptr, records, "record"),
        records(records),
        candidates(candidates),
        step(records >= 10 ? records / 10 : 1) {}
  // Must stay ahead of live: members are initialised in declaration order, and the stream given to
  // live depends on this flag.
  bool terminal;
  LiveProgress live;
  int records;
  int candidates;
  int step;
  int done = 0;
};

RecordProgress::RecordProgress(int records, int candidates)
    : state_(std::make_unique<State>(records, candidates)) {
  state_->live.set_generation(0);
}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
RecordProgress::~RecordProgress() = default;

void RecordProgress::record_done() {
  State& s = *state_;
  ++s.done;
  s.live.set_evaluations(static_cast<std::int64_t>(s.done) * s.candidates);
  s.live.set_generation(s.done);
  // With 25 records step is 2, so lines appear at 2, 4 and so on up to 24, and the second test
  // adds the last one at 25.
  if (!s.terminal && (s.done % s.step == 0 || s.done == s.records)) {
    std::fprintf(
        stderr, "%s\n",
        progress_text(s.done, s.records, s.live.evaluation_rate(), s.live.seconds_left(), "record")
            .c_str());
    std::fflush(stderr);
  }
}

void RecordProgress::finish() {
  state_->live.finish();
}

std::optional<std::string> write_robustness(const RobustOptions& options,
                                            const RobustInputs& inputs, const RobustValues& values,
                                            double seconds) {
  RobustnessRun run{.version = std::string(project_version()),
                    .front = options.result_file().filename().string(),
                    .records = values.records,
                    .method = record_method_name(options.settings.method),
                    .seed = options.settings.seed,
                    .inflow_scale = options.settings.inflow_scale,
                    .spread = options.settings.spread,
                    .require = requirements_text(options.requirements),
                    .fingerprint = inputs.fingerprint,
                    .front_values = {},
                    .front_genes = {},
                    .sample = {},
                    .vary = factor_ranges_text(options.explore.ranges)};
  mark_search_front(inputs.search_notes, inputs.front_genes, run);
  const std::vector<RobustnessRow> rows = robustness_rows(
      inputs.positions, values.historical, values.values, values.records, options.requirements);
  const std::filesystem::path out = options.output_file();
  if (auto error = write_whole_file(out, robustness_text(run, rows), Overwrite::replace))
    return error;
  std::printf("Wrote %s: %zu candidates on %d records (%s, seed %llu) in %.1f s\n",
              message_name(out.string()).c_str(), rows.size(), values.records, run.method.c_str(),
              static_cast<unsigned long long>(run.seed), seconds);
  std::fflush(stdout);
  return std::nullopt;
}

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "rulerobust: %s\n", message.c_str());
  return EXIT_FAILED;
}

// Evaluates the historical record, then each record in turn; writes the
// record folders when asked.
std::optional<std::string> evaluate_all(const RobustOptions& options, const RobustInputs& inputs,
                                        RobustValues& values) {
  RecordEvaluator evaluator(*inputs.data, inputs.genes, inputs.positions, options.threads);
  std::vector<RecordValues> of_candidates(inputs.genes.size());
  if (auto error = evaluator.evaluate_historical(of_candidates)) return error;
  values.store(HISTORICAL, of_candidates);
  RecordProgress progress(options.records, static_cast<int>(inputs.genes.size()));
  InflowRecord record;
  for (int r = 0; r < options.records; ++r) {
    make_run_record(inputs, r, record);
    const std::string name = "record " + std::to_string(r + 1);
    if (options.keep_records) {
      const auto folder = record_folder(*options.keep_records, r, options.records);
      if (auto error = write_record_folder(options.data_folder(), record, folder)) return error;
    }
    if (auto error = evaluator.evaluate(record, of_candidates, name)) return error;
    values.store(r, of_candidates);
    progress.record_done();
  }
  progress.finish();
  return std::nullopt;
}

}  // namespace

int run_robust_on_threads(const RobustOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  RobustInputs inputs;
  if (auto error = read_robust_inputs(options, inputs)) return fail(*error);
  if (inputs.note) std::fprintf(stderr, "rulerobust: %s\n", inputs.note->c_str());
  const int candidates = static_cast<int>(inputs.genes.size());
  if (auto error = check_values_fit(candidates, options.records)) return fail(*error);
  OutputLocks locks;  // held until robustness.csv is written
  if (auto busy = take_output_lock(options, locks)) return fail(*busy);
  FolderClaim records_folder;  // held until the records and robustness.csv are written
  if (options.keep_records) {
    if (auto error = prepare_record_folders(*options.keep_records, records_folder))
      return fail(*error);
  }
  RobustValues values(candidates, options.records);
  if (auto error = evaluate_all(options, inputs, values)) return fail(*error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (auto error = write_run_outputs(options, inputs, values, seconds)) return fail(*error);
  return EXIT_DONE;
}

}  // namespace cascade
