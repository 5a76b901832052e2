// The NSGA-II search: random initial parents, then generations of merge,
// evaluation, non-dominated sort, survivor selection and new children. Sizes
// and seed are parameters; all memory is taken when the search is set up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "population.h"
#include "random_source.h"
#include "variation.h"

namespace cascade {

// The standard study: 200 rules, 500 generations, 48 genes.
constexpr int STUDY_POPULATION = 200;
constexpr int STUDY_GENERATIONS = 500;

struct SearchSettings {
  int population_size = STUDY_POPULATION;  // parents, and children per generation
  int generation_count = STUDY_GENERATIONS;
  int gene_count = 48;
  std::uint32_t seed = 0;
  VariationSettings variation;  // classic: rulesearch's own operators
};

// One setting that decides the course of a search, by name, with its value as
// text that keeps every bit (a checkpoint is only taken up by a search whose
// settings all have the same text).
struct SettingText {
  std::string name;
  std::string value;
};

// Every setting that decides the result, one line each; the number of threads
// or ranks is not one of them.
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
struct SearchState {
  int generation = 0;
  std::uint32_t random_state = 0;
  std::int64_t evaluations = 0;
  std::vector<Individual> parents;    // with objectives, rank and crowding
  std::vector<Individual> offspring;  // with objectives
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

class Nsga2 {
 public:
  explicit Nsga2(const SearchSettings& settings);

  // The whole search, once per object. Every batch is preceded by evaluator.refresh(); a member
  // whose objectives were computed for its genes under the current data
  // version is not evaluated again. Stops at the first failure and returns its
  // message; the parents are then not a result. Objectives that are not finite
  // numbers are such a failure, found right after their batch, before any
  // observer sees them.
  std::optional<std::string> run(BatchEvaluator& evaluator, SearchObserver& observer);
  // Goes on from `state` (checked with check_state) as run() would have gone on
  // from it: the members keep their objectives, no draw is repeated.
  std::optional<std::string> resume(const SearchState& state, BatchEvaluator& evaluator,
                                    SearchObserver& observer);

  // True when the last run() or resume() ended because the observer asked it
  // to stop; the state it last reported is then where to go on from.
  bool stopped() const { return stopped_; }
  // The member whose objectives stopped the last run() or resume(), if any.
  const std::optional<NotFiniteMember>& not_finite() const { return not_finite_; }

  std::span<const Individual> parents() const { return parents_; }
  std::int64_t evaluations() const { return evaluations_; }

 private:
  std::optional<std::string> init_population(BatchEvaluator& evaluator, SearchObserver& observer);
  // The children of the population of `generation`.
  std::optional<std::string> make_offspring(int generation, BatchEvaluator& evaluator,
                                            SearchObserver& observer);
  std::optional<std::string> run_generations(BatchEvaluator& evaluator, SearchObserver& observer);
  // Reports the state after `generation` generations; true when the observer
  // then asks the search to stop.
  bool reach_state(int generation, SearchObserver& observer);
  void merge();
  // `members` are those of the population of `generation` from number
  // `first_member` (1-based) on.
  std::optional<std::string> evaluate_stale(std::span<Individual> members, int generation,
                                            int first_member, BatchEvaluator& evaluator,
                                            SearchObserver& observer);
  // The first member of the batch just evaluated whose objectives are not all
  // finite, recorded in not_finite_, as a failure.
  std::optional<std::string> find_not_finite(int count, int generation, int first_member);

  SearchSettings settings_;
  RandomSource source_;
  std::vector<Individual> parents_;
  std::vector<Individual> offspring_;
  std::vector<Individual> combined_;
  FrontTable fronts_;
  std::vector<int> mating_pool_;
  std::vector<char> chosen_;
  // The batch handed to the evaluator, and which member each row belongs to.
  std::vector<double> batch_genes_;
  std::vector<Objectives> batch_objectives_;
  std::vector<int> batch_members_;
  std::int64_t evaluations_ = 0;
  int generation_ = 0;
  bool stopped_ = false;
  std::optional<NotFiniteMember> not_finite_;
  SearchState state_;  // kept in its storage from one generation to the next
};

}  // namespace cascade
