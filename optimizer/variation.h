// Variation: the children of a generation and the random genes of the first
// parents. Two operator sets draw from the same generator:
// - classic (rulesearch's own): a tournament mating pool, then every gene of a
//   child from its own pool members, by simulated binary crossover or
//   polynomial mutation (distribution index 20 for both). The order of the
//   draws decides a search for a given seed and is kept exactly: see
//   make_children_at.
// - textbook: as the textbook algorithm describes it, on its own 64-bit
//   generator: every parent takes part
//   in exactly two binary tournaments (over two shuffled copies of the
//   parents), won by dominance, then by crowding; the winners in pairs make
//   two children each by bounded simulated binary crossover, then bounded
//   polynomial mutation of each gene with probability 1 / gene count. A rule
//   curve found by a parent travels whole to its children. See
//   make_textbook_children.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "population.h"
#include "random64.h"
#include "random_source.h"

namespace cascade {

constexpr double CROSSOVER_THRESHOLD = 0.9;
constexpr double DISTRIBUTION_EXPONENT = 1.0 / 21.0;  // 1 / (distribution index + 1)
constexpr double GENE_LOW_SUBSTITUTE = 1e-6;
constexpr double GENE_HIGH_SUBSTITUTE = 0.999999;

enum class Operators { classic, textbook };

// Probabilities and indices of the textbook operators.
constexpr double TEXTBOOK_CROSSOVER_PROBABILITY = 0.9;   // per pair
constexpr double TEXTBOOK_GENE_CROSS_PROBABILITY = 0.5;  // per gene of a crossed pair
constexpr double DEFAULT_CROSSOVER_INDEX = 20.0;
constexpr double TEXTBOOK_MUTATION_INDEX = 20.0;
// Genes of two parents closer than this are copied, not crossed: the spread
// factor divides by their distance.
constexpr double SAME_GENE_DISTANCE = 1e-14;

struct VariationSettings {
  Operators operators = Operators::classic;
  // Distribution index of the textbook crossover; the classic operators keep 20.
  double crossover_index = DEFAULT_CROSSOVER_INDEX;
};

// "classic" or "textbook".
std::optional<Operators> operators_from_name(std::string_view name);
std::string_view operators_name(Operators operators);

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

// Textbook operators. They draw from the 64-bit generator (53-bit uniform
// draws in [0, 1)): with the 15-bit draws of the classic operators they
// reached a clearly smaller hypervolume on the cascade. An event of
// probability p happens when the draw is below p; a position in 0..n-1 is
// Random64::below(n).

// Binary tournament of parents a and b: the one that dominates the other wins;
// else the larger crowding; at equal crowding a draw below 0.5 (taken only
// then) gives it to a, otherwise b.
int dominance_crowding_winner(std::span<const Individual> parents, int a, int b, Random64& source);

// The mating pool of the textbook operators, in rounds until `pool` is full.
// A round shuffles the parents' positions twice (each by Fisher-Yates from the
// last position down, position i swapped with a draw in 0..i, the first
// shuffle made completely before the second), pairs each shuffle's positions
// (0, 1), (2, 3), ... (with an odd count the last pair wraps round to the
// first position), and holds the tournaments of every two pairs of the first
// shuffle, then of the same two pairs of the second. A round of an even count
// of parents takes every parent into exactly two tournaments. `shuffled` is
// scratch.
void fill_textbook_pool(std::span<const Individual> parents, Random64& source,
                        std::vector<int>& shuffled, std::span<int> pool);

// Bounded simulated binary crossover of one gene on [0, 1], for parents' genes
// x1 != x2 and a draw u in [0, 1): the child near the smaller gene first. The
// spread on each side is scaled so that no child falls outside [0, 1];
// rounding is clamped to the bounds.
struct GenePair {
  double low;
  double high;
};
GenePair bounded_sbx(double x1, double x2, double u, double index);

// Bounded polynomial mutation of gene x in [0, 1] for a draw u in [0, 1): below
// u = 0.5 the gene moves down, from 0.5 on up, by a step that shrinks near the
// bound it moves to; the result is clamped to [0, 1].
double bounded_polynomial_mutation(double x, double u, double index);

// Fills every slot of `offspring` pair by pair, after fill_textbook_pool has
// drawn the mating pool of as many entries (an odd count rounded up). Pair k
// has pool entries 2k and 2k + 1 as first and second parent; one draw decides
// a crossover (below 0.9). A
// crossed pair draws per gene whether it crosses (below 0.5), and for a crossed
// gene whose parents differ u, then whether the children swap sides (below
// 0.5); every other gene is copied, the first child from the first parent.
// Then each child's genes in order draw whether they mutate (below
// 1 / gene count) and a mutated gene draws u. The second child of a last pair
// without a slot is dropped before its mutation. The children are marked as
// not evaluated, with rank and crowding cleared.
void make_textbook_children(std::span<const Individual> parents, double crossover_index,
                            Random64& source, std::span<Individual> offspring);
// The same with the caller's scratch, so that a search allocates nothing per
// generation.
struct TextbookScratch {
  std::vector<int> shuffled;
  std::vector<int> pool;
  std::vector<double> dropped;  // the second child of a last pair without a slot
};
void make_textbook_children(std::span<const Individual> parents, double crossover_index,
                            Random64& source, TextbookScratch& scratch,
                            std::span<Individual> offspring);

}  // namespace cascade
