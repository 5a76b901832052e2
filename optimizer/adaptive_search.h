// The adaptive search: an epsilon-dominance archive of every good rule found,
// several recombination operators chosen by how many archive members each has
// made, a steady-state population sized from the archive, and restarts when
// the archive stops gaining boxes. Children are made a generation at a time
// (`population_size` of them) and evaluated as one batch; everything else runs
// in a fixed order over the batch, so that a seed gives the same search on any
// number of threads or ranks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "epsilon_archive.h"
#include "random64.h"
#include "recombination.h"
#include "search_engine.h"

namespace cascade {

// The population is rebuilt at this many times the archive's size.
constexpr int POPULATION_PER_ARCHIVE_MEMBER = 4;
// ... when it has drifted more than this share from that size.
constexpr double POPULATION_DRIFT = 0.25;
// Bounds of the rebuilt population.
constexpr int MIN_ADAPTIVE_POPULATION = 16;
constexpr int MAX_ADAPTIVE_POPULATION = 10000;
// Tournament size as a share of the population (at least 2).
constexpr double TOURNAMENT_SHARE = 0.02;
// Stagnation is looked for every this many generations: a restart follows
// when no rule entered a new box of the archive since the last look.
constexpr int STAGNATION_GENERATIONS = 10;
// The maker recorded for the random rules the search starts from; the
// operators are 0 .. RECOMBINATION_COUNT - 1.
constexpr int INITIAL_MAKER = RECOMBINATION_COUNT;

// The probability of each operator: (C_i + 1) / sum_j (C_j + 1), C_i the
// archive members that operator i made.
std::array<double, RECOMBINATION_COUNT> operator_probabilities(std::span<const int> makers);

class AdaptiveSearch final : public SearchEngine {
 public:
  explicit AdaptiveSearch(const SearchSettings& settings);

  std::optional<std::string> run(BatchEvaluator& evaluator, SearchObserver& observer) override;
  std::optional<std::string> resume(const SearchState& state, BatchEvaluator& evaluator,
                                    SearchObserver& observer) override;
  bool stopped() const override { return stopped_; }
  const std::optional<NotFiniteMember>& not_finite() const override { return not_finite_; }
  // The archive.
  std::span<const Individual> result() const override { return archive_.members(); }
  std::int64_t evaluations() const override { return evaluations_; }

  const EpsilonArchive& archive() const { return archive_; }
  const AdaptiveBook& book() const { return book_; }
  // The operators' probabilities for the next generation.
  const std::array<double, RECOMBINATION_COUNT>& probabilities() const { return probabilities_; }

 private:
  // A rule of the batch: the operator that made it, and whether it joins the
  // population as a further member (the first random rules and restart
  // mutants) instead of taking a member's place.
  struct ChildMaker {
    int maker = 0;
    bool joins = false;
  };

  std::optional<std::string> run_generations(BatchEvaluator& evaluator, SearchObserver& observer);
  bool reach_state(int generation, SearchObserver& observer);
  void make_batch();
  int make_children_of(Recombination op, int slot);
  int pick_operator();
  int tournament();
  std::optional<std::string> evaluate_batch(int generation, BatchEvaluator& evaluator,
                                            SearchObserver& observer);
  void take_batch();
  void put_in_population(const Individual& child);
  void adapt();
  void restart();
  // Four times the archive, within the population's bounds.
  int rebuilt_population_size() const;
  // Evaluations at which stagnation is looked for after one found now.
  std::int64_t next_stagnation_check() const;

  SearchSettings settings_;
  Random64 random_;
  EpsilonArchive archive_;
  AdaptiveBook book_;
  std::array<double, RECOMBINATION_COUNT> probabilities_{};
  std::vector<Individual> batch_;
  std::vector<ChildMaker> batch_makers_;
  std::vector<double> batch_genes_;
  std::vector<Objectives> batch_objectives_;
  std::vector<const double*> parent_genes_;
  std::vector<std::vector<double>> children_;
  RecombinationScratch scratch_;
  std::vector<int> dominated_;  // scratch of put_in_population
  std::int64_t evaluations_ = 0;
  int generation_ = 0;
  bool stopped_ = false;
  std::optional<NotFiniteMember> not_finite_;
  SearchState state_;
};

}  // namespace cascade
