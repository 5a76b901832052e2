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

struct SearchSettings {
  int population_size = 200;  // parents, and children per generation
  int generation_count = 500;
  int gene_count = 48;
  std::uint32_t seed = 0;
  VariationSettings variation;  // classic: rulesearch's own operators
};

// Smallest population: the mating pool of half of it needs two entries.
constexpr int MIN_POPULATION = 4;
// Largest population: every parent position must be reachable by a 15-bit draw.
constexpr int MAX_POPULATION = RANDOM_MAX + 1;

// A message naming the setting that is out of range, or nothing.
std::optional<std::string> check_settings(const SearchSettings& settings);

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
};

class Nsga2 {
 public:
  explicit Nsga2(const SearchSettings& settings);

  // The whole search, once per object. Every batch is preceded by evaluator.refresh(); a member
  // whose objectives were computed for its genes under the current data
  // version is not evaluated again. Stops at the first failure and returns its
  // message; the parents are then not a result.
  std::optional<std::string> run(BatchEvaluator& evaluator, SearchObserver& observer);

  std::span<const Individual> parents() const { return parents_; }
  std::int64_t evaluations() const { return evaluations_; }

 private:
  std::optional<std::string> init_population(BatchEvaluator& evaluator, SearchObserver& observer);
  std::optional<std::string> make_offspring(BatchEvaluator& evaluator, SearchObserver& observer);
  void merge();
  std::optional<std::string> evaluate_stale(std::span<Individual> members,
                                            BatchEvaluator& evaluator, SearchObserver& observer);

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
};

}  // namespace cascade
