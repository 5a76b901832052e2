#include "clearing_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "market.h"

namespace cascade {
namespace {

// About how many steps later demand `more` higher meets supply: one per
// clearing step (the demand slope makes it a fraction of a step fewer). Only a guess.
int steps_more(const ScanConstants& k, double more) {
  const double steps = more * k.inverse_step;
  return steps < k.last_step ? static_cast<int>(steps) : k.last_step;
}

// The first step beyond where the smooth supply curve a x^2 + b x reaches the
// cap (for the built-in market, x = 1.358 and step 136). Only a starting point:
// the scan's own steps decide.
int smooth_cap_step(const MarketDescription& m, int last_step) {
  const double a = m.supply_quadratic, b = m.supply_linear, cap = m.price_cap;
  const double x = a > 0 ? (std::sqrt(b * b + 4 * a * cap) - b) / (2 * a) : cap / b;
  const double step = std::ceil(x / m.clearing_step);
  if (!(step >= 0)) return 0;
  return step < last_step ? static_cast<int>(step) : last_step;
}

// The power of two above g, for a finite g >= 1: every double in
// [top / 2, top) has the same spacing. One more in the exponent field.
// The bits are copied with memcpy, which every standard library has (the
// browser build's lacks std::bit_cast); the result is the same double.
double binade_top(double g) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &g, sizeof bits);
  bits = (bits & 0x7ff0000000000000ULL) + 0x0010000000000000ULL;
  double top = 0.0;
  std::memcpy(&top, &bits, sizeof top);
  return top;
}

}  // namespace

ScanConstants::ScanConstants(const MarketDescription& m)
    : market(m),
      inverse_slope(1 / m.demand_slope),
      inverse_step(1 / m.clearing_step),
      qa(m.demand_slope * m.supply_quadratic),
      qb(m.demand_slope * m.supply_linear + 1.0),
      steps_per_x(1 / (2 * qa * m.clearing_step)),
      last_step(m.clearing_max_steps - 1),
      smooth_cap_step(cascade::smooth_cap_step(m, last_step)) {}

ClearingScan::ClearingScan(const ScanConstants& constants, double supply_offset)
    : k_(constants),
      f_(supply_offset),
      exact_(std::isfinite(supply_offset) && supply_offset >= 1.0 && supply_offset < 1e12) {
  if (!exact_) return;
  const int last_step = k_.last_step;
  const double clearing_step = k_.market.clearing_step;
  int n = 0;
  double g = f_;
  for (;;) {
    const double top = binade_top(g);
    double step = 0.0;
    int m = 0;  // further additions that stay inside this binade
    if (g + clearing_step < top) {
      step = (g + clearing_step) - g;
      const double fit = (top - g) / step;  // a first count, corrected below
      m = fit < last_step - n ? static_cast<int>(fit) : last_step - n;
      while (m > 0 && g + m * step >= top) --m;
      while (n + m < last_step && g + (m + 1) * step < top) ++m;
    }
    segments_[segment_count_++] = {n, g, step};
    n += m;
    g = g + m * step;
    if (n >= last_step || segment_count_ == static_cast<int>(segments_.size())) break;
    g = g + clearing_step;  // the addition that enters the next binade, as the scan does it
    ++n;
  }
  if (n < last_step) {
    exact_ = false;
    return;
  }
  // The supply price never falls along the scan, so the first step above the
  // cap is found by walking from the smooth curve's answer.
  const MarketDescription& m = k_.market;
  auto above_cap = [&](int k) { return supply_price(m, quantity(k) - f_) > m.price_cap; };
  int c = k_.smooth_cap_step;
  while (c > 0 && above_cap(c - 1)) --c;
  while (c <= last_step && !above_cap(c)) ++c;
  cap_step_ = c;
}

double ClearingScan::quantity(int n) const {
  int i = segment_count_ - 1;
  while (segments_[i].first > n) --i;
  const Segment& seg = segments_[i];
  return seg.g0 + (n - seg.first) * seg.step;
}

ClearingScan::Gap ClearingScan::gap(double e, int n) const {
  const double g = quantity(n);
  const MarketDescription& m = k_.market;
  const double mcp = supply_price(m, g - f_);
  return {(e * k_.inverse_slope - mcp) * m.demand_slope - g, g, mcp};
}

double ClearingScan::accepted_price(double e, const Gap& close) const {
  if (std::fabs(close.gap) <= k_.market.clearing_step && e >= close.quantity) return close.price;
  return gap(e, k_.last_step).price;
}

