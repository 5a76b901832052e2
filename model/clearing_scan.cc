#include "clearing_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "market.h"

namespace cascade {
namespace {

constexpr int LAST_STEP = CLEARING_MAX_STEPS - 1;
// Where the smooth supply curve passes the price cap: 0.01 * 136 is the first
// step beyond x = 1.358. Only a starting point: the scan's own steps decide.
constexpr int SMOOTH_CAP_STEP = 136;

// About how many steps later demand `more` higher meets supply: one per 0.01
// (the demand slope makes it a fraction of a step fewer). Only a guess.
int steps_more(double more) {
  const double steps = more * (1 / CLEARING_STEP);
  return steps < LAST_STEP ? static_cast<int>(steps) : LAST_STEP;
}

// The power of two above g, for a finite g >= 1: every double in
// [top / 2, top) has the same spacing. One more in the exponent field.
double binade_top(double g) {
  const std::uint64_t exponent = std::bit_cast<std::uint64_t>(g) & 0x7ff0000000000000ULL;
  return std::bit_cast<double>(exponent + 0x0010000000000000ULL);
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
      const double fit = (top - g) / step;  // a first count, corrected below
      m = fit < LAST_STEP - n ? static_cast<int>(fit) : LAST_STEP - n;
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
  if (n < LAST_STEP) {
    exact_ = false;
    return;
  }
  // The supply price never falls along the scan, so the first step above the
  // cap is found by walking from the smooth curve's answer.
  auto above_cap = [&](int k) { return supply_price(quantity(k) - f_) > PRICE_CAP; };
  int c = SMOOTH_CAP_STEP;
  while (c > 0 && above_cap(c - 1)) --c;
  while (c <= LAST_STEP && !above_cap(c)) ++c;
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
  const double mcp = supply_price(g - f_);
  return {(e * (1 / DEMAND_SLOPE) - mcp) * DEMAND_SLOPE - g, g, mcp};
}

double ClearingScan::accepted_price(double e, const Gap& close) const {
  if (std::fabs(close.gap) <= CLEARING_STEP && e >= close.quantity) return close.price;
  return gap(e, LAST_STEP).price;
}

double ClearingScan::price(double e) const {
  if (!(e >= f_)) return PRICE_FLOOR;
  if (!exact_ || !std::isfinite(e)) return market_clearing_price_from_offset(f_, DEMAND_SLOPE, e);
  Gap close;
  // Never close enough: the scan ends at its last step, with that step's price.
  if (first_close_step(e, 0, LAST_STEP, estimated_step(e), close) > LAST_STEP) {
    return gap(e, LAST_STEP).price;
  }
  return accepted_price(e, close);
}

bool ClearingScan::sweeps() const {
  return exact_ && cap_step_ <= LAST_STEP;
}

double ClearingScan::clamped_price(double e) const {
  if (!sweeps() || !(e >= f_) || !std::isfinite(e)) return clamp_price(price(e));
  int from = 0;
  return clamped_price_from(e, from, estimated_step(e));
}

double ClearingScan::clamped_price_from(double e, int& from, int guess) const {
  Gap close;
  from = first_close_step(e, from, cap_step_ - 1, guess, close);
  // Demand met at the first step above the cap or later, or never: either
  // way the scan's price lies above the cap. A step the scan does not accept
  // sends it on to its last step, above the cap too.
  if (from >= cap_step_) return PRICE_CAP;
  return clamp_price(accepted_price(e, close));
}

// Everything it calls is inlined: the searches of six scenarios a day are
// short, and the calls cost as much as their work.
[[gnu::flatten]] void ClearingScan::clamped_prices(const double* e, double* out, int count) const {
  static_assert(DEMAND_SLOPE > 0, "the gap rises with demand only for a positive slope");
  if (!sweeps()) {
    for (int k = 0; k < count; ++k) out[k] = clamp_price(price(e[k]));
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
      out[k] = PRICE_FLOOR;
    } else if (from >= cap_step_) {
      out[k] = PRICE_CAP;
    } else {
      out[k] = clamped_price_from(
          e[k], from, after_close ? from + steps_more(e[k] - e[k - 1]) : estimated_step(e[k]));
      after_close = true;
    }
  }
}

int ClearingScan::estimated_step(double e) const {
  // Where demand minus quantity falls to 0.01 on the smooth curves:
  // d*a x^2 + (d*b + 1) x - (e - f - 0.01) = 0. Only a guess, so divisions by
  // constants are products with their reciprocals.
  constexpr double qa = DEMAND_SLOPE * SUPPLY_QUADRATIC;
  constexpr double qb = DEMAND_SLOPE * SUPPLY_LINEAR + 1.0;
  constexpr double steps_per_x = 1 / (2 * qa * CLEARING_STEP);
  const double qc = -(e - f_ - CLEARING_STEP);
  const double n = std::ceil((std::sqrt(qb * qb - 4 * qa * qc) - qb) * steps_per_x);
  return n < 0 ? 0 : n > LAST_STEP ? LAST_STEP : static_cast<int>(n);
}

int ClearingScan::first_close_step(double e, int from, int last, int first_guess,
                                   Gap& found) const {
  if (from > last) return last + 1;
  // Gallop from the guess until the first close step is bracketed by
  // [lo, hi], with step hi close (its gap in `found`) and step lo - 1 not (or
  // lo = from), then bisect.
  int lo = from, hi = last;
  const int guess = std::clamp(first_guess, from, last);
  Gap g = gap(e, guess);
  if (g.gap <= CLEARING_STEP) {
    hi = guess;
    found = g;
    for (int width = 1;; width *= 2) {
      const int probe = hi - width;
      if (probe < lo) break;
      g = gap(e, probe);
      if (!(g.gap <= CLEARING_STEP)) {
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
      if (g.gap <= CLEARING_STEP) {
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
    if (g.gap <= CLEARING_STEP) {
      hi = mid;
      found = g;
    } else {
      lo = mid + 1;
    }
  }
  return hi;
}

}  // namespace cascade
