// Choosing between two values without a jump, for code whose conditions a
// branch predictor cannot learn. The value chosen is one of the two, bit for
// bit.
#pragma once

namespace cascade {

// x < y ? a : b; false when either is a NaN. Written as the plain selection:
// GCC 12 at -O2 compiles the release search's two bracket moves to a compare
// and masks, four instructions without a jump, and its rare negative-release
// fallback to a jump that is always predicted (checked in the disassembly).
// Vector intrinsics forced the masks everywhere but first moved every value
// into a vector register of its own: 5 % more instructions per evaluation.
[[gnu::always_inline]] inline double choose_if_less(double x, double y, double a, double b) {
  return x < y ? a : b;
}

}  // namespace cascade
