// The price-elastic market: clearing price of a day and the contract revenue.
#pragma once

#include "cascade_data.h"

namespace cascade {

// Clamped price and revenue of every day of the scenario being run.
struct MarketSeries {
  DailySeries price;
  DailySeries revenue;
  void size_for(int days) {
    price.resize(days);
    revenue.resize(days);
  }
};

// Sums of one scenario, zeroed before it runs.
struct MarketTotals {
  double revenue_total = 0.0;
  int firm_days = 0;
};

// Day's energy in 100 GWh from the three outputs in MW.
inline double daily_energy(double n1, double n2, double n3) {
  return ((n1 + n2) + n3) * 24 * 1e-5;
}

// Quantity at which the supply price is zero:
// ((supply_offset_base + energy) + sx * sx_weight) + gzb.
inline double supply_offset(const MarketDescription& m, double energy, double sx, double gzb) {
  return ((m.supply_offset_base + energy) + sx * m.sx_weight) + gzb;
}

// Supply price at x beyond the supply offset.
inline double supply_price(const MarketDescription& m, double x) {
  return ((x * m.supply_quadratic) * x + 0.0) + x * m.supply_linear;
}

// Scans the supply quantity upward from the supply offset in steps of
// clearing_step until the demand at the supply price meets it; the floor
// price when demand lies below the offset. d is the demand slope, e the
// demand level.
double market_clearing_price(const MarketDescription& m, double energy, double sx, double gzb,
                             double d, double e);
// The same scan from a supply offset already formed.
double market_clearing_price_from_offset(const MarketDescription& m, double f, double d, double e);

// Contract revenue of a day: contracted energy at the contract price, any
// surplus or shortfall at the market price p.
inline double contract_revenue(const MarketDescription& m, double energy, double p) {
  if (energy > m.contract_energy) return (energy - m.contract_energy) * p + m.contract_value;
  return m.contract_price * energy - (m.contract_energy - energy) * p;
}

inline double clamp_price(const MarketDescription& m, double p) {
  if (p > m.price_cap) p = m.price_cap;
  if (p < m.price_floor) p = m.price_floor;
  return p;
}

// The search records nothing per day; the simulator passes a recorder that
// keeps the price gap and the energy total. An empty recorder costs nothing.
struct NoDayRecording {
  void price_settled(int /*s*/, double /*price*/) {}
  void energy_settled(double /*energy*/) {}
};

// Settles day s with the three stations' outputs: firm-day count, energy,
// clearing price at demand level e, clamp, revenue.
template <class Recorder>
inline void settle_market_day(const CascadeData& data, int s, double n1, double n2, double n3,
                              double demand_level, MarketSeries& market, MarketTotals& totals,
                              Recorder& recorder) {
  const MarketDescription& m = data.description.market;
  if ((n1 + n2) + n3 >= m.firm_output) totals.firm_days += 1;
  const double energy = daily_energy(n1, n2, n3);
  const double p = clamp_price(
      m, market_clearing_price(m, energy, data.sx[s], data.gzb[s], m.demand_slope, demand_level));
  market.price[s] = p;
  recorder.price_settled(s, p);
  market.revenue[s] = contract_revenue(m, energy, p);
  totals.revenue_total += market.revenue[s];
  recorder.energy_settled(energy);
}

}  // namespace cascade
