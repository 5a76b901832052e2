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
#include "random64.h"
#include "random_source.h"
#include "search_engine.h"
#include "variation.h"

namespace cascade {

class Nsga2 final : public SearchEngine {
 public:
  explicit Nsga2(const SearchSettings& settings);

  std::optional<std::string> run(BatchEvaluator& evaluator, SearchObserver& observer) override;
  std::optional<std::string> resume(const SearchState& state, BatchEvaluator& evaluator,
                                    SearchObserver& observer) override;
  bool stopped() const override { return stopped_; }
  const std::optional<NotFiniteMember>& not_finite() const override { return not_finite_; }
  // The final parents.
  std::span<const Individual> result() const override { return parents_; }
  std::span<const Individual> parents() const { return parents_; }
  std::int64_t evaluations() const override { return evaluations_; }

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
  void rank_initial_parents();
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
  Random64 wide_source_;  // the textbook operators' draws
  std::vector<Individual> parents_;
  std::vector<Individual> offspring_;
  std::vector<Individual> combined_;
  FrontTable fronts_;
  std::vector<int> mating_pool_;
  TextbookScratch textbook_;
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
