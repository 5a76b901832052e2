#include "variation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cascade {
namespace {

// Parents whose gene j is 0.01 * position + 0.001 * j, so that every child gene
// shows where it came from.
std::vector<Individual> marked_parents(int count, int gene_count) {
  std::vector<Individual> parents(count);
  for (int p = 0; p < count; ++p) {
    parents[p].genes.resize(gene_count);
    for (int j = 0; j < gene_count; ++j) parents[p].genes[j] = 0.01 * p + 0.001 * j;
  }
  return parents;
}

std::vector<Individual> blank_children(int count, int gene_count) {
  std::vector<Individual> children(count);
  for (Individual& c : children) c.genes.assign(gene_count, -1.0);
  return children;
}

TEST(Variation, SpreadAndStepFollowTheirFormulas) {
  const double e = 1.0 / 21.0;
  EXPECT_EQ(DISTRIBUTION_EXPONENT, 0.047619047619047616);
  struct Case {
    double u, beta, delta;
  };
  const Case cases[] = {
      // u = 0.5: beta 1 in the crossover (u <= 0.5), delta 0 in the mutation
      // (second formula from u = 0.5 on).
      {0.5, 1.0, 0.0},
      {0.25, std::pow(0.5, e), std::pow(0.5, e) - 1},
      {0.75, 1 / std::pow(0.5, e), 1 - std::pow(0.5, e)},
      {1e-6, std::pow(2e-6, e), std::pow(2e-6, e) - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crossover_beta(c.u), c.beta) << c.u;
    EXPECT_EQ(mutation_delta(c.u), c.delta) << c.u;
  }
}

TEST(Variation, BoundsGenesAndTreatsAZeroOfTheSecondChildApart) {
  struct Case {
    double x, first, second;
  };
  const Case cases[] = {
      {-1e-12, 1e-6, 1e-6},
      {0.0, 0.0, 1e-6},
      {0.3, 0.3, 0.3},
      {1.0, 1.0, 1.0},
      {1.0000001, 0.999999, 0.999999},
      {-5.0, 1e-6, 1e-6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bound_gene(c.x), c.first) << c.x;
    EXPECT_EQ(bound_second_child_gene(c.x), c.second) << c.x;
  }
}

TEST(Variation, RandomGenesTakeOneDrawEachInOrder) {
  RandomSource source(99);
  RandomSource replay(99);
  std::vector<double> genes(48);
  random_genes(source, genes);
  for (double g : genes) EXPECT_EQ(g, replay.draw() / 32768.0);
  EXPECT_EQ(source.state(), replay.state());
}

// The pool's draws, as the tournament rules lay them down: first candidate
// until free, second until free and different; the winner is flagged.
std::vector<int> replay_pool(std::uint32_t seed, const std::vector<Individual>& parents) {
  RandomSource replay(seed);
  const int n = static_cast<int>(parents.size());
  std::vector<char> chosen(n, 0);
  std::vector<int> pool;
  for (int i = 0; i < n / 2; ++i) {
    int first = random_int(replay, 0, n - 1);
    while (chosen[first]) first = random_int(replay, 0, n - 1);
    int second = random_int(replay, 0, n - 1);
    while (second == first || chosen[second]) second = random_int(replay, 0, n - 1);
    const int winner = crowded_winner(parents, first, second);
    pool.push_back(winner);
    chosen[winner] = 1;
  }
  return pool;
}

TEST(MatingPool, DrawsDistinctWinnersInTheFixedOrder) {
  for (bool ranked : {false, true}) {
    std::vector<Individual> parents = marked_parents(10, 1);
    // Unranked: all tie, so every tournament goes to its second candidate.
    // Ranked: the lower position wins.
    for (int p = 0; p < 10; ++p) parents[p].rank = ranked ? p + 1 : 0;
    RandomSource source(2024);
    std::vector<char> chosen;
    std::vector<int> pool(5);
    fill_mating_pool(parents, source, chosen, pool);
    EXPECT_EQ(pool, replay_pool(2024, parents)) << ranked;
    std::vector<int> sorted = pool;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  }
}

TEST(MatingPool, GoesToTheSecondCandidateWhenAllTie) {
  // Seed 1 draws 41, 18467, ...: candidates 0 and 5 of 10; the second wins.
  std::vector<Individual> parents = marked_parents(10, 1);
  RandomSource source(1);
  std::vector<char> chosen;
  std::vector<int> pool(5);
  fill_mating_pool(parents, source, chosen, pool);
  EXPECT_EQ(pool[0], 5);
}

// The draws of the children, slot by slot: decision; crossover genes u, a,
// then b until it differs; mutant genes a, then u.
std::vector<std::vector<double>> replay_children(std::uint32_t seed,
                                                 const std::vector<Individual>& parents,
                                                 const std::vector<int>& pool, int count,
                                                 int gene_count, int& mutants) {
  RandomSource r(seed);
  const int last = static_cast<int>(pool.size()) - 1;
  std::vector<std::vector<double>> children(count, std::vector<double>(gene_count));
  int i = 0;
  while (i < count) {
    if (r.draw() / 32768.0 <= 0.9) {
      for (int j = 0; j < gene_count; ++j) {
        const double u = 1e-6 + (0.999999 - 1e-6) * (r.draw() / 32768.0);
        const double beta =
            u <= 0.5 ? std::pow(2 * u, 1.0 / 21) : 1 / std::pow(2 * (1 - u), 1.0 / 21);
        const int a = random_int(r, 0, last);
        int b = random_int(r, 0, last);
        while (b == a) b = random_int(r, 0, last);
        const double xa = parents[pool[a]].genes[j];
        const double xb = parents[pool[b]].genes[j];
        children[i][j] = bound_gene(((1 - beta) * xa + (1 + beta) * xb) * 0.5);
        if (i + 1 < count) {
          children[i + 1][j] = bound_second_child_gene(((1 + beta) * xa + (1 - beta) * xb) * 0.5);
        }
      }
      i += 2;
    } else {
      for (int j = 0; j < gene_count; ++j) {
        const int a = random_int(r, 0, last);
        const double u = 1e-6 + (0.999999 - 1e-6) * (r.draw() / 32768.0);
        const double delta =
            u < 0.5 ? std::pow(2 * u, 1.0 / 21) - 1 : 1 - std::pow(2 * (1 - u), 1.0 / 21);
        children[i][j] = bound_gene(parents[pool[a]].genes[j] + delta);
      }
      ++mutants;
      i += 1;
    }
  }
  return children;
}

TEST(Children, FollowTheFixedDrawOrderForManySeeds) {
  const std::vector<Individual> parents = marked_parents(20, 4);
  const std::vector<int> pool{3, 17, 0, 8, 12, 5, 19, 1, 10, 6};
  int mutants_seen = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::vector<Individual> children = blank_children(20, 4);
    RandomSource source(seed);
    make_children(parents, pool, source, children);
    const auto expected = replay_children(seed, parents, pool, 20, 4, mutants_seen);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(children[i].genes, expected[i]) << "seed " << seed << " child " << i;
      EXPECT_EQ(children[i].evaluated_under, NOT_EVALUATED);
    }
  }
  EXPECT_GT(mutants_seen, 0);  // both branches ran
}

