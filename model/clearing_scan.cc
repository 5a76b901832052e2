#include "clearing_scan.h"

#include <cmath>

#include "market.h"

namespace cascade {
namespace {

constexpr int LAST_STEP = CLEARING_MAX_STEPS - 1;

// The power of two above g: every double in [top / 2, top) has the same spacing.
double binade_top(double g) {
  int exponent = 0;
  std::frexp(g, &exponent);
  return std::ldexp(1.0, exponent);
}

}  // namespace

ClearingScan::ClearingScan(double supply_offset)
    : f_(supply_offset),
      exact_(std::isfinite(supply_offset) && supply_offset >= 1.0 && supply_offset < 1e12) {
  if (!exact_) return;
  int n = 0;
  double g = f_;
  for (;;) {
    const double top = binade_top(g);
    double step = 0.0;
    int m = 0;  // further additions that stay inside this binade
    if (g + CLEARING_STEP < top) {
      step = (g + CLEARING_STEP) - g;
      m = static_cast<int>(std::fmin(LAST_STEP - n, std::floor((top - g) / step)));
      while (m > 0 && g + m * step >= top) --m;
      while (n + m < LAST_STEP && g + (m + 1) * step < top) ++m;
    }
    segments_[segment_count_++] = {n, g, step};
    n += m;
    g = g + m * step;
    if (n >= LAST_STEP || segment_count_ == static_cast<int>(segments_.size())) break;
    g = g + CLEARING_STEP;  // the addition that enters the next binade, as the scan does it
    ++n;
  }
  if (n < LAST_STEP) exact_ = false;
}

double ClearingScan::quantity(int n) const {
  int i = segment_count_ - 1;
  while (segments_[i].first > n) --i;
  const Segment& seg = segments_[i];
  return seg.g0 + (n - seg.first) * seg.step;
}

double ClearingScan::price(double e) const {
  const double d = DEMAND_SLOPE;
  if (!(e >= f_)) return PRICE_FLOOR;
  if (!exact_ || !std::isfinite(e)) return market_clearing_price_from_offset(f_, d, e);
  const double demand_at_zero = e * (1 / d);
  // Demand minus quantity at step n, exactly as the scan forms it; it never
  // increases with n.
  double mcp = 0.0, g = 0.0;
  auto gap = [&](int n) {
    g = quantity(n);
    mcp = supply_price(g - f_);
    return (demand_at_zero - mcp) * d - g;
  };
  auto close = [&](int n) { return gap(n) <= CLEARING_STEP; };
  if (!close(LAST_STEP)) return mcp;  // never close enough: the last step's price
  const int n = first_true(close, estimated_step(e));
  const double h = gap(n);
  if (std::fabs(h) <= CLEARING_STEP && e >= g) return mcp;
  // Past that step the gap only falls further below -0.01 and g only grows.
  gap(LAST_STEP);
  return mcp;
}

int ClearingScan::estimated_step(double e) const {
  // Where demand minus quantity falls to 0.01 on the smooth curves:
  // d*a x^2 + (d*b + 1) x - (e - f - 0.01) = 0.
  const double qa = DEMAND_SLOPE * SUPPLY_QUADRATIC;
  const double qb = DEMAND_SLOPE * SUPPLY_LINEAR + 1.0;
  const double qc = -(e - f_ - CLEARING_STEP);
  const double x = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
  const double n = std::ceil(x / CLEARING_STEP);
  return n < 0 ? 0 : n > LAST_STEP ? LAST_STEP : static_cast<int>(n);
}

template <class Predicate>
int ClearingScan::first_true(Predicate&& pred, int guess) {
  // Gallop from the guess until the change from false to true is bracketed
  // by [lo, hi] with pred(hi) true and pred(lo - 1) false (or lo = 0), then bisect.
  int lo = 0, hi = LAST_STEP;
  if (pred(guess)) {
    hi = guess;
    for (int width = 1;; width *= 2) {
      const int probe = hi - width;
      if (probe < 0) break;
      if (!pred(probe)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  } else {
    lo = guess + 1;
    for (int width = 1;; width *= 2) {
      const int probe = guess + width;
      if (probe >= LAST_STEP) break;
      if (pred(probe)) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace cascade