double ClearingScan::price(double e) const {
  const MarketDescription& m = k_.market;
  if (!(e >= f_)) return m.price_floor;
  if (!exact_ || !std::isfinite(e)) {
    return market_clearing_price_from_offset(m, f_, m.demand_slope, e);
  }
  Gap close;
  // Never close enough: the scan ends at its last step, with that step's price.
  if (first_close_step(e, 0, k_.last_step, estimated_step(e), close) > k_.last_step) {
    return gap(e, k_.last_step).price;
  }
  return accepted_price(e, close);
}

bool ClearingScan::sweeps() const {
  return exact_ && cap_step_ <= k_.last_step;
}

double ClearingScan::clamped_price(double e) const {
  if (!sweeps() || !(e >= f_) || !std::isfinite(e)) return clamp_price(k_.market, price(e));
  int from = 0;
  return clamped_price_from(e, from, estimated_step(e));
}

double ClearingScan::clamped_price_from(double e, int& from, int guess) const {
  Gap close;
  from = first_close_step(e, from, cap_step_ - 1, guess, close);
  // Demand met at the first step above the cap or later, or never: either
  // way the scan's price lies above the cap. A step the scan does not accept
  // sends it on to its last step, above the cap too.
  if (from >= cap_step_) return k_.market.price_cap;
  return clamp_price(k_.market, accepted_price(e, close));
}

// Everything it calls is inlined: the searches of six scenarios a day are
// short, and the calls cost as much as their work.
[[gnu::flatten]] void ClearingScan::clamped_prices(const double* e, double* out, int count) const {
  // The gap rises with demand only for a positive demand slope, which the
  // description's checks require.
  const MarketDescription& m = k_.market;
  if (!sweeps()) {
    for (int k = 0; k < count; ++k) out[k] = clamp_price(m, price(e[k]));
    return;
  }
  // Every step of the scan forms its gap from demand by rounded operations
  // that never decrease with it, so a step that is not close at one demand
  // is not close at a higher one either: no close step lies below `from`.
  // Demand and quantity meet about where they met for the lower demand plus
  // one step per 0.01 of demand more, a closer guess than the smooth curves'.
  int from = 0;
  bool after_close = false;  // `from` is the close step of e[k - 1]
  for (int k = 0; k < count; ++k) {
    if (!std::isfinite(e[k]) || (k > 0 && !(e[k] >= e[k - 1]))) {
      out[k] = clamped_price(e[k]);  // not rising: nothing carries over
      from = 0;
      after_close = false;
    } else if (!(e[k] >= f_)) {
      out[k] = m.price_floor;
    } else if (from >= cap_step_) {
      out[k] = m.price_cap;
    } else {
      out[k] = clamped_price_from(
          e[k], from, after_close ? from + steps_more(k_, e[k] - e[k - 1]) : estimated_step(e[k]));
      after_close = true;
    }
  }
}

int ClearingScan::estimated_step(double e) const {
  // Where demand minus quantity falls to one step on the smooth curves:
  // d*a x^2 + (d*b + 1) x - (e - f - step) = 0. Only a guess, so divisions by
  // constants are products with their reciprocals.
  const double qa = k_.qa, qb = k_.qb;
  const double qc = -(e - f_ - k_.market.clearing_step);
  const double n = std::ceil((std::sqrt(qb * qb - 4 * qa * qc) - qb) * k_.steps_per_x);
  // A guess that is not a number (no quadratic term) starts at the first step.
  if (!(n >= 0)) return 0;
  return n > k_.last_step ? k_.last_step : static_cast<int>(n);
}

int ClearingScan::first_close_step(double e, int from, int last, int first_guess,
                                   Gap& found) const {
  if (from > last) return last + 1;
  // Gallop from the guess until the first close step is bracketed by
  // [lo, hi], with step hi close (its gap in `found`) and step lo - 1 not (or
  // lo = from), then bisect.
  int lo = from, hi = last;
  const int guess = std::clamp(first_guess, from, last);
  const double clearing_step = k_.market.clearing_step;
  Gap g = gap(e, guess);
  if (g.gap <= clearing_step) {
    hi = guess;
    found = g;
    for (int width = 1;; width *= 2) {
      const int probe = hi - width;
      if (probe < lo) break;
      g = gap(e, probe);
      if (!(g.gap <= clearing_step)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
      found = g;
    }
  } else {
    for (int width = 1;; width *= 2) {
      lo = guess + width / 2 + 1;
      if (guess == last) return last + 1;
      const int probe = std::min(guess + width, last);
      g = gap(e, probe);
      if (g.gap <= clearing_step) {
        hi = probe;
        found = g;
        break;
      }
      if (probe == last) return last + 1;
    }
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    g = gap(e, mid);
    if (g.gap <= clearing_step) {
      hi = mid;
      found = g;
    } else {
      lo = mid + 1;
    }
  }
  return hi;
}

}  // namespace cascade
