/*
 * Checks a linear congruential generator and the functions that scale its 15-bit draws to integer
 * and real ranges. The generator is tested against known values from fixed seeds. The scaling
 * functions take the draw as an argument, so the tests can pass them each value from 0 to
 * RANDOM_MAX instead of sampling.
 */
#include "random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace cascade {
namespace {

TEST(RandomSource, GivesTheClassicFifteenBitSequence) {
  RandomSource source(1);
  // From seed 1 the state becomes 214013 + 2531011 = 2745024, and its bits 16 to 30 give 41.
  const std::array<int, 10> expected{41,    18467, 6334,  26500, 19169,
                                     15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(source.draw(), value);
}

TEST(RandomSource, WrapsItsStateInThirtyTwoBits) {
  RandomSource source(0xFFFFFFFFu);
  // (2^32 - 1) * 214013 + 2531011 modulo 2^32 = 2316998.
  EXPECT_EQ(source.draw(), (2316998u >> 16) & 0x7FFF);
  // The draw shows only 15 bits, here 35; the state must match in all 32.
  EXPECT_EQ(source.state(), 2316998u);
}

// Over all 32768 draws every value of a..b comes up, equally often up to one,
// and nothing outside.
TEST(RandomInt, CoversItsRangeEvenly) {
  const std::array<std::array<int, 2>, 5> ranges{{{0, 199}, {0, 99}, {0, 0}, {-3, 3}, {0, 32767}}};
  for (const auto& [a, b] : ranges) {
    std::vector<int> hits(b - a + 1, 0);
    for (int r = 0; r <= RANDOM_MAX; ++r) {
      const int v = scale_to_int(r, a, b);
      // These must be fatal: a value outside a..b would index past `hits` below.
      ASSERT_GE(v, a);
      ASSERT_LE(v, b);
      ++hits[v - a];
    }
    const auto [low, high] = std::minmax_element(hits.begin(), hits.end());
    EXPECT_GE(*low, 1) << a << ".." << b;
    // The counts can't all be equal when the range's size does not divide 32768: for 0..199, 32768
    // = 163 * 200 + 168, so 168 values come up 164 times and the others 163.
    EXPECT_LE(*high - *low, 1) << a << ".." << b;
  }
}

TEST(RandomReal, IsUniformOnTheHalfOpenRange) {
  EXPECT_EQ(scale_to_real(0, 0.0, 1.0), 0.0);
  EXPECT_EQ(scale_to_real(16384, 0.0, 1.0), 0.5);
  // The divisor is 32768, not RANDOM_MAX, so even the largest draw stays below the upper end.
  // Being a power of two, it also makes these quotients exact, hence EXPECT_EQ on doubles.
  EXPECT_EQ(scale_to_real(RANDOM_MAX, 0.0, 1.0), 32767.0 / 32768.0);
  EXPECT_EQ(scale_to_real(0, 1e-6, 0.999999), 1e-6);
  EXPECT_LT(scale_to_real(RANDOM_MAX, 1e-6, 0.999999), 0.999999);
  // The crossover threshold 0.9 is met by 29492 of the 32768 draws: a rate of 0.9.
  int at_most_threshold = 0;
  // 0.9 * 32768 = 29491.2, so the draws 0 to 29491 count.
  for (int r = 0; r <= RANDOM_MAX; ++r) at_most_threshold += scale_to_real(r, 0.0, 1.0) <= 0.9;
  EXPECT_EQ(at_most_threshold, 29492);
}

TEST(RandomReal, TakesOneDrawPerCall) {
  RandomSource source(7);
  RandomSource replay(7);
  const double x = random_real(source, 2.0, 4.0);
  const int r = replay.draw();
  EXPECT_EQ(x, 2.0 + 2.0 * (r / 32768.0));
  // Equal states after one draw() on `replay` show that random_real advanced `source` by exactly
  // one step.
  EXPECT_EQ(source.state(), replay.state());
}

}  // namespace
}  // namespace cascade
