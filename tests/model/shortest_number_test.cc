// The hand-written shortest number texts against the standard library's
// std::to_chars, on the doubles where the two forms and their choice differ:
// powers of ten at every exponent, their neighbours, the edges of the
// double range, and a wide random sample.
#include "shortest_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace cascade {
namespace {

std::string library_fixed(double value) {
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, end.ptr);
}

std::string library_shortest(double value) {
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

double from_bits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<double> awkward_values() {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.1,
                                0.3,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                123456.0,
                                1e-4,
                                9.9999999999999991e-05,
                                1e15,
                                999999999999999.88,
                                1.2345678901234567e15,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::epsilon(),
                                5e-324,
                                1.7976931348623157e308};
  for (int e = -320; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, 2 * p + 1));
    values.push_back(3.0 * p);
    values.push_back(-1.25 * p);
  }
  std::mt19937_64 bits(20270103);
  for (int i = 0; i < 20000; ++i) {
    const double value = from_bits(bits());
    if (std::isfinite(value)) values.push_back(value);
  }
  std::mt19937_64 plain(7);
  std::uniform_real_distribution<double> level(150.0, 400.0);
  for (int i = 0; i < 5000; ++i) values.push_back(level(plain));
  return values;
}

TEST(ShortestNumber, EqualsTheStandardLibrarysTextsForEveryKindOfDouble) {
  for (const double value : awkward_values()) {
    ASSERT_EQ(shortest_text(value), library_shortest(value)) << std::hexfloat << value;
    if (std::fabs(value) < 1e30 && (value == 0.0 || std::fabs(value) > 1e-30)) {
      ASSERT_EQ(shortest_fixed_text(value), library_fixed(value)) << std::hexfloat << value;
    }
  }
}

TEST(ShortestNumber, WritesWhatIsNotFiniteAsTheLibraryDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double value : {inf, -inf, nan, -nan}) {
    EXPECT_EQ(shortest_text(value), library_shortest(value));
    EXPECT_EQ(shortest_fixed_text(value), library_fixed(value));
  }
}

}  // namespace
}  // namespace cascade
