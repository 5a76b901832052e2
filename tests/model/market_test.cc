/*
 * Pins the settlement of a market day to worked numbers: energy from three outputs in MW, a
 * clearing price found by a stepwise scan, its clamp to floor and cap, and the revenue from
 * contract and market. Where results are compared exactly, the expected expressions repeat the
 * order of the operations, because floating-point sums depend on it.
 */
#include "market.h"

#include <gtest/gtest.h>

namespace cascade {
namespace {

struct Recorded {
  int days = 0;
  double last_price = 0, energy = 0;
  void price_settled(int, double p) { ++days, last_price = p; }
  void energy_settled(double e) { energy += e; }
};

// The built-in market's numbers.
const MarketDescription& market() {
  return built_in_description().market;
}

// The series hold days + 1 entries, so one day needs two; the second is the unused extra day.
CascadeData market_day(double sx, double gzb) {
  CascadeData d;
  d.days = 1;
  d.sx = {sx, 0.0};
  d.gzb = {gzb, 0.0};
  return d;
}

MarketSeries one_day() {
  MarketSeries m;
  m.size_for(1);
  return m;
}

// 620 MW give 620 * 24 * 1e-5 = 0.1488 of energy. The first 0.1 earns 0.377 * 0.1 = 0.0377 and the
// other 0.0488 the price of 0.2027, together 0.0476.
TEST(Market, WorkedExample) {
  const CascadeData d = market_day(1.0, 0.5);
  MarketSeries m = one_day();
  MarketTotals t;
  Recorded rec;
  settle_market_day(d, 0, 400, 200, 20, 5.175, m, t, rec);
  EXPECT_EQ(t.firm_days, 1);
  EXPECT_NEAR(m.price[0], 0.2027377, 1e-7);
  EXPECT_NEAR(m.revenue[0], 0.0475936, 1e-7);
  EXPECT_EQ(t.revenue_total, m.revenue[0]);
  EXPECT_EQ(rec.days, 1);
  EXPECT_EQ(rec.last_price, m.price[0]);
  EXPECT_EQ(rec.energy, ((400.0 + 200.0) + 20.0) * 24 * 1e-5);
}

TEST(Market, ClearingScanAcceptsItsNinetyFourthStep) {
  const double energy = 0.1488;
  double g = ((3.42 + energy) + 1.0 * 0.167) + 0.5;
  // Added up step by step, as 93 rounded additions need not equal one addition of 0.93. Step 1 is
  // the offset itself.
  for (int step = 1; step < 94; ++step) g = g + 0.01;
  const double x = g - (((3.42 + energy) + 1.0 * 0.167) + 0.5);
  const double expected = ((x * 0.17879119999999996) * x + 0.0) + x * 0.051721739999999995;
  EXPECT_EQ(market_clearing_price(market(), energy, 1.0, 0.5, market().demand_slope, 5.175),
            expected);
}

struct BranchCase {
  const char* what;
  double e_above_offset;
  double raw;  // expected unclamped price (< 0: only check clamped)
  double clamped;
};

TEST(Market, ThreeBranchesAndTheClamp) {
  const double energy = 0.3, sx = 2.0, gzb = 1.0;
  const double f = ((3.42 + energy) + sx * 0.167) + gzb;
  const MarketDescription& m = market();
  const BranchCase cases[] = {
      {"demand below the supply offset: floor, no scan", -0.5, m.price_floor, m.price_floor},
      {"demand at the offset: first step accepted at price 0", 0.0, 0.0, m.price_floor},
      {"demand far above: no step accepted, last price of the scan", 7.0, -1, m.price_cap},
  };
  for (const BranchCase& c : cases) {
    const double p =
        market_clearing_price(m, energy, sx, gzb, m.demand_slope, f + c.e_above_offset);
    if (c.raw >= 0) {
      EXPECT_EQ(p, c.raw) << c.what;
    }
    EXPECT_EQ(clamp_price(m, p), c.clamped) << c.what;
  }
  const double last = market_clearing_price(m, energy, sx, gzb, m.demand_slope, f + 7.0);
  // The scan ends about 5.99 above the offset: 0.17879 * 5.99 * 5.99 + 0.05172 * 5.99 is roughly
  // 6.725.
  EXPECT_NEAR(last, 6.72, 0.01);
}

TEST(Market, ContractRevenueAndFirmThreshold) {
  const MarketDescription& market = cascade::market();
  EXPECT_EQ(contract_revenue(market, 0.1, 0.3), 0.377 * 0.1 - (0.1 - 0.1) * 0.3);
  EXPECT_NEAR(contract_revenue(market, 0.1, 0.39), 0.0377, 1e-15);
  // With no energy the whole 0.1 is bought at the market price, so the revenue is negative:
  // -0.025.
  EXPECT_EQ(contract_revenue(market, 0.0, 0.25), -0.1 * 0.25);
  EXPECT_EQ(contract_revenue(market, 0.2, 0.25), (0.2 - 0.1) * 0.25 + 0.037700000000000004);

  const CascadeData d = market_day(0.0, 0.0);
  MarketSeries m = one_day();
  MarketTotals t;
  NoDayRecording none;
  settle_market_day(d, 0, 300, 300, 17.5, 6.0, m, t, none);
  EXPECT_EQ(t.firm_days, 1) << "exactly 617.5 MW is firm";
  settle_market_day(d, 0, 300, 300, 17.4, 6.0, m, t, none);
  // 617.4 MW is not firm. The totals carry over from the first call, so the count stays at 1.
  EXPECT_EQ(t.firm_days, 1);
}

}  // namespace
}  // namespace cascade