TEST(Children, ACrossoverAtTheLastSlotMakesOneChild) {
  const std::vector<Individual> parents = marked_parents(6, 3);
  const std::vector<int> pool{4, 1, 2};
  // Seed 1 first draws 41: a crossover. One slot plus a sentinel behind it.
  std::vector<Individual> children = blank_children(7, 3);
  RandomSource source(1);
  const int made =
      make_children_at(5, parents, pool, source, std::span<Individual>(children.data(), 6));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(children[6].genes, (std::vector<double>(3, -1.0)));
  // The slot took the decision, then u, a and b for each gene, nothing more.
  RandomSource replay(1);
  replay.draw();
  for (int j = 0; j < 3; ++j) {
    const double u = random_real(replay, 1e-6, 0.999999);
    const int a = random_int(replay, 0, 2);
    int b = random_int(replay, 0, 2);
    while (b == a) b = random_int(replay, 0, 2);
    const double beta = crossover_beta(u);
    const double xa = parents[pool[a]].genes[j];
    const double xb = parents[pool[b]].genes[j];
    EXPECT_EQ(children[5].genes[j], bound_gene(((1 - beta) * xa + (1 + beta) * xb) * 0.5));
  }
  EXPECT_EQ(source.state(), replay.state());
}

TEST(Children, StayWithinTheGeneBounds) {
  // Parents at the very ends of the range push crossover and mutation beyond it.
  std::vector<Individual> parents = marked_parents(8, 16);
  for (int p = 0; p < 8; ++p) {
    for (int j = 0; j < 16; ++j) parents[p].genes[j] = (p + j) % 2 == 0 ? 0.0 : 1.0;
  }
  const std::vector<int> pool{0, 1, 2, 3};
  RandomSource source(5);
  int replaced = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<Individual> children = blank_children(8, 16);
    make_children(parents, pool, source, children);
    for (const Individual& c : children) {
      for (double g : c.genes) {
        ASSERT_GE(g, 0.0);
        ASSERT_LE(g, 1.0);
        replaced += g == 1e-6 || g == 0.999999;
      }
    }
  }
  EXPECT_GT(replaced, 0);
}

