#include "population.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace cascade {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Members identified by their only gene, which holds their position.
std::vector<Individual> members_with(const std::vector<Objectives>& objectives) {
  std::vector<Individual> members(objectives.size());
  for (size_t i = 0; i < objectives.size(); ++i) {
    members[i].genes = {static_cast<double>(i)};
    members[i].objectives = objectives[i];
  }
  return members;
}

std::vector<int> front_of(const FrontTable& fronts, int f) {
  const auto front = fronts.front(f);
  return {front.begin(), front.end()};
}

int identity(const Individual& member) {
  return static_cast<int>(member.genes[0]);
}

TEST(Dominates, FollowsTheDefinitionIncludingEqualVectorsAndNaN) {
  struct Case {
    Objectives a, b;
    bool a_dominates_b, b_dominates_a;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, false, false},  // equal vectors: neither
      {{0.0, 1, 1}, {-0.0, 1, 1}, false, false},
      {{1, 2, 3}, {1, 2, 4}, true, false},  // better in one, equal in the others
      {{1, 2, 3}, {2, 3, 4}, true, false},
      {{1, 5, 3}, {2, 3, 4}, false, false},   // a trade-off
      {{NaN, 0, 0}, {9, 9, 9}, false, true},  // a NaN ranks behind any number
      {{1, 2, NaN}, {1, 2, 3}, false, true},
      {{NaN, 0, 0}, {0, NaN, 0}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dominates(c.a, c.b), c.a_dominates_b) << c.a[0] << " " << c.b[0];
    EXPECT_EQ(dominates(c.b, c.a), c.b_dominates_a) << c.a[0] << " " << c.b[0];
  }
}

