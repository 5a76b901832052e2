// PRIM on constructed cases whose answer is known: misses set by a threshold
// on one factor, by thresholds on two, on a factor of few values; a factor
// that does not matter stays unrestricted or is lifted by its quasi-p-value.
#include "prim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "record_factors.h"

namespace cascade {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// `cases` points of a Latin hypercube on [0, 1] in `dimensions` dimensions,
// dimension-major as PrimData takes them, and the hits a rule gives them.
struct Cases {
  int count = 0;
  int dimensions = 0;
  std::vector<double> values;
  std::vector<unsigned char> hit;

  PrimData data() const { return {count, dimensions, values, hit}; }
  double at(int d, int i) const { return values[static_cast<std::size_t>(d) * count + i]; }
};

Cases hypercube_cases(int count, int dimensions, std::uint64_t seed,
                      const std::function<bool(const std::vector<double>&, int)>& is_hit) {
  std::vector<FactorRange> ranges(dimensions, FactorRange{Factor::inflow_scale, 0.0, 1.0});
  for (int d = 0; d < dimensions; ++d) ranges[d].factor = static_cast<Factor>(d);
  const std::vector<double> point_major = latin_hypercube(ranges, count, seed);
  Cases c{count, dimensions, std::vector<double>(point_major.size()), {}};
  for (int i = 0; i < count; ++i) {
    std::vector<double> point(point_major.begin() + i * dimensions,
                              point_major.begin() + (i + 1) * dimensions);
    for (int d = 0; d < dimensions; ++d)
      c.values[static_cast<std::size_t>(d) * count + i] = point[d];
    c.hit.push_back(is_hit(point, i) ? 1 : 0);
  }
  return c;
}

TEST(Prim, PeelingRecoversTheThresholdsThatSetTheMisses) {
  const struct {
    const char* name;
    std::function<bool(const std::vector<double>&, int)> is_hit;
    // Expected limits per dimension (NaN: that side open); each within `slack`.
    std::vector<std::pair<double, double>> limits;
  } cases[] = {
      {"one factor below 0.3",
       [](const auto& x, int) { return x[0] < 0.3; },
       {{NAN, 0.3}, {NAN, NAN}, {NAN, NAN}}},
      {"two factors: first above 0.6, second below 0.5",
       [](const auto& x, int) { return x[0] > 0.6 && x[1] < 0.5; },
       {{0.6, NAN}, {NAN, 0.5}, {NAN, NAN}}},
      {"a band of the third factor",
       [](const auto& x, int) { return x[2] > 0.2 && x[2] < 0.7; },
       {{NAN, NAN}, {NAN, NAN}, {0.2, 0.7}}},
  };
  // A cut takes 5 % of the box, so a limit lands within a cut of the
  // threshold; with 1,000 cases in [0, 1] and boxes of a few hundred cases
  // that is below 0.03.
  const double slack = 0.03;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Cases cases_of = hypercube_cases(1000, 3, 5, c.is_hit);
    const std::vector<PrimBox> trajectory = peeling_trajectory(cases_of.data(), {});
    const int pure = box_holding_density(trajectory, 1.0);
    ASSERT_GE(pure, 0);
    const PrimBox& box = trajectory[pure];
    EXPECT_GT(box.coverage, 0.9);
    for (int d = 0; d < 3; ++d) {
      const auto [low, high] = c.limits[d];
      if (std::isnan(low))
        EXPECT_EQ(box.low[d], -INF) << d;
      else
        EXPECT_NEAR(box.low[d], low, slack) << d;
      if (std::isnan(high))
        EXPECT_EQ(box.high[d], INF) << d;
      else
        EXPECT_NEAR(box.high[d], high, slack) << d;
    }
    // Every box of the trajectory holds at least the smallest share, and
    // holds fewer cases than the one before.
    for (std::size_t k = 1; k < trajectory.size(); ++k) {
      EXPECT_LT(trajectory[k].cases, trajectory[k - 1].cases);
      EXPECT_GE(trajectory[k].cases, 50);
    }
  }
}

TEST(Prim, AFactorThatDoesNotMatterIsLiftedByItsQuasiPValue) {
  // Misses below 0.3 on the first factor, one case in ten flipped at random
  // (by the second factor's stratum, which has nothing to do with the first).
  const Cases c = hypercube_cases(1000, 3, 11, [](const auto& x, int) {
    const bool flipped = std::fmod(x[1] * 1000.0, 10.0) < 1.0;
    return (x[0] < 0.3) != flipped;
  });
  const PrimData data = c.data();
  // The box of the real threshold, cut also on the third factor, which only
  // takes away cases at random.
  PrimBox box = whole_box(data);
  box.high[0] = 0.3;
  box.high[2] = 0.8;
  box = counted(data, box);
  const std::vector<double> p = quasi_p_values(data, box);
  EXPECT_LT(p[0], 1e-6);
  EXPECT_GT(p[2], 0.3);
  EXPECT_EQ(p[1], 1.0);  // not restricted
  std::vector<LiftedRestriction> lifted;
  const PrimBox kept = lift_weak_restrictions(data, box, 0.05, lifted);
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].dimension, 2);
  EXPECT_EQ(lifted[0].high, 0.8);
  EXPECT_EQ(lifted[0].quasi_p, p[2]);
  EXPECT_EQ(kept.high[0], 0.3);
  EXPECT_FALSE(kept.restricted(2));
  EXPECT_GT(kept.cases, box.cases);
  // Peeling on the noisy cases: whatever it cuts of the second and third
  // factors is lifted, the first stays restricted near 0.3.
  const std::vector<PrimBox> trajectory = peeling_trajectory(data, {});
  const int chosen = box_holding_density(trajectory, 0.8);
  ASSERT_GE(chosen, 0);
  lifted.clear();
  const PrimBox found = lift_weak_restrictions(data, trajectory[chosen], 0.05, lifted);
  EXPECT_NEAR(found.high[0], 0.3, 0.05);
  EXPECT_FALSE(found.restricted(1));
  EXPECT_FALSE(found.restricted(2));
  for (const LiftedRestriction& l : lifted) EXPECT_GT(l.quasi_p, 0.05);
}

