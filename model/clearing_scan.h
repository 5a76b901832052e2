// The market's clearing scan for one day, answered for any demand level in a
// few steps instead of up to 600, with the price the full scan would return.
#pragma once

#include <array>

#include "cascade_description.h"

namespace cascade {

// What every day's scan derives from the market's numbers, formed once per
// data set: the reciprocals are the very doubles 1 / x gives. The market's
// numbers are kept as a copy, one step away from the scan that reads them
// at every step.
struct ScanConstants {
  explicit ScanConstants(const MarketDescription& market);
  MarketDescription market;
  double inverse_slope;  // 1 / demand_slope
  double inverse_step;   // 1 / clearing_step
  // The smooth curves' quadratic for the first guess of a search.
  double qa, qb, steps_per_x;
  int last_step;  // clearing_max_steps - 1
  // About where the smooth supply curve passes the price cap; a first guess.
  int smooth_cap_step;
};

// The scan walks g = f, f + 0.01, ... by repeated addition. Within one binade
// of doubles every such addition adds the same amount, so the n-th quantity is
// known exactly without the n - 1 additions before it; and the distance
// between demand and quantity never grows along the scan, so the first
// accepted step is found by bisection. Offsets where that reasoning does not
// hold (below 1, not finite) use the full scan.
class ClearingScan {
 public:
  ClearingScan(const ScanConstants& constants, double supply_offset);

  // Equals market_clearing_price(market, energy, sx, gzb, demand_slope, e)
  // for the supply offset of those three.
  double price(double e) const;

  // Equals clamp_price(price(e)). The supply price only rises along the scan,
  // so once it has passed the cap every later step's price clamps to the cap
  // too: when demand is met no earlier than there, the price is the cap, and
  // only the steps before it need searching.
  double clamped_price(double e) const;

  // out[k] = clamped_price(e[k]) for k < count. For demand levels that rise
  // with k, a higher demand never meets supply at an earlier step, so each
  // search starts where the one before ended, and once demand is met only
  // beyond the cap every higher demand's price is the cap too.
  void clamped_prices(const double* e, double* out, int count) const;

  // The quantity after n additions of the clearing step to the offset
  // (n = 0..last_step).
  double quantity(int n) const;

 private:
  // True when the scan's steps are known exactly and the cap is reached
  // within them: then a search covers only the steps below the cap.
  bool sweeps() const;
  // Demand minus quantity at step n, exactly as the scan forms it, with the
  // step's quantity and supply price; it never increases with n.
  struct Gap {
    double gap;
    double quantity;
    double price;
  };
  Gap gap(double e, int n) const;
  // The scan's price at demand e when step `close` is the first whose gap is
  // at most 0.01: that step's price if the scan accepts it there, otherwise
  // the price at the last step (the gap only falls further below -0.01).
  double accepted_price(double e, const Gap& close) const;
  // The first step in [from, last] whose gap at e is at most 0.01, with its
  // gap in `found`, or last + 1 when there is none; no step below `from` may
  // be one. The search starts at `guess`.
  int first_close_step(double e, int from, int last, int guess, Gap& found) const;
  // clamped_price(e) for a finite e >= the offset, with no close step below
  // `from`; `from` becomes the first close step, or beyond the cap step.
  double clamped_price_from(double e, int& from, int guess) const;
  // A first guess of the first step close enough to demand e.
  int estimated_step(double e) const;

  struct Segment {
    int first;  // step number of g0
    double g0;
    double step;  // the amount each addition adds within this binade
  };
  const ScanConstants& k_;
  double f_;
  bool exact_;
  int cap_step_ = 0;  // the first step whose supply price lies above the cap
  int segment_count_ = 0;
  std::array<Segment, 16> segments_;  // the first segment_count_ are set
};

}  // namespace cascade
