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

}  // namespace
}  // namespace cascade
