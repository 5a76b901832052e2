// Choosing between two values without a jump, for code whose conditions a
// branch predictor cannot learn. The value chosen is one of the two, bit for
// bit.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cascade {

// c ? a : b, without a jump.
[[gnu::always_inline]] inline double choose(bool c, double a, double b) {
#if defined(__SSE2__)
  const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(-static_cast<std::int64_t>(c)));
  return _mm_cvtsd_f64(
      _mm_or_pd(_mm_and_pd(mask, _mm_set_sd(a)), _mm_andnot_pd(mask, _mm_set_sd(b))));
#else
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(c);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                               (std::bit_cast<std::uint64_t>(b) & ~mask));
#endif
}

// x < y ? a : b, without a jump; false when either is a NaN.
[[gnu::always_inline]] inline double choose_if_less(double x, double y, double a, double b) {
#if defined(__SSE2__)
  const __m128d mask = _mm_cmplt_sd(_mm_set_sd(x), _mm_set_sd(y));
  return _mm_cvtsd_f64(
      _mm_or_pd(_mm_and_pd(mask, _mm_set_sd(a)), _mm_andnot_pd(mask, _mm_set_sd(b))));
#else
  return choose(x < y, a, b);
#endif
}

}  // namespace cascade
