/*
 * Finds a day's clearing price by stepping the quantity g up from the supply offset until demand
 * at the supply price agrees with g within one step.
 */
#include "market.h"

#include <cmath>

namespace cascade {

double market_clearing_price(const MarketDescription& m, double energy, double sx, double gzb,
                             double d, double e) {
  return market_clearing_price_from_offset(m, supply_offset(m, energy, sx, gzb), d, e);
}

double market_clearing_price_from_offset(const MarketDescription& m, double f, double d, double e) {
  // Written as a negation so that a NaN in either value also takes the floor price instead of
  // entering the scan.
  if (!(e >= f)) return m.price_floor;
  double g = f;
  double mcp = 0.0;
  for (int step = 0; step < m.clearing_max_steps; ++step) {
    const double x = g - f;
    mcp = supply_price(m, x);
    const double t = std::fabs((e * (1 / d) - mcp) * d - g);
    if (t <= m.clearing_step && e >= g) return mcp;
    g = g + m.clearing_step;
  }
  // Reached when the step limit runs out: the last price tried is returned.
  return mcp;
}

}  // namespace cascade
