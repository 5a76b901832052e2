// The recombination operators of the adaptive search, on genes in [0, 1]:
// each makes children from a fixed number of parents. Every operator but
// uniform mutation is followed by polynomial mutation of each child. The
// parameters are those of the operators' papers (stated at each).
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "random64.h"

namespace cascade {

enum class Recombination { sbx, de, pcx, spx, undx, um };
constexpr int RECOMBINATION_COUNT = 6;
constexpr std::array<Recombination, RECOMBINATION_COUNT> ALL_RECOMBINATIONS{
    Recombination::sbx, Recombination::de,   Recombination::pcx,
    Recombination::spx, Recombination::undx, Recombination::um};

// "sbx", "de", "pcx", "spx", "undx", "um".
std::string_view recombination_name(Recombination op);

// Parents an operator takes; the first is drawn from the archive.
int parent_count(Recombination op);
// Children it makes from them.
int child_count(Recombination op);

// Simulated binary crossover: distribution index 15, each gene crossed with
// probability 0.5 (Deb and Agrawal 1995, bounded form).
constexpr double ADAPTIVE_SBX_INDEX = 15.0;
// Differential evolution, rand/1/bin: crossover rate 0.1, step 0.5 (Storn and
// Price 1997).
constexpr double DE_CROSSOVER_RATE = 0.1;
constexpr double DE_STEP = 0.5;
// Parent-centric crossover: 10 parents, spreads 0.1 along and across the
// direction of the parent (Deb, Anand and Joshi 2002).
constexpr double PCX_ALONG = 0.1;
constexpr double PCX_ACROSS = 0.1;
// Unimodal normal distribution crossover, multi-parent form: 10 parents,
// spreads 1 / sqrt(parents - 2) within and 0.35 / sqrt(genes - parents - 2)
// across the parents' subspace (Deb, Anand and Joshi 2002).
constexpr double UNDX_ACROSS = 0.35;
// Simplex crossover: 10 parents, the simplex expanded by sqrt(parents + 1)
// (Tsutsui, Yamamura and Higuchi 1999).
constexpr int MULTI_PARENT_COUNT = 10;
// Polynomial mutation after every operator but uniform mutation: index 20,
// each gene with probability 1 / gene count (Deb and Goyal 1996).
constexpr double ADAPTIVE_MUTATION_INDEX = 20.0;

// Working vectors of the operators, sized on first use for a gene count, so
// that making children allocates nothing after the first of each size.
struct RecombinationScratch {
  std::vector<double> centre;
  std::vector<double> direction;
  std::vector<std::vector<double>> basis;  // orthonormal directions
  std::vector<double> work;
};

// Makes child_count(op) children, each as long as the parents, from
// parent_count(op) parents (pointers to their genes), then mutates them as
// the operator asks. Every gene ends in [0, 1].
void recombine(Recombination op, std::span<const double* const> parents,
               std::span<std::vector<double>> children, Random64& random,
               RecombinationScratch& scratch);

// Each gene with probability 1 / gene count drawn anew, uniform on [0, 1).
void uniform_mutation(std::span<double> genes, Random64& random);
// Each gene with probability 1 / gene count moved by bounded polynomial
// mutation of index 20.
void polynomial_mutation(std::span<double> genes, Random64& random);

}  // namespace cascade
