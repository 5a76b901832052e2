/*
 * Runs the generations of a genetic search over parents, offspring and an array that holds both.
 * Each generation merges the two, evaluates again whatever is stale under the evaluator's data
 * version, sorts and selects survivors back into the parents, then breeds and evaluates new
 * children. A failure message ends the search at once, while a stop asked for by the observer
 * takes effect only between generations. At those points reach_state copies the populations,
 * counters and random states, from which resume() goes on with the same draws.
 */
#include "nsga2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cascade {

namespace {

std::vector<Individual> make_individuals(int count, int gene_count) {
  Individual blank;
  blank.genes.assign(gene_count, 0.0);
  return std::vector<Individual>(count, blank);
}

}  // namespace

Nsga2::Nsga2(const SearchSettings& settings)
    : settings_(settings),
      source_(settings.seed),
      wide_source_(random64_state_from_seed(settings.seed)),
      parents_(make_individuals(settings.population_size, settings.gene_count)),
      offspring_(make_individuals(settings.population_size, settings.gene_count)),
      combined_(make_individuals(2 * settings.population_size, settings.gene_count)),
      fronts_(2 * settings.population_size),
      mating_pool_(settings.population_size / 2),
      chosen_(settings.population_size),
      batch_genes_(static_cast<size_t>(2 * settings.population_size) * settings.gene_count),
      batch_objectives_(2 * settings.population_size),
      batch_members_(2 * settings.population_size) {
  // Gives the state's populations their full size: reach_state copies into them with std::copy,
  // which cannot make them grow.
  state_.parents = parents_;
  state_.offspring = offspring_;
}

std::optional<std::string> Nsga2::run(BatchEvaluator& evaluator, SearchObserver& observer) {
  stopped_ = false;
  not_finite_.reset();
  if (auto failure = init_population(evaluator, observer)) return failure;
  observer.initial_population_evaluated({0, settings_.generation_count, evaluations_}, parents_);
  if (auto failure = make_offspring(0, evaluator, observer)) return failure;
  // A stopped search returns no failure, just as a finished one does; stopped() tells them apart.
  if (reach_state(0, observer)) return std::nullopt;
  return run_generations(evaluator, observer);
}

// The restored members count as evaluated under the data version of this run:
// the data set is read once, and the caller has made sure it is the same.
std::optional<std::string> Nsga2::resume(const SearchState& state, BatchEvaluator& evaluator,
                                         SearchObserver& observer) {
  stopped_ = false;
  not_finite_.reset();
  // The version is asked for only after the refresh, since an evaluator may have none before it.
  if (auto failure = evaluator.refresh()) return failure;
  const std::uint64_t version = evaluator.data_version();
  std::copy(state.parents.begin(), state.parents.end(), parents_.begin());
  std::copy(state.offspring.begin(), state.offspring.end(), offspring_.begin());
  // Stamping the members with the current version makes the first merged evaluation skip them, so
  // they are neither computed nor counted twice.
  for (Individual& member : parents_) member.evaluated_under = version;
  for (Individual& member : offspring_) member.evaluated_under = version;
  source_ = RandomSource(state.random_state);
  if (state.wide_random_state) wide_source_ = Random64(*state.wide_random_state);
  evaluations_ = state.evaluations;
  generation_ = state.generation;
  return run_generations(evaluator, observer);
}

std::optional<std::string> Nsga2::run_generations(BatchEvaluator& evaluator,
                                                  SearchObserver& observer) {
  // Starts at 0 after run() or at the restored generation. With 10 generations, resuming at 4 runs
  // g from 4 to 9, and `remaining` falls from 5 to 0.
  for (int g = generation_; g < settings_.generation_count; ++g) {
    const int remaining = settings_.generation_count - 1 - g;
    observer.generation_started(remaining);
    merge();
    // Parents and children usually have their objectives by now. If the data version has changed
    // since, they are evaluated again, so that the sort never compares results from different
    // data.
    if (auto failure = evaluate_stale(combined_, g, 1, evaluator, observer)) return failure;
    observer.merged_population_evaluated(remaining);
    sort_fronts(combined_, fronts_);
    // The parents can be overwritten because merge() has copied them into combined_.
    select_survivors(combined_, fronts_, parents_);
    if (auto failure = make_offspring(g + 1, evaluator, observer)) return failure;
    observer.generation_finished({g + 1, settings_.generation_count, evaluations_}, parents_);
    if (reach_state(g + 1, observer)) return std::nullopt;
  }
  return std::nullopt;
}

