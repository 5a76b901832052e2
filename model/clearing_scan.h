// The market's clearing scan for one day, answered for any demand level in a
// few steps instead of up to 600, with the price the full scan would return.
#pragma once

#include <array>

namespace cascade {

// The scan walks g = f, f + 0.01, ... by repeated addition. Within one binade
// of doubles every such addition adds the same amount, so the n-th quantity is
// known exactly without the n - 1 additions before it; and the distance
// between demand and quantity never grows along the scan, so the first
// accepted step is found by bisection. Offsets where that reasoning does not
// hold (below 1, not finite) use the full scan.
class ClearingScan {
 public:
  explicit ClearingScan(double supply_offset);

  // Equals market_clearing_price(energy, sx, gzb, DEMAND_SLOPE, e) for the
  // supply offset of those three.
  double price(double e) const;

  // The quantity after n additions of 0.01 to the offset (n = 0..599).
  double quantity(int n) const;

 private:
  // A first guess of the first step close enough to demand e.
  int estimated_step(double e) const;
  // The first step in [0, 599] at which pred holds, for a pred that holds from
  // some step on; searched outward from `guess`.
  template <class Predicate>
  static int first_true(Predicate&& pred, int guess);

  struct Segment {
    int first;  // step number of g0
    double g0;
    double step;  // the amount each addition adds within this binade
  };
  double f_;
  bool exact_;
  int segment_count_ = 0;
  std::array<Segment, 16> segments_{};
};

}  // namespace cascade
