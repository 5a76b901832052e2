// The price-elastic market: clearing price of a day and the contract revenue.
#pragma once

#include "cascade_data.h"

namespace cascade {

constexpr double DEMAND_SLOPE = 0.004;
constexpr double PRICE_FLOOR = 0.188;
constexpr double PRICE_CAP = 0.4;
constexpr double CONTRACT_ENERGY = 0.1;
constexpr double CONTRACT_PRICE = 0.377;
constexpr double CONTRACT_VALUE = 0.037700000000000004;  // 0.1 * 0.377 as a double
constexpr double FIRM_OUTPUT = 617.5;                    // MW
constexpr double SUPPLY_OFFSET_BASE = 3.42;
constexpr double SX_WEIGHT = 0.167;
constexpr double SUPPLY_QUADRATIC = 0.17879119999999996;
constexpr double SUPPLY_LINEAR = 0.051721739999999995;
constexpr double CLEARING_STEP = 0.01;
constexpr int CLEARING_MAX_STEPS = 600;

// Clamped price and revenue of every day of the scenario being run.
struct MarketSeries {
  DailySeries price{};
  DailySeries revenue{};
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

// Quantity at which the supply price is zero: ((3.42 + energy) + sx * 0.167) + gzb.
inline double supply_offset(double energy, double sx, double gzb) {
  return ((SUPPLY_OFFSET_BASE + energy) + sx * SX_WEIGHT) + gzb;
}

// Supply price at x beyond the supply offset.
inline double supply_price(double x) {
  return ((x * SUPPLY_QUADRATIC) * x + 0.0) + x * SUPPLY_LINEAR;
}

// Scans the supply quantity upward from the supply offset in steps of 0.01
// until the demand at the supply price meets it; the floor price when demand
// lies below the offset.
double market_clearing_price(double energy, double sx, double gzb, double d, double e);
// The same scan from a supply offset already formed.
double market_clearing_price_from_offset(double f, double d, double e);

// Contract revenue of a day: contracted energy at the contract price, any
// surplus or shortfall at the market price p.
inline double contract_revenue(double energy, double p) {
  if (energy > CONTRACT_ENERGY) return (energy - 0.1) * p + CONTRACT_VALUE;
  return 0.377 * energy - (0.1 - energy) * p;
}

inline double clamp_price(double p) {
  if (p > PRICE_CAP) p = PRICE_CAP;
  if (p < PRICE_FLOOR) p = PRICE_FLOOR;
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
  if ((n1 + n2) + n3 >= FIRM_OUTPUT) totals.firm_days += 1;
  const double energy = daily_energy(n1, n2, n3);
  const double p = clamp_price(
      market_clearing_price(energy, data.sx[s], data.gzb[s], DEMAND_SLOPE, demand_level));
  market.price[s] = p;
  recorder.price_settled(s, p);
  market.revenue[s] = contract_revenue(energy, p);
  totals.revenue_total += market.revenue[s];
  recorder.energy_settled(energy);
}

}  // namespace cascade