TEST(Prim, TiesOfAFactorOfFewValuesAreCutTogether) {
  // Four values 0..3, each on a quarter of the cases; misses where it is 3.
  const int n = 200;
  std::vector<double> values(n);
  std::vector<unsigned char> hit(n);
  for (int i = 0; i < n; ++i) {
    values[i] = i % 4;
    hit[i] = i % 4 == 3;
  }
  const std::vector<PrimBox> trajectory = peeling_trajectory({n, 1, values, hit}, {});
  ASSERT_EQ(trajectory.size(), 4u);  // 0, then 1, then 2 cut away
  EXPECT_EQ(trajectory[1].low[0], 1.0);
  EXPECT_EQ(trajectory.back().low[0], 3.0);
  EXPECT_EQ(trajectory.back().high[0], INF);
  EXPECT_EQ(trajectory.back().density, 1.0);
  EXPECT_EQ(trajectory.back().coverage, 1.0);
  // One value only: nothing to cut.
  const std::vector<double> same(n, 2.0);
  EXPECT_EQ(peeling_trajectory({n, 1, same, hit}, {}).size(), 1u);
}

TEST(Prim, NoHitsOrOnlyHitsGiveTheWholeBox) {
  const Cases none = hypercube_cases(100, 2, 1, [](const auto&, int) { return false; });
  const Cases all = hypercube_cases(100, 2, 1, [](const auto&, int) { return true; });
  const auto t_none = peeling_trajectory(none.data(), {});
  const auto t_all = peeling_trajectory(all.data(), {});
  ASSERT_EQ(t_none.size(), 1u);
  ASSERT_EQ(t_all.size(), 1u);
  EXPECT_EQ(t_none[0].density, 0.0);
  EXPECT_EQ(t_all[0].density, 1.0);
  EXPECT_EQ(t_all[0].coverage, 1.0);
}

TEST(Prim, PastingWidensABoxWhereThatRaisesItsDensity) {
  // Misses below 0.3; a box from 0.1 to 0.5 leaves out the misses below 0.1.
  const Cases c = hypercube_cases(1000, 2, 3, [](const auto& x, int) { return x[0] < 0.3; });
  PrimBox box = whole_box(c.data());
  box.low[0] = 0.1;
  box.high[0] = 0.5;
  box = counted(c.data(), box);
  EXPECT_NEAR(box.density, 0.5, 0.01);
  const PrimBox wider = pasted(c.data(), box, 0.05);
  EXPECT_EQ(wider.low[0], -INF);  // every miss below 0.1 taken back
  EXPECT_EQ(wider.high[0], 0.5);  // widening the upper side only adds non-misses
  EXPECT_EQ(wider.cases, 500);
  EXPECT_EQ(wider.hits, 300);
  EXPECT_EQ(wider.coverage, 1.0);
  // A box of density 1 has nothing to gain.
  PrimBox pure = whole_box(c.data());
  pure.high[0] = 0.2;
  pure = counted(c.data(), pure);
  EXPECT_EQ(pasted(c.data(), pure, 0.05).high[0], 0.2);
}

TEST(Prim, BinomialTailAgainstHandValues) {
  const struct {
    int n, k;
    double p, expected;
  } cases[] = {
      {10, 0, 0.3, 1.0},         {10, 11, 0.3, 0.0},       {10, 10, 0.5, 1.0 / 1024},
      {10, 5, 0.5, 0.623046875}, {4, 2, 0.25, 0.26171875}, {5, 1, 0.0, 0.0},
      {5, 5, 1.0, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(binomial_tail(c.n, c.k, c.p), c.expected, 1e-12) << c.n << " " << c.k;
  // 100,000 fair trials, 500 above the mean: about 3.16 standard deviations.
  const double far = binomial_tail(100000, 50500, 0.5);
  EXPECT_GT(far, 6e-4);
  EXPECT_LT(far, 9e-4);
}

TEST(Prim, TheBoxIsTheLargestFromWhichOnTheDensityHolds) {
  std::vector<PrimBox> trajectory;
  for (double density : {0.4, 0.6, 0.85, 0.78, 0.9, 0.95}) {
    PrimBox b;
    b.density = density;
    trajectory.push_back(b);
  }
  EXPECT_EQ(box_holding_density(trajectory, 0.8), 4);  // not 2: it drops below at 3
  EXPECT_EQ(box_holding_density(trajectory, 0.6), 1);
  EXPECT_EQ(box_holding_density(trajectory, 0.96), -1);
  EXPECT_EQ(densest_box(trajectory), 5);
}

}  // namespace
}  // namespace cascade
