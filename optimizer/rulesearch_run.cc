#include "rulesearch_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "finite_objectives.h"
#include "live_progress.h"
#include "message_text.h"
#include "replacing_file.h"
#include "search_checkpoint.h"
#include "search_history.h"

namespace cascade {

namespace {

// The two fixed lines per generation on standard output, with the live line
// stepping aside for them.
class GenerationLines final : public SearchObserver {
 public:
  explicit GenerationLines(LiveProgress& live) : live_(live) {}

  void generation_started(int remaining) override {
    // The longest int takes 11 characters, so the line needs at most 4 + 11 + 12 characters and
    // the terminator, 28 of the 48 bytes.
    char line[48];
    std::snprintf(line, sizeof line, "The %d generation\n", remaining);
    show(line);
  }
  void merged_population_evaluated(int) override { show("success\n"); }
  void batch_evaluated(std::int64_t evaluations) override { live_.set_evaluations(evaluations); }
  void state_reached(const SearchState& state) override { live_.set_generation(state.generation); }

 private:
  void show(const char* line) {
    live_.erase();
    std::fputs(line, stdout);
    // Flushed before the redraw: standard output and the live line may share one terminal, and a
    // line still in the buffer would come out after the live line and on top of it.
    std::fflush(stdout);
    live_.redraw();
  }

  LiveProgress& live_;
};

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so that setting the calendar clock during a long run cannot make
// the time jump or go backwards.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Progress on standard error only: the live line on a terminal; elsewhere (a
// log file of a batch job) one plain line at every tenth of the run and at its
// end.
class ErrorStreamProgress final : public SearchObserver {
 public:
  // The step is a tenth of the run, rounded down: 50 for 500 generations, 2 for 25. Below 10
  // generations it is 1, as the quotient 0 would make due() divide by zero.
  ErrorStreamProgress(LiveProgress& live, bool terminal, int generation_count)
      : live_(live),
        terminal_(terminal),
        generation_count_(generation_count),
        step_(generation_count >= 10 ? generation_count / 10 : 1) {}

  void batch_evaluated(std::int64_t evaluations) override { live_.set_evaluations(evaluations); }
  void state_reached(const SearchState& state) override {
    // Told to the live line even without a terminal, because print_line takes the evaluation rate
    // and the time left from it.
    live_.set_generation(state.generation);
    const SearchProgress progress{state.generation, generation_count_, state.evaluations};
    // Generation 0 is left out by hand, since 0 is a multiple of every step and would count as
    // due.
    if (!terminal_ && state.generation > 0 && due(progress)) print_line(progress);
  }

 private:
  bool due(const SearchProgress& progress) const {
    // The second test catches a last generation that is no multiple of the step: with 25
    // generations and step 2 the lines come at 2, 4 and so on to 24, and then at 25.
    return progress.generation % step_ == 0 || progress.generation == progress.generation_count;
  }

  void print_line(const SearchProgress& progress) const {
    std::fprintf(stderr, "%s\n",
                 progress_text(progress.generation, progress.generation_count,
                               live_.evaluation_rate(), live_.seconds_left())
                     .c_str());
    std::fflush(stderr);
  }

  LiveProgress& live_;
  bool terminal_;
  int generation_count_;
  int step_;
};

// One history row for the initial parents and one after every generation,
// kept for the checkpoint and written to the history file when there is one.
// The seconds go on from those of a resumed checkpoint.
class HistoryRows final : public SearchObserver {
 public:
  // The earlier rows are only kept here, not written to the file; run_rulesearch passes them to
  // HistoryFile::open itself, so writing them again would double them.
  HistoryRows(HistoryFile* file, std::vector<std::string> earlier, double earlier_seconds)
      : file_(file), rows_(std::move(earlier)), earlier_seconds_(earlier_seconds) {}

  void initial_population_evaluated(const SearchProgress& progress,
                                    std::span<const Individual> parents) override {
    append(progress, parents);
  }
  void generation_finished(const SearchProgress& progress,
                           std::span<const Individual> parents) override {
    append(progress, parents);
  }

