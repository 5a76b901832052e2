#include "market.h"

#include <cmath>

namespace cascade {

double market_clearing_price(double energy, double sx, double gzb, double d, double e) {
  return market_clearing_price_from_offset(supply_offset(energy, sx, gzb), d, e);
}

double market_clearing_price_from_offset(double f, double d, double e) {
  if (!(e >= f)) return PRICE_FLOOR;
  double g = f;
  double mcp = 0.0;
  for (int step = 0; step < CLEARING_MAX_STEPS; ++step) {
    const double x = g - f;
    mcp = supply_price(x);
    const double t = std::fabs((e * (1 / d) - mcp) * d - g);
    if (t <= CLEARING_STEP && e >= g) return mcp;
    g = g + CLEARING_STEP;
  }
  return mcp;
}

}  // namespace cascade