// Textbook operators.

TEST(TextbookCrossover, KeepsChildrenInsideTheBoundsAndOrderedAroundTheParents) {
  // Parents anywhere, the bounds included, and every kind of draw: both
  // children stay in [0, 1], the lower child at or below the midpoint, the upper
  // at or above it, and the result does not depend on the parents' order.
  const double genes[] = {0.0, 1e-9, 0.1, 0.37, 0.5, 0.93, 1.0 - 1e-9, 1.0};
  const double draws[] = {0.0, 1.0 / 32768, 0.25, 0.5, 0.75, 0.999, 32767.0 / 32768};
  for (double index : {0.0, 2.0, 20.0, 1000.0}) {
    for (double x1 : genes) {
      for (double x2 : genes) {
        if (!(std::fabs(x1 - x2) > SAME_GENE_DISTANCE)) continue;
        for (double u : draws) {
          const GenePair c = bounded_sbx(x1, x2, u, index);
          const double middle = 0.5 * (x1 + x2);
          ASSERT_GE(c.low, 0.0) << x1 << " " << x2 << " " << u << " " << index;
          ASSERT_LE(c.high, 1.0) << x1 << " " << x2 << " " << u << " " << index;
          ASSERT_LE(c.low, middle) << x1 << " " << x2 << " " << u;
          ASSERT_GE(c.high, middle) << x1 << " " << x2 << " " << u;
          const GenePair swapped = bounded_sbx(x2, x1, u, index);
          ASSERT_EQ(swapped.low, c.low);
          ASSERT_EQ(swapped.high, c.high);
        }
      }
    }
  }
}

TEST(TextbookCrossover, SpreadsByTheDrawAndLessForALargerIndex) {
  // u = 0 puts both children on the midpoint; near 1 they spread beyond the
  // parents, and the more so the smaller the index.
  const GenePair mid = bounded_sbx(0.2, 0.6, 0.0, 20.0);
  EXPECT_EQ(mid.low, 0.4);
  EXPECT_EQ(mid.high, 0.4);
  const double u = 32767.0 / 32768;
  const GenePair wide = bounded_sbx(0.4, 0.6, u, 2.0);
  const GenePair narrow = bounded_sbx(0.4, 0.6, u, 20.0);
  EXPECT_LT(wide.low, narrow.low);
  EXPECT_GT(wide.high, narrow.high);
  EXPECT_LT(narrow.low, 0.4);
  EXPECT_GT(narrow.high, 0.6);
  // Parents on the bounds leave no room outside: the children stay between
  // them, on the bounds at most.
  const GenePair ends = bounded_sbx(0.0, 1.0, u, 20.0);
  EXPECT_GE(ends.low, 0.0);
  EXPECT_LE(ends.high, 1.0);
  EXPECT_GT(ends.low, 0.0);  // not clamped: the spread itself is bounded
}