  // A run resumed from a checkpoint with 120 seconds that has gone on for 30 reports 150. The
  // clock starts when this object is made, after the data set has been read, so preparation is not
  // counted.
  double seconds() const { return earlier_seconds_ + seconds_since(start_); }
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  void append(const SearchProgress& progress, std::span<const Individual> parents) {
    rows_.push_back(history_row(progress.generation, progress.evaluations, seconds(),
                                measure_.measure(parents)));
    // The file gets the very text that is kept for the checkpoint, so a resumed run can repeat the
    // earlier rows unchanged.
    if (file_ != nullptr) file_->append(rows_.back());
  }

  // Null when no history was asked for; the rows are still gathered, because a checkpoint needs
  // them.
  HistoryFile* file_;
  std::vector<std::string> rows_;
  double earlier_seconds_;
  FrontMeasure measure_;
  Clock::time_point start_ = Clock::now();
};

// The search's settings, then the problem's own.
std::vector<SettingText> all_setting_texts(const RulesearchSettings& settings,
                                           const SearchSettings& search) {
  std::vector<SettingText> texts = setting_texts(search);
  texts.insert(texts.end(), settings.problem_settings.begin(), settings.problem_settings.end());
  return texts;
}

// Writes the checkpoints that were asked for and passes a stop request on to
// the search.
class CheckpointKeeper final : public SearchObserver {
 public:
  // Keeps references to the settings and the rows, so all of them must outlive the keeper.
  CheckpointKeeper(const RulesearchSettings& settings, const SearchSettings& search,
                   std::uint32_t fingerprint, const HistoryRows& rows)
      : settings_(settings), search_(search), fingerprint_(fingerprint), rows_(rows) {}

  void state_reached(const SearchState& state) override {
    // Only the address is kept, and write_last and last_state use it after the engine has
    // returned. The state must therefore stay alive and in place until the run has been reported.
    state_ = &state;
    // With checkpoint_every 10 and 25 generations this is true at 10, 20 and 25. The remainder is
    // taken even when no checkpoint path is set, so checkpoint_every must never be zero.
    const bool due = (state.generation > 0 && state.generation % settings_.checkpoint_every == 0) ||
                     state.generation == search_.generation_count;
    if (settings_.checkpoint_path && due) write();
  }
  bool stop_requested() override {
    // A failed checkpoint asks for a stop just as the front end does, so that the search does not
    // run on without being able to save its state.
    return failure_ || (settings_.stop_requested && settings_.stop_requested());
  }

  // The checkpoint of the state last reached, unless written already.
  void write_last() {
    // After a stop at generation 37 with the last checkpoint at 30 this writes 37; after a stop at
    // 40, already written, it does nothing.
    if (settings_.checkpoint_path && state_ != nullptr && written_ != state_->generation) write();
  }
  const SearchState* last_state() const { return state_; }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void write() {
    Checkpoint checkpoint;
    checkpoint.settings = all_setting_texts(settings_, search_);
    checkpoint.data_fingerprint = fingerprint_;
    checkpoint.state = *state_;
    checkpoint.seconds = rows_.seconds();
    checkpoint.history_rows = rows_.rows();
    const std::filesystem::path& path = *settings_.checkpoint_path;
    if (auto failure = replace_file(path, checkpoint_bytes(checkpoint))) {
      if (!failure_)
        failure_ = the_file_failure("checkpoint " + message_name(path.string()), *failure);
      return;
    }
    written_ = state_->generation;
  }

  const RulesearchSettings& settings_;
  const SearchSettings& search_;
  std::uint32_t fingerprint_;
  const HistoryRows& rows_;
  const SearchState* state_ = nullptr;
  // Starts at -1 because 0 is a real generation, that of the initial parents.
  int written_ = -1;
  std::optional<std::string> failure_;
};

// Hands every event to each of its observers in turn.
class ObserverList final : public SearchObserver {
 public:
  // The observers are not owned and are called in the order given, which callers rely on when one
  // observer uses what another has gathered.
  explicit ObserverList(std::vector<SearchObserver*> observers)
      : observers_(std::move(observers)) {}

