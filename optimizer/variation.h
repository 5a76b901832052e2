// Variation: the tournament mating pool, simulated binary crossover and
// polynomial mutation (distribution index 20 for both), and random genes.
// The order of the draws decides a search for a given seed and is kept
// exactly: see make_children_at.
#pragma once

#include <span>
#include <vector>

#include "population.h"
#include "random_source.h"

namespace cascade {

constexpr double CROSSOVER_THRESHOLD = 0.9;
constexpr double DISTRIBUTION_EXPONENT = 1.0 / 21.0;  // 1 / (distribution index + 1)
constexpr double GENE_LOW_SUBSTITUTE = 1e-6;
constexpr double GENE_HIGH_SUBSTITUTE = 0.999999;

// Each gene drawn with random_real(0, 1), in gene order.
void random_genes(RandomSource& source, std::span<double> genes);

// Pool of parents.size() / 2 distinct parents, the winners of as many
// tournaments. Each tournament draws a first candidate until it finds one not
// yet chosen, then a second one until it differs from the first and is not
// chosen; crowded_winner(first, second) joins the pool. `chosen` is scratch of
// one flag per parent.
void fill_mating_pool(std::span<const Individual> parents, RandomSource& source,
                      std::vector<char>& chosen, std::span<int> pool);

// Spread factor of the crossover for a draw u: (2u)^(1/21) up to u = 0.5,
// 1 / (2(1 - u))^(1/21) above.
double crossover_beta(double u);
// Step of the mutation for a draw u: (2u)^(1/21) - 1 below u = 0.5,
// 1 - (2(1 - u))^(1/21) from there.
double mutation_delta(double u);
// A computed gene below 0 (first child and mutants) or at most 0 (second child
// of a crossover) becomes 1e-6; above 1 it becomes 0.999999.
double bound_gene(double x);
double bound_second_child_gene(double x);

// Makes the children of slot i and returns how many it made. One draw decides:
// at most 0.9 makes a crossover pair into slots i and i + 1 (only slot i when
// it is the last), each gene drawing u, then pool index a, then pool index b
// until b differs from a; otherwise a mutant into slot i, each gene drawing
// pool index a, then u. Every gene takes its own parents from the pool.
int make_children_at(int slot, std::span<const Individual> parents, std::span<const int> pool,
                     RandomSource& source, std::span<Individual> offspring);

// Fills every slot of `offspring` in order. The children are marked as not
// evaluated, with rank and crowding cleared.
void make_children(std::span<const Individual> parents, std::span<const int> pool,
                   RandomSource& source, std::span<Individual> offspring);

}  // namespace cascade
