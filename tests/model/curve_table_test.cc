/*
 * Checks piecewise-linear table lookup and a linear ramp against results worked out by hand.
 * table_lookup runs on bare arrays, while the two CurveTable wrappers read one set of points in
 * either direction, storage to level or back. Results are compared for exact equality, so a change
 * that merely reorders the arithmetic can fail here.
 */
#include "curve_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cascade {
namespace {

struct LookupCase {
  const char* what;
  std::vector<double> key, value;
  double v;
  double expected;
};

TEST(TableLookup, InterpolatesAndHoldsEndValues) {
  // Where key 2 stands twice, 2.5 starts from the second one: ((2.5 - 2) * (30 - 25)) / (3 - 2) +
  // 25 = 27.5.
  const std::vector<LookupCase> cases = {
      {"first key takes the first value", {1, 2, 4}, {10, 20, 40}, 1, 10},
      {"below the first key", {1, 2, 4}, {10, 20, 40}, 0.5, 10},
      {"inside an interval", {1, 2, 4}, {10, 20, 40}, 3, 30},
      {"last key closes its interval", {1, 2, 4}, {10, 20, 40}, 4, 40},
      {"above the last key", {1, 2, 4}, {10, 20, 40}, 5, 40},
      {"one point", {7}, {3}, -100, 3},
      {"one point, above", {7}, {3}, 100, 3},
      {"repeated key: first interval that holds it", {1, 2, 2, 3}, {10, 20, 25, 30}, 2, 20},
      {"repeated key: zero-width interval never used", {1, 2, 2, 3}, {10, 20, 25, 30}, 2.5, 27.5},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(table_lookup(c.v, c.key.data(), c.value.data(), static_cast<int>(c.key.size())),
              c.expected)
        << c.what;
  }
}

TEST(TableLookup, InverseUseClampsToTabulatedStorages) {
  CurveTable t;
  t.n = 3;
  t.x = {100, 200, 400};  // storage
  t.y = {350, 370, 400};  // level
  // ((360 - 350) * (200 - 100)) / (370 - 350) + 100 = 150.
  EXPECT_EQ(lookup_y_to_x(t, 360), 150);
  EXPECT_EQ(lookup_y_to_x(t, 340), 100);
  EXPECT_EQ(lookup_y_to_x(t, 410), 400);
  EXPECT_EQ(lookup_x_to_y(t, 300), 385);
}

TEST(TableLookup, FormulaOrderIsBinding) {
  // ((v - k0) * (w1 - w0)) / (k1 - k0) + w0, in that order.
  const double key[2] = {0.1, 0.7};
  const double value[2] = {0.3, 1.9};
  const double v = 0.33;
  EXPECT_EQ(table_lookup(v, key, value, 2), ((v - 0.1) * (1.9 - 0.3)) / (0.7 - 0.1) + 0.3);
}

TEST(RampValue, StraightLineWithoutClamping) {
  EXPECT_EQ(ramp_value(391.8, 400, 22, 1), 391.8);
  EXPECT_EQ(ramp_value(391.8, 400, 22, 22), 400);
  // A length of 1 has no second point to give a slope, so the first value is returned.
  EXPECT_EQ(ramp_value(5, 9, 1, 17), 5);
  // The step is (10 - 0) / (11 - 1) = 1 and position 1 holds 0, so position 0 gives -1.
  EXPECT_EQ(ramp_value(0, 10, 11, 0), -1);
  EXPECT_EQ(ramp_value(0, 10, 11, 12), 11);
  EXPECT_EQ(ramp_value(400, 391.8, 0, 3), 400);
}

}  // namespace
}  // namespace cascade
