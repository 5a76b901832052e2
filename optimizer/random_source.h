// The search's one source of random numbers: a 15-bit linear congruential
// generator, so that a given seed gives the same search on every machine.
#pragma once

#include <cstdint>

namespace cascade {

constexpr int RANDOM_MAX = 32767;

class RandomSource {
 public:
  explicit RandomSource(std::uint32_t seed) : state_(seed) {}

  // One draw, 0..32767.
  int draw() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_;
};

// a + trunc((b - a + 1) * (r / 32768)): each of a..b for a draw r in 0..32767.
inline int scale_to_int(int r, int a, int b) {
  return a + static_cast<int>((b - a + 1) * (r / 32768.0));
}

// a + (b - a) * r / 32768: uniform on [a, b), never b itself.
inline double scale_to_real(int r, double a, double b) {
  return a + (b - a) * (r / 32768.0);
}

// One draw each.
inline int random_int(RandomSource& source, int a, int b) {
  return scale_to_int(source.draw(), a, b);
}
inline double random_real(RandomSource& source, double a, double b) {
  return scale_to_real(source.draw(), a, b);
}

}  // namespace cascade
