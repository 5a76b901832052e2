// A 64-bit random source for the adaptive search: one 64-bit state advanced by
// a fixed odd step and mixed (the splitmix construction), so that the whole
// generator is one number in a checkpoint and a seed gives the same search on
// every machine. Uniform draws carry 53 bits, as many as a double holds.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace cascade {

class Random64 {
 public:
  explicit Random64(std::uint64_t state) : state_(state) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform on [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // Uniform on 0..count-1 for count >= 1 (the slight bias of the modulo is
  // below 2^-40 for any count a search uses).
  int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }

  bool happens(double probability) { return uniform() < probability; }

  // Standard normal by the Box-Muller transform; two uniforms per draw, none kept
  // for the next, so that the state is the one number.
  double normal() {
    const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

// The state of the generator for a search's seed: the seed mixed once, so that
// nearby seeds start far apart.
inline std::uint64_t random64_state_from_seed(std::uint32_t seed) {
  Random64 mixer(seed);
  return mixer.next();
}

}  // namespace cascade
