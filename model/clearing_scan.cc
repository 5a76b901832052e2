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
    : f_(supply_offset), exact_(std::isfinite(supply_offset) && supply_offset >= 1.0 &&
                                supply_offset < 1e12) {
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
  // Demand minus quantity at step n; it never increases with n.
  auto gap = [&](int n, double& mcp, double& g) {
    g = quantity(n);
    mcp = supply_price(g - f_);
    return (demand_at_zero - mcp) * d - g;
  };
  double mcp = 0.0, g = 0.0;
  if (gap(LAST_STEP, mcp, g) > CLEARING_STEP) return mcp;  // never close enough
  int lo = 0, hi = LAST_STEP;  // first n with gap(n) <= 0.01 lies in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (gap(mid, mcp, g) <= CLEARING_STEP) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const double h = gap(lo, mcp, g);
  if (std::fabs(h) <= CLEARING_STEP && e >= g) return mcp;
  // Past that step the gap only falls further below -0.01 and g only grows.
  gap(LAST_STEP, mcp, g);
  return mcp;
}

}  // namespace cascade
