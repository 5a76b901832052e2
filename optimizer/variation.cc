/*
 * Makes the children of NSGA-II from its parents with one of two sets of operators. The classic
 * set fills a mating pool without repeats, then draws new parents from it for every single gene;
 * the textbook set holds tournaments over shuffled parents and crosses and mutates whole pairs.
 * Each set draws from its own generator, and the number and order of draws decide the result, so
 * reordering or skipping a draw changes every later child. Children are written into individuals
 * whose gene vectors already have their size, and these must not overlap the parents, which are
 * still read while children are written.
 */
#include "variation.h"

#include <algorithm>
#include <cmath>

namespace cascade {

namespace {

void clear_child(Individual& child) {
  child.rank = 0;
  child.crowding = 0.0;
  // The objectives are left as they were, so this mark is what tells that they do not belong to
  // the new genes.
  child.evaluated_under = NOT_EVALUATED;
}

double draw_u(RandomSource& source) {
  return random_real(source, GENE_LOW_SUBSTITUTE, GENE_HIGH_SUBSTITUTE);
}

void make_crossover_pair(int slot, std::span<const Individual> parents, std::span<const int> pool,
                         RandomSource& source, std::span<Individual> offspring) {
  const int last_pool = static_cast<int>(pool.size()) - 1;
  // A pair started in the last slot has no room for its second child, which is then not computed;
  // the draws are the same either way.
  const bool second_fits = slot + 1 < static_cast<int>(offspring.size());
  Individual& first = offspring[slot];
  const size_t gene_count = first.genes.size();
  for (size_t j = 0; j < gene_count; ++j) {
    const double beta = crossover_beta(draw_u(source));
    const int a = random_int(source, 0, last_pool);
    int b;
    // Repeats until the two pool positions differ, so the pool needs at least two entries or this
    // never ends.
    do {
      b = random_int(source, 0, last_pool);
    } while (b == a);
    const double xa = parents[pool[a]].genes[j];
    const double xb = parents[pool[b]].genes[j];
    // With xa = 0.2, xb = 0.6 and beta = 0.5 the first child gets (0.1 + 0.9) * 0.5 = 0.5 and the
    // second (0.3 + 0.3) * 0.5 = 0.3. Before bounding, the two always add up to xa + xb.
    first.genes[j] = bound_gene(((1 - beta) * xa + (1 + beta) * xb) * 0.5);
    if (second_fits) {
      offspring[slot + 1].genes[j] =
          bound_second_child_gene(((1 + beta) * xa + (1 - beta) * xb) * 0.5);
    }
  }
  clear_child(first);
  if (second_fits) clear_child(offspring[slot + 1]);
}

// One draw in [0, 1) of the textbook operators' generator.
double unit_draw(Random64& source) {
  return source.uniform();
}

bool happens(Random64& source, double probability) {
  return unit_draw(source) < probability;
}

double clamp_to_unit(double x) {
  return std::clamp(x, 0.0, 1.0);
}

// The pair's genes after crossover: either parent's genes as they are, or gene
// by gene crossed as make_textbook_children describes.
void cross_pair(const Individual& first_parent, const Individual& second_parent,
                double crossover_index, Random64& source, std::span<double> first,
                std::span<double> second) {
  // Copied first, so that every gene skipped below is already the parent's own.
  std::copy(first_parent.genes.begin(), first_parent.genes.end(), first.begin());
  std::copy(second_parent.genes.begin(), second_parent.genes.end(), second.begin());
  if (!happens(source, TEXTBOOK_CROSSOVER_PROBABILITY)) return;
  for (size_t j = 0; j < first.size(); ++j) {
    if (!happens(source, TEXTBOOK_GENE_CROSS_PROBABILITY)) continue;
    const double x1 = first_parent.genes[j];
    const double x2 = second_parent.genes[j];
    // bounded_sbx divides by the distance between the genes, so equal or nearly equal ones stay as
    // copied. Skipping here also takes no draw for the spread or the swap.
    if (!(std::fabs(x1 - x2) > SAME_GENE_DISTANCE)) continue;
    const GenePair children = bounded_sbx(x1, x2, unit_draw(source), crossover_index);
    // bounded_sbx returns the lower value first; without the swap the first child would get the
    // lower value of every crossed gene.
    const bool swap = happens(source, 0.5);
    first[j] = swap ? children.high : children.low;
    second[j] = swap ? children.low : children.high;
  }
}

void mutate_genes(std::span<double> genes, Random64& source) {
  // On average one gene per child changes: with 48 genes each has a chance of 1 in 48.
  const double probability = 1.0 / static_cast<double>(genes.size());
  for (double& gene : genes) {
    if (!happens(source, probability)) continue;
    gene = bounded_polynomial_mutation(gene, unit_draw(source), TEXTBOOK_MUTATION_INDEX);
  }
}

void make_mutant(int slot, std::span<const Individual> parents, std::span<const int> pool,
                 RandomSource& source, std::span<Individual> offspring) {
  const int last_pool = static_cast<int>(pool.size()) - 1;
  Individual& child = offspring[slot];
  for (size_t j = 0; j < child.genes.size(); ++j) {
    // Each gene starts from a newly drawn pool entry, so a mutant mixes genes of many parents.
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
    // Winners are barred from later tournaments, but losers may be drawn again. Each entry needs
    // two parents not yet chosen, so the pool must be smaller than the parents: for 4 parents at
    // most 3 entries, else the loops never end.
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
  // At u = 0.5 both branches give 1, where the first child takes xb and the second xa unchanged.
  if (u <= 0.5) return std::pow(2 * u, DISTRIBUTION_EXPONENT);
  return 1 / std::pow(2 * (1 - u), DISTRIBUTION_EXPONENT);
}

double mutation_delta(double u) {
  // The step is 0 at u = 0.5 and mirrored around it: u and 1 - u give steps of equal size and
  // opposite sign.
  if (u < 0.5) return std::pow(2 * u, DISTRIBUTION_EXPONENT) - 1;
  return 1 - std::pow(2 * (1 - u), DISTRIBUTION_EXPONENT);
}

double bound_gene(double x) {
  if (x < 0) return GENE_LOW_SUBSTITUTE;
  if (x > 1) return GENE_HIGH_SUBSTITUTE;
  return x;
}

double bound_second_child_gene(double x) {
  // Exactly 0 is replaced here but kept by bound_gene, so the two functions are not
  // interchangeable.
  if (x <= 0) return GENE_LOW_SUBSTITUTE;
  if (x > 1) return GENE_HIGH_SUBSTITUTE;
  return x;
}

int make_children_at(int slot, std::span<const Individual> parents, std::span<const int> pool,
                     RandomSource& source, std::span<Individual> offspring) {
  // One draw picks crossover or mutation for this slot. The return value is the number of slots
  // filled, by which make_children moves on.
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

std::optional<Operators> operators_from_name(std::string_view name) {
  if (name == "classic") return Operators::classic;
  if (name == "textbook") return Operators::textbook;
  return std::nullopt;
}

std::string_view operators_name(Operators operators) {
  return operators == Operators::textbook ? "textbook" : "classic";
}

int dominance_crowding_winner(std::span<const Individual> parents, int a, int b, Random64& source) {
  // Dominance decides first, then the larger crowding distance. A draw is taken only on a full
  // tie, which includes two infinite distances, so the number of draws depends on the parents.
  if (dominates(parents[a].objectives, parents[b].objectives)) return a;
  if (dominates(parents[b].objectives, parents[a].objectives)) return b;
  if (parents[a].crowding > parents[b].crowding) return a;
  if (parents[b].crowding > parents[a].crowding) return b;
  return happens(source, 0.5) ? a : b;
}

void fill_textbook_pool(std::span<const Individual> parents, Random64& source,
                        std::vector<int>& shuffled, std::span<int> pool) {
  const int count = static_cast<int>(parents.size());
  // An odd count is rounded up and entry() wraps round: 5 parents give 3 pairs, at positions 0 and
  // 1, 2 and 3, 4 and 0. At least one parent is needed, or the outer loop would never advance.
  const int pairs = (count + 1) / 2;  // of one shuffle
  const int size = static_cast<int>(pool.size());
  shuffled.resize(2 * static_cast<size_t>(count));
  const auto entry = [&](int copy, int position) {
    return shuffled[static_cast<size_t>(copy) * count + position % count];
  };
  for (int at = 0; at < size;) {
    for (int copy = 0; copy < 2; ++copy) {
      int* order = shuffled.data() + static_cast<size_t>(copy) * count;
      for (int i = 0; i < count; ++i) order[i] = i;
      // A Fisher-Yates shuffle, done separately for the two copies.
      for (int i = count - 1; i > 0; --i) std::swap(order[i], order[source.below(i + 1)]);
    }
    // Takes up to two tournaments from the first shuffle, then the same positions from the second.
    // A full block thus gives two neighbouring pool entries from four different positions of one
    // shuffle, and make_textbook_children mates such neighbours. If the pool is not full after all
    // blocks, both copies are shuffled anew.
    for (int block = 0; block < pairs && at < size; block += 2) {
      const int in_block = std::min(2, pairs - block);
      for (int copy = 0; copy < 2; ++copy) {
        for (int j = 0; j < in_block && at < size; ++j) {
          const int first = 2 * (block + j);
          pool[at++] = dominance_crowding_winner(parents, entry(copy, first),
                                                 entry(copy, first + 1), source);
        }
      }
    }
  }
}

GenePair bounded_sbx(double x1, double x2, double u, double index) {
  const double low_parent = std::min(x1, x2);
  const double high_parent = std::max(x1, x2);
  // Must be above 0, as spread() divides by it; cross_pair sees to that.
  const double distance = high_parent - low_parent;
  const double exponent = 1.0 / (index + 1.0);
  // Spread factor on the side with `room` between the nearer parent and the bound.
  const auto spread = [&](double room) {
    const double beta = 1.0 + 2.0 * room / distance;
    // alpha fits the distribution to the room: at u = 1 the spread is exactly beta, which puts the
    // child on the bound. For genes 0.2 and 0.6, index 1 and u = 0.5, the low side has beta 2,
    // alpha 1.75 and spread 0.935, giving a child near 0.213.
    const double alpha = 2.0 - std::pow(beta, -(index + 1.0));
    if (u <= 1.0 / alpha) return std::pow(u * alpha, exponent);
    return std::pow(1.0 / (2.0 - u * alpha), exponent);
  };
  const double middle = low_parent + high_parent;
  const double low = 0.5 * (middle - spread(low_parent - 0.0) * distance);
  const double high = 0.5 * (middle + spread(1.0 - high_parent) * distance);
  // The formula already ends at the bounds, so clamping only takes off rounding errors.
  return {clamp_to_unit(low), clamp_to_unit(high)};
}

double bounded_polynomial_mutation(double x, double u, double index) {
  const double exponent = 1.0 / (index + 1.0);
  double step;
  if (u < 0.5) {
    const double room = 1.0 - x;  // 1 less the distance to the lower bound
    // At u = 0 the step is exactly -x, which lands on 0; towards u = 0.5 it shrinks to 0. The
    // other branch mirrors this up to 1. For x = 0.3 and u = 0, v is 0.7 to the power index + 1
    // and the step 0.7 - 1 = -0.3.
    const double v = 2.0 * u + (1.0 - 2.0 * u) * std::pow(room, index + 1.0);
    step = std::pow(v, exponent) - 1.0;
  } else {
    const double room = x;  // 1 less the distance to the upper bound
    const double v = 2.0 * (1.0 - u) + 2.0 * (u - 0.5) * std::pow(room, index + 1.0);
    step = 1.0 - std::pow(v, exponent);
  }
  return clamp_to_unit(x + step);
}

void make_textbook_children(std::span<const Individual> parents, double crossover_index,
                            Random64& source, std::span<Individual> offspring) {
  // Allocates its buffers on each call; the overload below lets a caller reuse them and makes the
  // same draws.
  TextbookScratch scratch;
  make_textbook_children(parents, crossover_index, source, scratch, offspring);
}

void make_textbook_children(std::span<const Individual> parents, double crossover_index,
                            Random64& source, TextbookScratch& scratch,
                            std::span<Individual> offspring) {
  const size_t count = offspring.size();
  // Parents are used in pairs, so an odd number of children still needs an even pool: 5 children
  // take 6 entries.
  scratch.pool.resize(count + count % 2);
  fill_textbook_pool(parents, source, scratch.shuffled, scratch.pool);
  for (size_t slot = 0; slot < count; slot += 2) {
    const Individual& first_parent = parents[scratch.pool[slot]];
    const Individual& second_parent = parents[scratch.pool[slot + 1]];
    const bool second_fits = slot + 1 < count;
    // cross_pair writes both children, so the surplus one needs a place of the right size. It is
    // crossed but never mutated, and so takes no mutation draws.
    if (!second_fits) scratch.dropped.resize(first_parent.genes.size());
    std::vector<double>& second = second_fits ? offspring[slot + 1].genes : scratch.dropped;
    cross_pair(first_parent, second_parent, crossover_index, source, offspring[slot].genes, second);
    mutate_genes(offspring[slot].genes, source);
    clear_child(offspring[slot]);
    if (second_fits) {
      mutate_genes(second, source);
      clear_child(offspring[slot + 1]);
    }
  }
}

}  // namespace cascade
