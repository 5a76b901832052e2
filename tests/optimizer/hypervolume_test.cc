#include "hypervolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "random_source.h"

namespace cascade {
namespace {

const Objectives UNIT{1, 1, 1};

double measure(const std::vector<Objectives>& points, const Objectives& reference = UNIT) {
  Hypervolume3 hv;
  return hv.measure(points, reference);
}

TEST(Hypervolume, OfHandCheckedPointSets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<Objectives> points;
    double volume;
  };
  const Case cases[] = {
      {{}, 0.0},
      {{{0, 0, 0}}, 1.0},
      {{{0.5, 0.5, 0.5}}, 0.125},
      // Two slabs of 0.5 overlapping in a quarter.
      {{{0.5, 0, 0}, {0, 0.5, 0}}, 0.75},
      // Three slabs: 3 * 0.5 - 3 * 0.25 + 0.125.
      {{{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}}, 0.875},
      // A dominated point, a repeated one and points outside the box add nothing.
      {{{0.5, 0.5, 0.5}, {0.75, 0.75, 0.75}, {0.5, 0.5, 0.5}, {1, 0, 0}, {2, -1, -1}}, 0.125},
      {{{nan, 0, 0}, {0.5, 0.5, 0.5}}, 0.125},
      // Equal first objectives, different second.
      {{{0.5, 0.25, 0.5}, {0.5, 0.5, 0}}, 0.5 * 0.75 * 0.5 + 0.5 * 0.5 * 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(measure(c.points), c.volume) << c.points.size();
  EXPECT_DOUBLE_EQ(measure({{1, 2, 3}}, {2, 4, 6}), 1.0 * 2 * 3);
}

// Union of boxes by inclusion and exclusion over all subsets: independent of
// the sweep, and exact for a handful of points.
double inclusion_exclusion(const std::vector<Objectives>& points, const Objectives& reference) {
  const int n = static_cast<int>(points.size());
  double volume = 0.0;
  for (int subset = 1; subset < (1 << n); ++subset) {
    Objectives corner{-1e300, -1e300, -1e300};
    int members = 0;
    for (int i = 0; i < n; ++i) {
      if ((subset >> i & 1) == 0) continue;
      ++members;
      for (int k = 0; k < 3; ++k) corner[k] = std::max(corner[k], points[i][k]);
    }
    double box = 1.0;
    for (int k = 0; k < 3; ++k) box *= std::max(0.0, reference[k] - corner[k]);
    volume += members % 2 == 1 ? box : -box;
  }
  return volume;
}

TEST(Hypervolume, AgreesWithInclusionExclusionOnRandomSets) {
  RandomSource source(11);
  const Objectives reference{1.1, 1.1, 1.1};
  Hypervolume3 hv;
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 8;
    std::vector<Objectives> points(n);
    for (Objectives& p : points) {
      // Coarse values so that ties between coordinates occur.
      for (double& v : p) v = random_int(source, 0, 12) / 10.0;
    }
    EXPECT_NEAR(hv.measure(points, reference), inclusion_exclusion(points, reference), 1e-12)
        << "trial " << trial;
  }
}

}  // namespace
}  // namespace cascade