  void initial_population_evaluated(const SearchProgress& progress,
                                    std::span<const Individual> parents) override {
    for (SearchObserver* o : observers_) o->initial_population_evaluated(progress, parents);
  }
  void generation_started(int remaining) override {
    for (SearchObserver* o : observers_) o->generation_started(remaining);
  }
  void merged_population_evaluated(int remaining) override {
    for (SearchObserver* o : observers_) o->merged_population_evaluated(remaining);
  }
  void batch_evaluated(std::int64_t evaluations) override {
    for (SearchObserver* o : observers_) o->batch_evaluated(evaluations);
  }
  void generation_finished(const SearchProgress& progress,
                           std::span<const Individual> parents) override {
    for (SearchObserver* o : observers_) o->generation_finished(progress, parents);
  }
  void state_reached(const SearchState& state) override {
    for (SearchObserver* o : observers_) o->state_reached(state);
  }
  bool stop_requested() override {
    bool stop = false;
    // The call stands left of the || so that every observer is asked, even after an earlier one
    // has said stop; the other way round the later ones would be skipped.
    for (SearchObserver* o : observers_) stop = o->stop_requested() || stop;
    return stop;
  }

 private:
  std::vector<SearchObserver*> observers_;
};

// The failure's line.
int fail(const RulesearchSettings& settings, const std::string& message) {
  std::FILE* stream = settings.reporting == Reporting::generation_lines ? stdout : stderr;
  std::fprintf(stream, "%s\n", message.c_str());
  std::fflush(stream);
  return EXIT_FAILED;
}

// A failure of the evaluator; when the search's own problem could not open a
// data file, the folder it was looked for in follows on standard error.
int fail_evaluating(const RulesearchSettings& settings, const std::string& message,
                    const CascadeProblem* own_problem) {
  fail(settings, message);
  // Without a problem of its own, as when the front end supplies the evaluator, the run cannot
  // tell which folder was searched and gives no hint. The hint goes to standard error even when
  // the message itself went to standard output.
  if (own_problem != nullptr && own_problem->refresh_failure()) {
    const std::string hint = data_folder_hint(
        settings.problem.data_dir, *own_problem->refresh_failure(), settings.data_folder_remedy);
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  }
  return EXIT_FAILED;
}

std::vector<std::string> history_notes(const RulesearchSettings& settings,
                                       const SearchSettings& search, int resumed_at) {
  // The first note reads, for example, "seed 7, population 200, generations 500".
  std::vector<std::string> notes{"seed " + std::to_string(search.seed) + ", population " +
                                 std::to_string(search.population_size) + ", generations " +
                                 std::to_string(search.generation_count)};
  notes.insert(notes.end(), settings.history_notes.begin(), settings.history_notes.end());
  // A description that cannot be read stops the search when the data set is loaded.
  CascadeDescription description;
  if (!load_description(settings.problem.data_dir, description)) {
    notes.push_back("cascade description: " + description_label(description));
  }
  // A negative value means a fresh run; 0 is a valid generation to resume from. When it is not
  // negative, resume_path must be set.
  if (resumed_at >= 0) {
    notes.push_back("resumed after generation " + std::to_string(resumed_at) +
                    " from the checkpoint " + settings.resume_path->string());
  }
  return notes;
}

std::unique_ptr<SearchObserver> make_progress(Reporting reporting, LiveProgress& live,
                                              bool terminal, int generation_count) {
  if (reporting == Reporting::generation_lines) return std::make_unique<GenerationLines>(live);
  return std::make_unique<ErrorStreamProgress>(live, terminal, generation_count);
}

// The search's settings with the seed given, else the clock's.
SearchSettings search_settings(const RulesearchSettings& settings) {
  SearchSettings search = settings.search;
  // Decided once for the whole run: the engine, the history notes and the checkpoints must all
  // name the same seed, and a second look at the clock could give another.
  search.seed = settings.seed ? *settings.seed : clock_seed();
  return search;
}

std::optional<std::string> check_resumed(const RulesearchSettings& settings,
                                         const SearchSettings& search, const Checkpoint& resumed) {
  const std::string name = "The checkpoint " + settings.resume_path->string();
  if (auto difference = compare_settings(resumed.settings, all_setting_texts(settings, search))) {
    return name + " is of another search: " + *difference;
  }
  if (auto misfit = check_state(resumed.state, search)) return name + " does not fit: " + *misfit;
  if (resumed.history_rows.size() != static_cast<size_t>(resumed.state.generation) + 1) {
    return name + " does not fit: it holds " + std::to_string(resumed.history_rows.size()) +
           " history rows for generation " + std::to_string(resumed.state.generation);
  }
  return std::nullopt;
}

// A checkpoint can be written where asked: tried before any evaluation.
std::optional<std::string> check_checkpoint_folder(const std::filesystem::path& path) {
  ReplacingFile probe;
  if (auto failure = probe.create(path)) {
    return the_file_failure("checkpoint " + message_name(path.string()), *failure);
  }
  return std::nullopt;
}

// The fingerprint of the data set, once the evaluator has read it.
std::optional<std::string> read_fingerprint(const RulesearchSettings& settings,
                                            BatchEvaluator& evaluator, std::uint32_t& fingerprint) {
  // The refresh comes first because a data_fingerprint function may depend on what the evaluator
  // has just read. The fingerprint counts only when no failure is returned.
  if (auto failure = evaluator.refresh()) return failure;
  if (!settings.data_fingerprint) return data_fingerprint(settings.problem.data_dir, fingerprint);
  return settings.data_fingerprint(fingerprint);
}

// The engine's failure in the front end's words: objectives that are not
// finite numbers come from the data set, which rulecheck examines.
std::string failure_message(const SearchEngine& engine, const std::string& failure) {
  const std::optional<NotFiniteMember>& member = engine.not_finite();
  if (!member) return failure;
  // Member 12 of generation 3 is named "Rule 12 of generation 3"; any other failure passes through
  // in the engine's own words.
  return not_finite_message("Rule " + std::to_string(member->member) + " of generation " +
                            std::to_string(member->generation));
}

// After a stop: the checkpoint, the history so far beside it, and one line
// that says how to go on.
int report_stop(const RulesearchSettings& settings, const SearchSettings& search,
                CheckpointKeeper& keeper, const HistoryFile* history) {
  keeper.write_last();
  if (keeper.failure()) return fail(settings, *keeper.failure());
  if (settings.checkpoint_path && history != nullptr) {
    const std::string history_copy = settings.checkpoint_path->string() + ".history.csv";
    if (auto failure = replace_file(history_copy, history->text())) {
      return fail(settings, the_file_failure(message_name(history_copy), *failure));
    }
  }
  if (settings.stop_line) {
    const std::string line = settings.stop_line(keeper.last_state()->generation,
                                                search.generation_count, settings.checkpoint_path);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return EXIT_STOPPED;
}

// The search's result (NSGA-II's final parents, the adaptive search's archive)
// as the result file shows them.
std::vector<ResultParent> result_parents(std::span<const Individual> parents) {
  std::vector<ResultParent> shown;
  shown.reserve(parents.size());
  // Rank and crowding are left out, as they serve the search and not the result.
  for (const Individual& parent : parents) shown.push_back({parent.genes, parent.objectives});
  return shown;
}

// The files made from the result, to be replaced with it.
std::optional<std::string> make_companions(const RulesearchSettings& settings,
                                           std::span<const Individual> result,
                                           std::uint32_t fingerprint,
                                           std::vector<ResultCompanion>& companions) {
  for (const std::filesystem::path& path : settings.companion_paths) {
    ResultCompanion companion{path, {}};
    if (auto failure = settings.make_companion(path, result, fingerprint, companion.text))
      return failure;
    companions.push_back(std::move(companion));
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t clock_seed() {
  // The cast to int keeps the low 32 bits of a wider time value, so a time of 2^32 + 5 seconds
  // gives the seed 5.
  return static_cast<std::uint32_t>(static_cast<int>(std::time(nullptr)));
}

int run_rulesearch(const RulesearchSettings& settings) {
  const Reporting reporting = settings.reporting;
  const std::shared_ptr<const Checkpoint>& resumed = settings.resumed;

  // The evaluator's threads and working memory come first: a system that
  // refuses them stops the run before the result file is touched.
  std::unique_ptr<CascadeProblem> own_problem;
  BatchEvaluator* evaluator = settings.evaluator;
  if (evaluator == nullptr) {
    own_problem = std::make_unique<CascadeProblem>(settings.problem);
    evaluator = own_problem.get();
  }

  ResultFile result;
  if (auto failure = settings.replace_files_at_end
                         ? result.open_replacing(settings.result_path, settings.companion_paths)
                         : result.open(settings.result_path)) {
    return fail(settings, *failure);
  }

  const SearchSettings search = search_settings(settings);
  if (resumed) {
    if (auto failure = check_resumed(settings, search, *resumed)) return fail(settings, *failure);
  }
  if (settings.checkpoint_path) {
    if (auto failure = check_checkpoint_folder(*settings.checkpoint_path)) {
      return fail(settings, *failure);
    }
  }

  const int resumed_at = resumed ? resumed->state.generation : -1;
  HistoryFile history;
  if (settings.history_path) {
    const std::span<const std::string> earlier =
        resumed ? std::span<const std::string>(resumed->history_rows)
                : std::span<const std::string>();
    if (auto failure = history.open(*settings.history_path,
                                    history_notes(settings, search, resumed_at), earlier)) {
      return fail(settings, *failure);
    }
  }

  // Recorded beside the result and in the checkpoints.
  std::uint32_t fingerprint = 0;
  if (auto failure = read_fingerprint(settings, *evaluator, fingerprint)) {
    return fail_evaluating(settings, *failure, own_problem.get());
  }
  if (resumed && resumed->data_fingerprint != fingerprint) {
    return fail(settings, "The checkpoint " + settings.resume_path->string() +
                              " is of another data set: the data files or the cascade "
                              "description differ from those it was written with");
  }

  const std::unique_ptr<SearchEngine> engine = make_search_engine(search);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  LiveProgress live(terminal ? stderr : nullptr, search.generation_count);
  if (resumed) live.resume_from(resumed->state.generation, resumed->state.evaluations);
  const std::unique_ptr<SearchObserver> progress =
      make_progress(reporting, live, terminal, search.generation_count);
  HistoryRows rows(settings.history_path ? &history : nullptr,
                   resumed ? resumed->history_rows : std::vector<std::string>(),
                   resumed ? resumed->seconds : 0.0);
  CheckpointKeeper keeper(settings, search, fingerprint, rows);
  std::vector<SearchObserver*> observers{progress.get(), &rows, &keeper};
  if (settings.observer != nullptr) observers.push_back(settings.observer);
  ObserverList observer(std::move(observers));
  const auto failure = resumed ? engine->resume(resumed->state, *evaluator, observer)
                               : engine->run(*evaluator, observer);
  live.finish();
  if (failure) {
    return fail_evaluating(settings, failure_message(*engine, *failure), own_problem.get());
  }
  if (keeper.failure()) return fail(settings, *keeper.failure());
  if (engine->stopped()) {
    return report_stop(settings, search, keeper, settings.history_path ? &history : nullptr);
  }
  std::vector<ResultCompanion> companions;
  if (auto failure = make_companions(settings, engine->result(), fingerprint, companions)) {
    return fail(settings, *failure);
  }
  if (auto write_failure = result.write_and_close(result_parents(engine->result()), fingerprint,
                                                  settings.result_notes, companions)) {
    return fail(settings, *write_failure);
  }
  if (settings.history_path) {
    if (auto history_failure = history.commit()) return fail(settings, *history_failure);
  }
  return settings.complete_status;
}

}  // namespace cascade
