// What every search shares: its settings and their text, the state from which
// it can go on, what a front end sees of it, and the face of its engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adaptive_book.h"
#include "batch_evaluator.h"
#include "population.h"
#include "random_source.h"
#include "variation.h"

namespace cascade {

// The standard study: 200 rules, 500 generations, 48 genes.
constexpr int STUDY_POPULATION = 200;
constexpr int STUDY_GENERATIONS = 500;

enum class Algorithm {
  nsga2,     // generations of NSGA-II (see nsga2.h)
  adaptive,  // the adaptive multi-operator search with an archive (see adaptive_search.h)
};

// "nsga2" or "adaptive".
std::optional<Algorithm> algorithm_from_name(std::string_view name);
std::string_view algorithm_name(Algorithm algorithm);

// Epsilons of the adaptive search's archive, per minimised objective (200 -
// weighted revenue, 200 - weighted guarantee rate in %, weighted spill rate in
// %): about a fiftieth of the span that each objective covers on the sample
// data's fronts (0.07, 1.7 and 0.1), so that an archive holds a front of a
// few hundred rules.
constexpr Objectives DEFAULT_EPSILONS{0.001, 0.02, 0.002};

struct SearchSettings {
  Algorithm algorithm = Algorithm::nsga2;
  // nsga2: parents, and children per generation. adaptive: the random rules
  // it starts from, and the children of every generation.
  int population_size = STUDY_POPULATION;
  int generation_count = STUDY_GENERATIONS;
  int gene_count = 48;
  std::uint32_t seed = 0;
  VariationSettings variation;             // nsga2; classic: rulesearch's own operators
  Objectives epsilons = DEFAULT_EPSILONS;  // adaptive
};

// One setting that decides the course of a search, by name, with its value as
// text that keeps every bit (a checkpoint is only taken up by a search whose
// settings all have the same text).
struct SettingText {
  std::string name;
  std::string value;
};

// Every setting that decides the result, one line each; the number of threads
// or ranks is not one of them. NSGA-II with the classic operators has the
// lines of earlier versions, so that their checkpoints still match; the
// textbook operators add the line of their generator, so that a checkpoint of
// the 15-bit textbook operators is refused.
std::vector<SettingText> setting_texts(const SearchSettings& settings);

// Smallest population: the mating pool of half of it needs two entries.
constexpr int MIN_POPULATION = 4;
// Largest population: every parent position must be reachable by a 15-bit draw.
constexpr int MAX_POPULATION = RANDOM_MAX + 1;

// A message naming the setting that is out of range, or nothing.
std::optional<std::string> check_settings(const SearchSettings& settings);

// The whole state of a search between two generations: after `generation`
// generations (0: the random initial parents), with the children of the next
// generation made and evaluated. Enough to go on as if never stopped.
//
// nsga2: the parents with objectives, rank and crowding, their children with
// objectives, and the 15-bit generator's state (with the textbook operators
// also theirs). adaptive: the archive as the
// parents, no children (each generation's children are in the population and
// the archive when a state is reached), and `adaptive`.
struct SearchState {
  int generation = 0;
  std::uint32_t random_state = 0;
  std::int64_t evaluations = 0;
  std::vector<Individual> parents;
  std::vector<Individual> offspring;
  // nsga2 with the textbook operators: their 64-bit generator's state.
  std::optional<std::uint64_t> wide_random_state;
  std::optional<AdaptiveBook> adaptive;
};

// A message naming what in `state` does not fit a search of `settings`
// (sizes, a generation beyond the last), or nothing.
std::optional<std::string> check_state(const SearchState& state, const SearchSettings& settings);

struct SearchProgress {
  int generation = 0;  // generations completed, 1..generation_count
  int generation_count = 0;
  std::int64_t evaluations = 0;  // gene vectors actually evaluated so far
};

// What a front end sees of the run. `remaining` counts the generations still
// to come after the current one: generation_count - 1 in the first, 0 in the
// last.
class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // The random initial parents hold their objectives; `progress.generation` is 0.
  virtual void initial_population_evaluated(const SearchProgress& /*progress*/,
                                            std::span<const Individual> /*parents*/) {}
  virtual void generation_started(int /*remaining*/) {}
  // Parents and children of the generation hold their objectives.
  virtual void merged_population_evaluated(int /*remaining*/) {}
  // After every batch, whatever its kind.
  virtual void batch_evaluated(std::int64_t /*evaluations*/) {}
  // New parents selected and their children made and evaluated.
  virtual void generation_finished(const SearchProgress& /*progress*/,
                                   std::span<const Individual> /*parents*/) {}
  // At the end of every generation (and after the initial parents and their
  // children): the state from which the search can go on. Asked right after,
  // the search stops here when stop_requested() says so.
  virtual void state_reached(const SearchState& /*state*/) {}
  virtual bool stop_requested() { return false; }
};

// A member whose objectives are not all finite numbers, which no ranking can
// place: the search stops at the first one. `generation` is that of the
// population it belongs to (0: the random initial parents and their
// children), `member` its number there, from 1: the generation's parents,
// then its children.
struct NotFiniteMember {
  int generation = 0;
  int member = 0;
};

// A search: NSGA-II or the adaptive search, behind one face.
class SearchEngine {
 public:
  virtual ~SearchEngine() = default;

  // The whole search, once per object. Every batch is preceded by
  // evaluator.refresh(). Stops at the first failure and returns its message;
  // the result is then not one. Objectives that are not finite numbers are
  // such a failure, found right after their batch, before any observer sees
  // them.
  virtual std::optional<std::string> run(BatchEvaluator& evaluator, SearchObserver& observer) = 0;
  // Goes on from `state` (checked with check_state) as run() would have gone on
  // from it: the members keep their objectives, no draw is repeated.
  virtual std::optional<std::string> resume(const SearchState& state, BatchEvaluator& evaluator,
                                            SearchObserver& observer) = 0;
  // True when the last run() or resume() ended because the observer asked it
  // to stop; the state it last reported is then where to go on from.
  virtual bool stopped() const = 0;
  // The member whose objectives stopped the last run() or resume(), if any.
  virtual const std::optional<NotFiniteMember>& not_finite() const = 0;
  // The rules the search hands over: NSGA-II's final parents, the adaptive
  // search's archive.
  virtual std::span<const Individual> result() const = 0;
  virtual std::int64_t evaluations() const = 0;
};

// The engine of settings.algorithm.
std::unique_ptr<SearchEngine> make_search_engine(const SearchSettings& settings);

}  // namespace cascade