TEST(TextbookMutation, MovesDownBelowAHalfAndUpFromItAndNeverLeavesTheRange) {
  struct Case {
    double x, u;
  };
  const double genes[] = {0.0, 1e-9, 0.25, 0.5, 0.8, 1.0};
  const double draws[] = {0.0, 1.0 / 32768, 0.1, 0.4999, 0.5, 0.6, 0.9, 32767.0 / 32768};
  for (double index : {0.0, 20.0, 1000.0}) {
    for (double x : genes) {
      for (double u : draws) {
        const double y = bounded_polynomial_mutation(x, u, index);
        ASSERT_GE(y, 0.0) << x << " " << u << " " << index;
        ASSERT_LE(y, 1.0) << x << " " << u << " " << index;
        if (u < 0.5) {
          EXPECT_LE(y, x) << x << " " << u;
        } else {
          EXPECT_GE(y, x) << x << " " << u;
        }
      }
    }
  }
  // u = 0.5 leaves the gene as it is; u = 0 reaches the lower bound.
  EXPECT_EQ(bounded_polynomial_mutation(0.3, 0.5, 20.0), 0.3);
  EXPECT_NEAR(bounded_polynomial_mutation(0.3, 0.0, 20.0), 0.0, 1e-12);
  // A larger index takes smaller steps.
  EXPECT_LT(bounded_polynomial_mutation(0.5, 0.9, 20.0),
            bounded_polynomial_mutation(0.5, 0.9, 2.0));
}

// The draws of the textbook children as the operators lay them down: the
// rounds of two shuffles and the tournaments of the mating pool (a coin only
// at equal crowding between two that do not dominate each other), then pair
// by pair the crossover decision, per gene the gene decision and for
// differing genes u and the swap, then each child's mutation decisions and
// draws.
int replay_duel(Random64& r, const std::vector<Individual>& parents, int a, int b) {
  if (dominates(parents[a].objectives, parents[b].objectives)) return a;
  if (dominates(parents[b].objectives, parents[a].objectives)) return b;
  if (parents[a].crowding != parents[b].crowding) {
    return parents[a].crowding > parents[b].crowding ? a : b;
  }
  return r.uniform() < 0.5 ? a : b;
}

std::vector<int> replay_pool(Random64& r, const std::vector<Individual>& parents, int size) {
  const int n = static_cast<int>(parents.size());
  const int pairs = (n + 1) / 2;
  std::vector<int> pool;
  while (static_cast<int>(pool.size()) < size) {
    std::vector<int> copies[2];
    for (std::vector<int>& order : copies) {
      for (int i = 0; i < n; ++i) order.push_back(i);
      for (int i = n - 1; i > 0; --i) {
        std::swap(order[i], order[static_cast<int>(r.next() % static_cast<std::uint64_t>(i + 1))]);
      }
    }
    for (int block = 0; block < pairs; block += 2) {
      for (int copy = 0; copy < 2; ++copy) {
        for (int pair = block; pair < std::min(block + 2, pairs); ++pair) {
          if (static_cast<int>(pool.size()) == size) return pool;
          pool.push_back(replay_duel(r, parents, copies[copy][2 * pair % n],
                                     copies[copy][(2 * pair + 1) % n]));
        }
      }
    }
  }
  return pool;
}

void replay_mutation(Random64& r, std::vector<double>& genes, int& mutated) {
  for (double& g : genes) {
    if (r.uniform() < 1.0 / static_cast<double>(genes.size())) {
      g = bounded_polynomial_mutation(g, r.uniform(), 20.0);
      ++mutated;
    }
  }
}

std::vector<std::vector<double>> replay_textbook(std::uint32_t seed,
                                                 const std::vector<Individual>& parents, int count,
                                                 double index, int& crossed, int& mutated) {
  Random64 r(seed);
  const std::vector<int> pool = replay_pool(r, parents, count + count % 2);
  std::vector<std::vector<double>> children;
  while (static_cast<int>(children.size()) < count) {
    const Individual& p1 = parents[pool[children.size()]];
    const Individual& p2 = parents[pool[children.size() + 1]];
    std::vector<double> c1 = p1.genes;
    std::vector<double> c2 = p2.genes;
    if (r.uniform() < 0.9) {
      for (size_t j = 0; j < c1.size(); ++j) {
        if (!(r.uniform() < 0.5)) continue;
        if (p1.genes[j] == p2.genes[j]) continue;
        const GenePair c = bounded_sbx(p1.genes[j], p2.genes[j], r.uniform(), index);
        const bool swap = r.uniform() < 0.5;
        c1[j] = swap ? c.high : c.low;
        c2[j] = swap ? c.low : c.high;
        ++crossed;
      }
    }
    replay_mutation(r, c1, mutated);
    children.push_back(c1);
    if (static_cast<int>(children.size()) < count) {
      replay_mutation(r, c2, mutated);
      children.push_back(c2);
    }
  }
  return children;
}

