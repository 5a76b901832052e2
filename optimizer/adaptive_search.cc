/*
 * Breeds one batch of rules per generation from the archive and the population, has it evaluated
 * as a whole, then feeds the children one by one into both, after which the operator probabilities
 * are renewed and a restart may follow. run() begins with random rules and resume() with a saved
 * state; both continue in run_generations(). What has to outlive a stop sits in book_ and the
 * archive and is copied into state_ after each generation. The order of the random draws is part
 * of the result: adding, dropping or moving one changes what a seed gives from there on.
 */
#include "adaptive_search.h"

#include <algorithm>
#include <cmath>

namespace cascade {

namespace {

Individual blank_rule(int gene_count) {
  Individual rule;
  rule.genes.assign(static_cast<size_t>(gene_count), 0.0);
  return rule;
}

std::vector<int> makers_of(const EpsilonArchive& archive) {
  return {archive.makers().begin(), archive.makers().end()};
}

}  // namespace

// Each count starts at one, so an operator without archive members can still be picked, and an
// empty archive gives equal shares. With four operators and the makers 0, 0 and 2, the counts
// would be 3, 1, 2, 1 and the probabilities 3/7, 1/7, 2/7, 1/7.
std::array<double, RECOMBINATION_COUNT> operator_probabilities(std::span<const int> makers) {
  std::array<double, RECOMBINATION_COUNT> counts{};
  counts.fill(1.0);
  for (int maker : makers) {
    // INITIAL_MAKER equals RECOMBINATION_COUNT, so the random first rules fail this test and
    // credit no operator.
    if (maker >= 0 && maker < RECOMBINATION_COUNT) counts[maker] += 1.0;
  }
  double total = 0.0;
  for (double c : counts) total += c;
  for (double& c : counts) c /= total;
  return counts;
}

// The batch buffers are sized once, because a batch keeps `population_size` rules even after a
// restart has given the population another size. children_ holds two buffers, so no operator may
// have a child_count above 2.
AdaptiveSearch::AdaptiveSearch(const SearchSettings& settings)
    : settings_(settings),
      random_(random64_state_from_seed(settings.seed)),
      archive_(settings.epsilons),
      batch_(static_cast<size_t>(settings.population_size), blank_rule(settings.gene_count)),
      batch_makers_(static_cast<size_t>(settings.population_size)),
      batch_genes_(static_cast<size_t>(settings.population_size) * settings.gene_count),
      batch_objectives_(static_cast<size_t>(settings.population_size)),
      children_(2, std::vector<double>(static_cast<size_t>(settings.gene_count), 0.0)) {}

std::optional<std::string> AdaptiveSearch::run(BatchEvaluator& evaluator,
                                               SearchObserver& observer) {
  stopped_ = false;
  not_finite_.reset();
  random_ = Random64(random64_state_from_seed(settings_.seed));
  archive_ = EpsilonArchive(settings_.epsilons);
  book_ = AdaptiveBook{};
  evaluations_ = 0;
  for (size_t i = 0; i < batch_.size(); ++i) {
    for (double& gene : batch_[i].genes) gene = random_.uniform();
    // The population is still empty and put_in_population() can only replace a member, so the
    // first rules have to join.
    batch_makers_[i] = {INITIAL_MAKER, true};
  }
  if (auto failure = evaluate_batch(0, evaluator, observer)) return failure;
  const int size = settings_.population_size;
  book_.population_target = size;
  // The product is cut to a whole number: a size of 260 gives 5.2 and so 5, while 80 gives 1.6 and
  // is raised to 2.
  book_.tournament_size = std::max(2, static_cast<int>(TOURNAMENT_SHARE * size));
  take_batch();
  // Boxes opened by the random rules are settled here, so the first stagnation check counts only
  // what later children gain.
  book_.progress_checked = book_.progress;
  book_.next_check = next_stagnation_check();
  probabilities_ = operator_probabilities(archive_.makers());
  observer.initial_population_evaluated({0, settings_.generation_count, evaluations_},
                                        archive_.members());
  if (reach_state(0, observer)) return std::nullopt;
  return run_generations(evaluator, observer);
}

// The members count as evaluated: the data set is read once, and the caller
// has made sure it is the same.
std::optional<std::string> AdaptiveSearch::resume(const SearchState& state,
                                                  BatchEvaluator& evaluator,
                                                  SearchObserver& observer) {
  stopped_ = false;
  not_finite_.reset();
  if (auto failure = evaluator.refresh()) return failure;
  book_ = *state.adaptive;
  random_ = Random64(book_.random);
  archive_ = EpsilonArchive(settings_.epsilons);
  // Parents and makers run in parallel, index by index, as reach_state() stored them. The order of
  // the members matters as well as their content, because parents are drawn by index.
  archive_.restore(state.parents, book_.archive_makers);
  evaluations_ = state.evaluations;
  generation_ = state.generation;
  // The probabilities are not stored, since they follow from the archive's makers alone.
  probabilities_ = operator_probabilities(archive_.makers());
  return run_generations(evaluator, observer);
}

// generation_ counts the generations already finished, so a state saved at 40 goes on by making
// generation 41. An empty return means either that the search is complete or that it was asked to
// stop; stopped_ tells the two apart.
std::optional<std::string> AdaptiveSearch::run_generations(BatchEvaluator& evaluator,
                                                           SearchObserver& observer) {
  for (int g = generation_; g < settings_.generation_count; ++g) {
    const int remaining = settings_.generation_count - 1 - g;
    observer.generation_started(remaining);
    make_batch();
    if (auto failure = evaluate_batch(g + 1, evaluator, observer)) return failure;
    observer.merged_population_evaluated(remaining);
    take_batch();
    // This has to precede reach_state(), so that a restart decided now is in the saved state and a
    // resumed search carries it out too.
    adapt();
    observer.generation_finished({g + 1, settings_.generation_count, evaluations_},
                                 archive_.members());
    if (reach_state(g + 1, observer)) return std::nullopt;
  }
  return std::nullopt;
}

bool AdaptiveSearch::reach_state(int generation, SearchObserver& observer) {
  generation_ = generation;
  state_.generation = generation;
  state_.random_state = 0;
  state_.evaluations = evaluations_;
  state_.parents.assign(archive_.members().begin(), archive_.members().end());
  state_.offspring.clear();
  // Taken after the last draw of this generation and before the first of the next, which is where
  // a resumed search must pick up.
  book_.random = random_.state();
  book_.archive_makers = makers_of(archive_);
  state_.adaptive = book_;
  observer.state_reached(state_);
  // The observer gets the state before it is asked about stopping. After the last generation it is
  // not asked at all, so a complete search does not count as stopped.
  stopped_ = generation < settings_.generation_count && observer.stop_requested();
  return stopped_;
}

// Restart mutants go first and may span several batches: with 130 pending and a batch of 100, one
// batch is all mutants and the next holds 30 mutants and 70 children.
void AdaptiveSearch::make_batch() {
  const int size = settings_.population_size;
  for (int slot = 0; slot < size;) {
    if (book_.pending_mutants > 0) {
      const Individual& parent = archive_.members()[random_.below(archive_.size())];
      std::copy(parent.genes.begin(), parent.genes.end(), batch_[slot].genes.begin());
      uniform_mutation(batch_[slot].genes, random_);
      // A mutant that enters the archive counts for the `um` operator in later probabilities.
      batch_makers_[slot] = {static_cast<int>(Recombination::um), true};
      --book_.pending_mutants;
      ++slot;
      continue;
    }
    slot += make_children_of(ALL_RECOMBINATIONS[pick_operator()], slot);
  }
}

// The first parent from the archive, the others by tournament from the
// population. Children that do not fit in the batch are dropped.
int AdaptiveSearch::make_children_of(Recombination op, int slot) {
  const int parents = parent_count(op);
  parent_genes_.resize(static_cast<size_t>(parents));
  // These are pointers into the archive and the population, valid because neither changes until
  // take_batch().
  parent_genes_[0] = archive_.members()[random_.below(archive_.size())].genes.data();
  for (int i = 1; i < parents; ++i) parent_genes_[i] = book_.population[tournament()].genes.data();
  const int made = child_count(op);
  recombine(op, parent_genes_, std::span(children_.data(), static_cast<size_t>(made)), random_,
            scratch_);
  // With one slot left and two children made, only the first is kept.
  const int kept = std::min(made, settings_.population_size - slot);
  for (int i = 0; i < kept; ++i) {
    std::copy(children_[i].begin(), children_[i].end(), batch_[slot + i].genes.begin());
    batch_makers_[slot + i] = {static_cast<int>(op), false};
  }
  return kept;
}

// Walks the running sum until it passes u: with probabilities 0.5, 0.25 and 0.25, u = 0.6 passes
// 0.5, stops at 0.75 and picks operator 1. The last operator is returned without a comparison, so
// a sum rounded to just below 1 cannot leave u unmatched.
int AdaptiveSearch::pick_operator() {
  const double u = random_.uniform();
  double sum = 0.0;
  for (int i = 0; i < RECOMBINATION_COUNT - 1; ++i) {
    sum += probabilities_[i];
    if (u < sum) return i;
  }
  return RECOMBINATION_COUNT - 1;
}

// The member that dominates the other wins; between two that do not dominate
// each other a coin decides.
int AdaptiveSearch::tournament() {
  const std::vector<Individual>& population = book_.population;
  const int size = static_cast<int>(population.size());
  int winner = random_.below(size);
  for (int t = 1; t < book_.tournament_size; ++t) {
    const int rival = random_.below(size);
    const Objectives& a = population[rival].objectives;
    const Objectives& b = population[winner].objectives;
    // The coin is drawn only if neither dominates, so the order of these tests also decides how
    // many random numbers are used.
    if (dominates(a, b) || (!dominates(b, a) && random_.happens(0.5))) winner = rival;
  }
  return winner;
}

// Objectives, data version and evaluation count are written only once the whole batch has
// succeeded with finite values. Callers return a failure before take_batch(), which leaves the
// population and archive as they were.
std::optional<std::string> AdaptiveSearch::evaluate_batch(int generation, BatchEvaluator& evaluator,
                                                          SearchObserver& observer) {
  if (auto failure = evaluator.refresh()) return failure;
  const int genes = settings_.gene_count;
  const int count = static_cast<int>(batch_.size());
  for (int i = 0; i < count; ++i) {
    // Rule i starts at i * genes: with 5 genes, rule 3 fills places 15 to 19.
    std::copy(batch_[i].genes.begin(), batch_[i].genes.end(),
              batch_genes_.begin() + static_cast<std::ptrdiff_t>(i) * genes);
  }
  const GeneBatch batch{{batch_genes_.data(), batch_genes_.size()}, genes};
  if (auto failure = evaluator.evaluate(batch, batch_objectives_)) return failure;
  for (int i = 0; i < count; ++i) {
    if (all_finite(batch_objectives_[i])) continue;
    not_finite_ = NotFiniteMember{generation, i + 1};
    return "rule " + std::to_string(i + 1) + " of generation " + std::to_string(generation) +
           " has an objective that is not a number";
  }
  const std::uint64_t version = evaluator.data_version();
  for (int i = 0; i < count; ++i) {
    batch_[i].objectives = batch_objectives_[i];
    batch_[i].evaluated_under = version;
  }
  evaluations_ += count;
  observer.batch_evaluated(evaluations_);
  return std::nullopt;
}

// Into the population and the archive, child by child in the batch's order.
void AdaptiveSearch::take_batch() {
  // The order counts: a child taken early can be replaced by a later one of the same batch.
  for (size_t i = 0; i < batch_.size(); ++i) {
    const Individual& child = batch_[i];
    if (batch_makers_[i].joins) {
      book_.population.push_back(child);
    } else {
      put_in_population(child);
    }
    // The archive is offered the child even if the population dropped it. Only a new box is
    // progress; other outcomes of add() leave the count alone.
    if (archive_.add(child, batch_makers_[i].maker) == ArchiveEntry::new_box) ++book_.progress;
  }
}

// In place of a member the child dominates (one at random), else of a random
// member when no member dominates the child; otherwise the child is dropped.
void AdaptiveSearch::put_in_population(const Individual& child) {
  std::vector<Individual>& population = book_.population;
  dominated_.clear();
  bool beaten = false;
  for (int i = 0; i < static_cast<int>(population.size()); ++i) {
    if (dominates(child.objectives, population[i].objectives)) {
      dominated_.push_back(i);
    } else if (dominates(population[i].objectives, child.objectives)) {
      // The scan goes on, because a member further along may still be dominated by the child, and
      // that takes precedence. If A dominates the child and the child dominates B, the child
      // replaces B.
      beaten = true;
    }
  }
  if (!dominated_.empty()) {
    population[dominated_[random_.below(static_cast<int>(dominated_.size()))]] = child;
  } else if (!beaten) {
    population[random_.below(static_cast<int>(population.size()))] = child;
  }
}

void AdaptiveSearch::adapt() {
  probabilities_ = operator_probabilities(archive_.makers());
  // Without this return the drift test would fire on a half-filled population. With 50 archive
  // members the target is 200; 60 mutants bring the population to 110, which is 90 off where 50 is
  // allowed.
  if (book_.pending_mutants > 0) return;  // the last restart is still filling the population
  if (evaluations_ >= book_.next_check) {
    const bool stagnant = book_.progress == book_.progress_checked;
    book_.progress_checked = book_.progress;
    book_.next_check = next_stagnation_check();
    if (stagnant) {
      restart();
      return;
    }
  }
  const double target = rebuilt_population_size();
  const double size = static_cast<double>(book_.population.size());
  // For a target of 200, sizes from 150 to 250 are left alone.
  if (std::fabs(size - target) > POPULATION_DRIFT * target) restart();
}

// An archive of 3 gives 12, raised to 16; one of 30 gives 120; from 2500 members on the result
// stays at 10000.
int AdaptiveSearch::rebuilt_population_size() const {
  return std::clamp(POPULATION_PER_ARCHIVE_MEMBER * archive_.size(), MIN_ADAPTIVE_POPULATION,
                    MAX_ADAPTIVE_POPULATION);
}

std::int64_t AdaptiveSearch::next_stagnation_check() const {
  return evaluations_ +
         static_cast<std::int64_t>(STAGNATION_GENERATIONS) * settings_.population_size;
}

// The population becomes the archive, filled up to four times its size by
// uniform mutants of archive members, made and evaluated in the coming
// generations before any other child.
void AdaptiveSearch::restart() {
  const int target = rebuilt_population_size();
  // Archive members bring their objectives along, so they are not evaluated again.
  book_.population.assign(archive_.members().begin(), archive_.members().end());
  // An archive larger than the upper bound would make the difference negative; no mutants are due
  // then.
  book_.pending_mutants = std::max(0, target - archive_.size());
  book_.population_target = target;
  book_.tournament_size = std::max(2, static_cast<int>(TOURNAMENT_SHARE * target));
  // A restart for drift opens a new stagnation period as well.
  book_.progress_checked = book_.progress;
  book_.next_check = next_stagnation_check();
  ++book_.restarts;
}

}  // namespace cascade