bool Nsga2::reach_state(int generation, SearchObserver& observer) {
  generation_ = generation;
  state_.generation = generation;
  // Taken after the children are made, so the next draw from this state is the first one of the
  // following generation.
  state_.random_state = source_.state();
  // Only the textbook operators draw from the wide source; for others the field stays empty and
  // resume() leaves that source alone.
  if (settings_.variation.operators == Operators::textbook) {
    state_.wide_random_state = wide_source_.state();
  }
  state_.evaluations = evaluations_;
  std::copy(parents_.begin(), parents_.end(), state_.parents.begin());
  std::copy(offspring_.begin(), offspring_.end(), state_.offspring.begin());
  observer.state_reached(state_);
  // The last generation ends the search anyway.
  stopped_ = generation < settings_.generation_count && observer.stop_requested();
  return stopped_;
}

// All parents get their genes before the first is evaluated; until the first
// sort they share rank 0 and crowding 0, so every tournament goes to its second
// candidate.
std::optional<std::string> Nsga2::init_population(BatchEvaluator& evaluator,
                                                  SearchObserver& observer) {
  for (Individual& parent : parents_) {
    random_genes(source_, parent.genes);
    parent.rank = 0;
    parent.crowding = 0.0;
    parent.evaluated_under = NOT_EVALUATED;
  }
  return evaluate_stale(parents_, 0, 1, evaluator, observer);
}

std::optional<std::string> Nsga2::make_offspring(int generation, BatchEvaluator& evaluator,
                                                 SearchObserver& observer) {
  if (settings_.variation.operators == Operators::textbook) {
    if (generation == 0) rank_initial_parents();
    make_textbook_children(parents_, settings_.variation.crossover_index, wide_source_, textbook_,
                           offspring_);
  } else {
    fill_mating_pool(parents_, source_, chosen_, mating_pool_);
    make_children(parents_, mating_pool_, source_, offspring_);
  }
  // Children are numbered after the parents: with a population of 100, the first child is member
  // 101.
  return evaluate_stale(offspring_, generation, settings_.population_size + 1, evaluator, observer);
}

// The textbook operators choose the first parents by their fronts and
// crowding, as they choose every later generation's.
void Nsga2::rank_initial_parents() {
  sort_fronts(parents_, fronts_);
  // Crowding is set front by front; this reorders the indices within each front, not the parents
  // themselves.
  for (int f = 0; f < fronts_.front_count(); ++f) assign_crowding(parents_, fronts_.front(f));
}

// Parents first, then children; copies reuse the members' gene storage.
void Nsga2::merge() {
  std::copy(parents_.begin(), parents_.end(), combined_.begin());
  // Child i lands at parents_.size() + i, so it has the same member number here as when
  // make_offspring evaluated it alone.
  std::copy(offspring_.begin(), offspring_.end(), combined_.begin() + parents_.size());
}

std::optional<std::string> Nsga2::evaluate_stale(std::span<Individual> members, int generation,
                                                 int first_member, BatchEvaluator& evaluator,
                                                 SearchObserver& observer) {
  if (auto failure = evaluator.refresh()) return failure;
  const std::uint64_t version = evaluator.data_version();
  const int gene_count = settings_.gene_count;
  int count = 0;
  for (int i = 0; i < static_cast<int>(members.size()); ++i) {
    if (members[i].evaluated_under == version) continue;
    // Stale members are packed into consecutive rows. If members 2 and 5 are stale and have three
    // genes each, their rows start at 0 and 3, and batch_members_ holds 2 and 5 for the way back.
    std::copy(members[i].genes.begin(), members[i].genes.end(),
              batch_genes_.begin() + static_cast<std::ptrdiff_t>(count) * gene_count);
    batch_members_[count++] = i;
  }
  if (count > 0) {
    const GeneBatch batch{{batch_genes_.data(), static_cast<size_t>(count) * gene_count},
                          gene_count};
    if (auto failure =
            evaluator.evaluate(batch, {batch_objectives_.data(), static_cast<size_t>(count)})) {
      return failure;
    }
    // Checked before anything is stored, so a batch with a non-finite objective leaves its
    // members' objectives and stamps as they were and is not added to the count.
    if (auto failure = find_not_finite(count, generation, first_member)) return failure;
    for (int r = 0; r < count; ++r) {
      Individual& member = members[batch_members_[r]];
      member.objectives = batch_objectives_[r];
      member.evaluated_under = version;
    }
    evaluations_ += count;
  }
  // Reported even when nothing was stale; the total is then unchanged.
  observer.batch_evaluated(evaluations_);
  return std::nullopt;
}

std::optional<std::string> Nsga2::find_not_finite(int count, int generation, int first_member) {
  for (int r = 0; r < count; ++r) {
    if (all_finite(batch_objectives_[r])) continue;
    // Turns the row back into a member number: with first_member 101 and batch_members_[r] equal
    // to 4, the message names rule 105.
    not_finite_ = NotFiniteMember{generation, first_member + batch_members_[r]};
    return "rule " + std::to_string(not_finite_->member) + " of generation " +
           std::to_string(generation) + " has an objective that is not a number";
  }
  return std::nullopt;
}

}  // namespace cascade