TEST(TextbookChildren, FollowTheFixedDrawOrderForManySeedsAndEveryPopulationSize) {
  // Parents of which some dominate others and some share their crowding, so
  // that every way of winning a tournament is taken; an odd count drops the
  // second child of the last pair.
  int crossed = 0;
  int mutated = 0;
  for (int count : {4, 7, 20}) {
    std::vector<Individual> parents = marked_parents(count, 6);
    for (int p = 0; p < count; ++p) {
      parents[p].objectives = {static_cast<double>(p % 3), static_cast<double>(p % 5),
                               static_cast<double>(p % 2)};
      parents[p].crowding = 0.1 * (p % 4);
    }
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      std::vector<Individual> children = blank_children(count + 1, 6);  // one sentinel
      Random64 source(seed);
      make_textbook_children(parents, 15.0, source, std::span<Individual>(children.data(), count));
      const auto expected = replay_textbook(seed, parents, count, 15.0, crossed, mutated);
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(children[i].genes, expected[i]) << "seed " << seed << " child " << i;
        EXPECT_EQ(children[i].evaluated_under, NOT_EVALUATED);
        EXPECT_EQ(children[i].rank, 0);
      }
      EXPECT_EQ(children[count].genes, std::vector<double>(6, -1.0));
    }
  }
  EXPECT_GT(crossed, 0);  // both operators ran
  EXPECT_GT(mutated, 0);
}

TEST(TextbookChildren, TakeEveryParentIntoExactlyTwoTournaments) {
  // Parent 0 dominates every other, the last is dominated by every other: the
  // first wins both its tournaments and no more, the last wins none; the
  // others share their crowding, so the coin decides between them. Any even
  // population size, a multiple of four or not.
  for (int count : {8, 10, 200}) {
    std::vector<Individual> parents = marked_parents(count, 3);
    for (int p = 0; p < count; ++p) {
      const double middle = p == 0 ? 0.0 : p == count - 1 ? 2.0 : 1.0;
      parents[p].objectives = {middle, middle + 1e-4 * p, middle - 1e-4 * p};
    }
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      Random64 source(seed);
      std::vector<int> shuffled;
      std::vector<int> pool(count);
      fill_textbook_pool(parents, source, shuffled, pool);
      EXPECT_EQ(std::count(pool.begin(), pool.end(), 0), 2) << count << " seed " << seed;
      EXPECT_EQ(std::count(pool.begin(), pool.end(), count - 1), 0) << count << " seed " << seed;
    }
  }
}

TEST(TextbookChildren, MutateAboutOneGeneInFortyEight) {
  // Identical parents: crossover changes nothing, so every changed gene is a
  // mutation. 400 children of 48 genes at 1/48 per gene: about 400.
  std::vector<Individual> parents(10);
  for (Individual& p : parents) p.genes.assign(48, 0.5);
  std::vector<Individual> children = blank_children(400, 48);
  Random64 source(11);
  make_textbook_children(parents, DEFAULT_CROSSOVER_INDEX, source, children);
  int changed = 0;
  for (const Individual& c : children) {
    for (double g : c.genes) changed += g != 0.5;
  }
  EXPECT_GT(changed, 300);
  EXPECT_LT(changed, 500);
}

TEST(TextbookChildren, StayWithinTheGeneBounds) {
  std::vector<Individual> parents = marked_parents(8, 16);
  for (int p = 0; p < 8; ++p) {
    for (int j = 0; j < 16; ++j) parents[p].genes[j] = (p + j) % 2 == 0 ? 0.0 : 1.0;
  }
  Random64 source(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<Individual> children = blank_children(8, 16);
    make_textbook_children(parents, 0.0, source, children);
    for (const Individual& c : children) {
      for (double g : c.genes) {
        ASSERT_GE(g, 0.0);
        ASSERT_LE(g, 1.0);
      }
    }
  }
}

TEST(Operators, AreNamedClassicAndTextbook) {
  EXPECT_EQ(operators_from_name("classic"), Operators::classic);
  EXPECT_EQ(operators_from_name("textbook"), Operators::textbook);
  EXPECT_EQ(operators_from_name("Textbook"), std::nullopt);
  EXPECT_EQ(operators_from_name(""), std::nullopt);
  EXPECT_EQ(operators_name(Operators::classic), "classic");
  EXPECT_EQ(operators_name(Operators::textbook), "textbook");
}

}  // namespace
}  // namespace cascade