TEST(SortFronts, ListsFrontOneByPositionAndLaterFrontsInTheOrderTheyAreFreed) {
  std::vector<Individual> members = members_with({
      {9, 9, 9},  // 0: dominated by all others -> front 3
      {1, 5, 5},  // 1: front 1
      {6, 2, 2},  // 2: dominated by 3 and 5 -> front 2, freed by 5
      {5, 1, 1},  // 3: front 1
      {2, 6, 6},  // 4: dominated by 1 only -> front 2, freed by 1, before 2
      {5, 1, 1},  // 5: equal to 3 -> front 1
  });
  FrontTable fronts(6);
  sort_fronts(members, fronts);
  ASSERT_EQ(fronts.front_count(), 3);
  EXPECT_EQ(front_of(fronts, 0), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(front_of(fronts, 1), (std::vector<int>{4, 2}));
  EXPECT_EQ(front_of(fronts, 2), (std::vector<int>{0}));
  const int ranks[] = {3, 1, 2, 1, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(members[i].rank, ranks[i]) << i;
}

TEST(SortFronts, PutsMembersWithNaNBehindEveryFiniteFront) {
  std::vector<Individual> members =
      members_with({{NaN, 0, 0}, {3, 3, 3}, {1, 1, 1}, {0, 0, NaN}, {2, 2, 2}});
  FrontTable fronts(5);
  sort_fronts(members, fronts);
  ASSERT_EQ(fronts.front_count(), 4);
  EXPECT_EQ(front_of(fronts, 3), (std::vector<int>{0, 3}));
}

TEST(SortFronts, GivesAStrictChainOfFourHundredAsManyFronts) {
  std::vector<Objectives> chain(400);
  for (int i = 0; i < 400; ++i) chain[i] = {399.0 - i, 399.0 - i, 399.0 - i};
  std::vector<Individual> members = members_with(chain);
  FrontTable fronts(400);
  sort_fronts(members, fronts);
  ASSERT_EQ(fronts.front_count(), 400);
  for (int f = 0; f < 400; ++f) EXPECT_EQ(front_of(fronts, f), (std::vector<int>{399 - f}));
  EXPECT_EQ(members[0].rank, 400);
  EXPECT_EQ(members[399].rank, 1);
}

TEST(AssignCrowding, GivesFrontsOfOneAndTwoTheBoundaryValue) {
  for (int size : {1, 2}) {
    std::vector<Individual> members = members_with({{0, 1, 2}, {1, 0, 3}});
    std::vector<int> front(size);
    for (int i = 0; i < size; ++i) front[i] = i;
    assign_crowding(members, front);
    for (int i = 0; i < size; ++i) EXPECT_EQ(members[i].crowding, 16777215.0);
  }
}

TEST(AssignCrowding, AddsNormalisedGapsAndNothingForAZeroRange) {
  // The third objective has a zero range: it adds nothing (no NaN), while its
  // order still makes the members at either end boundary members.
  std::vector<Individual> members = members_with({{0, 4, 1}, {1, 3, 1}, {2, 1, 1}, {4, 0, 1}});
  std::vector<int> front{3, 1, 0, 2};
  assign_crowding(members, front);
  EXPECT_EQ(members[0].crowding, BOUNDARY_CROWDING);
  EXPECT_EQ(members[1].crowding, 2.0 / 4 + 3.0 / 4);
  EXPECT_EQ(members[2].crowding, 3.0 / 4 + 3.0 / 4);
  EXPECT_EQ(members[3].crowding, BOUNDARY_CROWDING);
  // Left in ascending order of the last objective, equal values by position.
  EXPECT_EQ(front, (std::vector<int>{0, 1, 2, 3}));
}

TEST(AssignCrowding, KeepsTheGapsOfALaterObjectiveOnAnEarlierEnd) {
  // Member 0 is an end of the first objective and interior in the last one.
  std::vector<Individual> members = members_with({{0, 2, 5}, {1, 1, 9}, {3, 0, 0}});
  std::vector<int> front{0, 1, 2};
  assign_crowding(members, front);
  EXPECT_EQ(members[0].crowding, BOUNDARY_CROWDING + (9.0 - 0.0) / 9.0);
  EXPECT_EQ(members[1].crowding, BOUNDARY_CROWDING);
  EXPECT_EQ(members[2].crowding, BOUNDARY_CROWDING);
  EXPECT_EQ(front, (std::vector<int>{2, 0, 1}));
}

TEST(AssignCrowding, KeepsTheStartOfTheRangeSearchForValuesBeyondIt) {
  // All first objectives lie above 1048575, so that is the smallest value used.
  std::vector<Individual> members = members_with({{2e6, 0, 0}, {3e6, 0, 0}, {4e6, 0, 0}});
  std::vector<int> front{0, 1, 2};
  assign_crowding(members, front);
  EXPECT_EQ(members[1].crowding, (4e6 - 2e6) / (4e6 - 1048575.0));
}

TEST(AssignCrowding, NeverYieldsNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Individual> members =
      members_with({{NaN, 1, 1}, {1, NaN, 2}, {2, 2, NaN}, {inf, 3, 3}, {3, -inf, 4}});
  std::vector<int> front{0, 1, 2, 3, 4};
  assign_crowding(members, front);
  for (const Individual& m : members) EXPECT_FALSE(std::isnan(m.crowding)) << identity(m);
}

TEST(CrowdedWinner, PrefersLowerRankThenLargerCrowdingAndGivesTiesToTheSecond) {
  struct Case {
    int rank_a;
    double crowding_a;
    int rank_b;
    double crowding_b;
    int winner;  // 0 for a, 1 for b
  };
  const Case cases[] = {
      {1, 0.0, 2, 9.0, 0}, {2, 9.0, 1, 0.0, 1}, {1, 0.7, 1, 0.3, 0}, {1, 0.3, 1, 0.7, 1},
      {1, 0.5, 1, 0.5, 1}, {0, 0.0, 0, 0.0, 1}, {1, NaN, 1, 0.3, 1}, {1, 0.3, 1, NaN, 1},
  };
  for (const Case& c : cases) {
    std::vector<Individual> parents(2);
    parents[0].rank = c.rank_a;
    parents[0].crowding = c.crowding_a;
    parents[1].rank = c.rank_b;
    parents[1].crowding = c.crowding_b;
    EXPECT_EQ(crowded_winner(parents, 0, 1), c.winner)
        << c.rank_a << " " << c.crowding_a << " / " << c.rank_b << " " << c.crowding_b;
  }
}

struct Survivors {
  std::vector<int> identities;
  std::vector<Individual> parents;
};

Survivors select_from(const std::vector<Objectives>& objectives, int population) {
  std::vector<Individual> members = members_with(objectives);
  FrontTable fronts(static_cast<int>(members.size()));
  sort_fronts(members, fronts);
  Survivors s;
  s.parents.resize(population);
  select_survivors(members, fronts, s.parents);
  for (const Individual& p : s.parents) s.identities.push_back(identity(p));
  return s;
}

TEST(SelectSurvivors, TakesWholeFrontsThenTheMostCrowdedApartOfTheNext) {
  // Front 1: 0, 1, 2. Front 2: 3, 4, 5, 6, of which 3 and 6 are the ends of
  // every order. Front 3: 7.
  const Survivors s = select_from(
      {{0, 2, 1}, {1, 1, 0}, {2, 0, 2}, {1, 9, 9}, {2, 8, 8}, {8, 2, 2}, {9, 1, 1}, {10, 10, 10}},
      5);
  // Front 1 whole, in ascending order of the last objective; then the two ends
  // of front 2, which hold the boundary crowding.
  EXPECT_EQ(s.identities, (std::vector<int>{1, 0, 2, 3, 6}));
  EXPECT_EQ(s.parents[0].rank, 1);
  EXPECT_EQ(s.parents[3].rank, 2);
  EXPECT_EQ(s.parents[3].crowding, BOUNDARY_CROWDING);
}

TEST(SelectSurvivors, BreaksTheLastFrontByCrowding) {
  // One front of five on a plane; the interior member with the widest gaps
  // joins the two ends.
  const Survivors s =
      select_from({{0, 10, 5}, {1, 9, 5}, {5, 5, 5}, {9, 1, 5}, {10, 0, 5}, {20, 20, 20}}, 3);
  EXPECT_EQ(s.identities, (std::vector<int>{0, 4, 2}));
  EXPECT_EQ(s.parents[2].crowding, (9.0 - 1.0) / 10 + (9.0 - 1.0) / 10);
}

TEST(SelectSurvivors, TakesNothingFromTheFrontAfterAnExactFit) {
  const Survivors s = select_from({{3, 3, 3}, {0, 1, 1}, {1, 0, 0}, {4, 4, 4}}, 2);
  EXPECT_EQ(s.identities, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace cascade
