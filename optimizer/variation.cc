#include "variation.h"

#include <algorithm>
#include <cmath>

namespace cascade {

namespace {

void clear_child(Individual& child) {
  child.rank = 0;
  child.crowding = 0.0;
  child.evaluated_under = NOT_EVALUATED;
}

double draw_u(RandomSource& source) {
  return random_real(source, GENE_LOW_SUBSTITUTE, GENE_HIGH_SUBSTITUTE);
}

void make_crossover_pair(int slot, std::span<const Individual> parents, std::span<const int> pool,
                         RandomSource& source, std::span<Individual> offspring) {
  const int last_pool = static_cast<int>(pool.size()) - 1;
  const bool second_fits = slot + 1 < static_cast<int>(offspring.size());
  Individual& first = offspring[slot];
  const size_t gene_count = first.genes.size();
  for (size_t j = 0; j < gene_count; ++j) {
    const double beta = crossover_beta(draw_u(source));
    const int a = random_int(source, 0, last_pool);
    int b;
    do {
      b = random_int(source, 0, last_pool);
    } while (b == a);
    const double xa = parents[pool[a]].genes[j];
    const double xb = parents[pool[b]].genes[j];
    first.genes[j] = bound_gene(((1 - beta) * xa + (1 + beta) * xb) * 0.5);
    if (second_fits) {
      offspring[slot + 1].genes[j] =
          bound_second_child_gene(((1 + beta) * xa + (1 - beta) * xb) * 0.5);
    }
  }
  clear_child(first);
  if (second_fits) clear_child(offspring[slot + 1]);
}

void make_mutant(int slot, std::span<const Individual> parents, std::span<const int> pool,
                 RandomSource& source, std::span<Individual> offspring) {
  const int last_pool = static_cast<int>(pool.size()) - 1;
  Individual& child = offspring[slot];
  for (size_t j = 0; j < child.genes.size(); ++j) {
    const int a = random_int(source, 0, last_pool);
    const double delta = mutation_delta(draw_u(source));
    // The gene range is 1, so the step is taken as it is.
    child.genes[j] = bound_gene(parents[pool[a]].genes[j] + 1 * delta);
  }
  clear_child(child);
}

}  // namespace

void random_genes(RandomSource& source, std::span<double> genes) {
  for (double& g : genes) g = random_real(source, 0.0, 1.0);
}

void fill_mating_pool(std::span<const Individual> parents, RandomSource& source,
                      std::vector<char>& chosen, std::span<int> pool) {
  const int last = static_cast<int>(parents.size()) - 1;
  chosen.assign(parents.size(), 0);
  for (int& entry : pool) {
    int first;
    do {
      first = random_int(source, 0, last);
    } while (chosen[first]);
    int second;
    do {
      second = random_int(source, 0, last);
    } while (second == first || chosen[second]);
    entry = crowded_winner(parents, first, second);
    chosen[entry] = 1;
  }
}

double crossover_beta(double u) {
  if (u <= 0.5) return std::pow(2 * u, DISTRIBUTION_EXPONENT);
  return 1 / std::pow(2 * (1 - u), DISTRIBUTION_EXPONENT);
}

double mutation_delta(double u) {
  if (u < 0.5) return std::pow(2 * u, DISTRIBUTION_EXPONENT) - 1;
  return 1 - std::pow(2 * (1 - u), DISTRIBUTION_EXPONENT);
}

double bound_gene(double x) {
  if (x < 0) return GENE_LOW_SUBSTITUTE;
  if (x > 1) return GENE_HIGH_SUBSTITUTE;
  return x;
}

double bound_second_child_gene(double x) {
  if (x <= 0) return GENE_LOW_SUBSTITUTE;
  if (x > 1) return GENE_HIGH_SUBSTITUTE;
  return x;
}

int make_children_at(int slot, std::span<const Individual> parents, std::span<const int> pool,
                     RandomSource& source, std::span<Individual> offspring) {
  if (random_real(source, 0.0, 1.0) <= CROSSOVER_THRESHOLD) {
    make_crossover_pair(slot, parents, pool, source, offspring);
    return slot + 1 < static_cast<int>(offspring.size()) ? 2 : 1;
  }
  make_mutant(slot, parents, pool, source, offspring);
  return 1;
}

void make_children(std::span<const Individual> parents, std::span<const int> pool,
                   RandomSource& source, std::span<Individual> offspring) {
  const int count = static_cast<int>(offspring.size());
  for (int slot = 0; slot < count;) {
    slot += make_children_at(slot, parents, pool, source, offspring);
  }
}

}  // namespace cascade
