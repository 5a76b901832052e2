// The fast evaluation and its parts against the reference, bit for bit.
#include "fast_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "clearing_scan.h"
#include "fixture_data.h"
#include "market.h"
#include "release_solver.h"
#include "station_lookups.h"
#include "table_search.h"

namespace cascade {
namespace {

// Runs random tables of 1 to 46 entries through TableSearch and table_lookup. The plain and the
// hinted look-up must agree with the scan exactly; the rough one may differ by a bounded rounding
// error.
TEST(TableSearch, FindsTheSameIntervalAsTheLinearScan) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1.0, 11.0);
  std::uniform_int_distribution<int> size(1, 46);
  const double inf = std::numeric_limits<double>::infinity();
  for (int trial = 0; trial < 400; ++trial) {
    const int n = size(rng);
    std::vector<double> key(n), value(n);
    // Repeated keys are common; some tables span a tiny or a huge range,
    // which changes how finely the look-up cuts the key range.
    const double scale = trial % 3 == 0 ? 1e-9 : trial % 3 == 1 ? 1.0 : 1e12;
    // Rounding to quarters leaves 49 possible keys from -1 to 11 before scaling, which is why they
    // repeat: 3.3 becomes 13 / 4 = 3.25.
    for (double& k : key) k = std::round(u(rng) * 4) / 4 * scale;
    for (double& v : value) v = u(rng);
    if (trial % 5 != 0) std::sort(key.begin(), key.end());  // some tables out of order
    const TableSearch search(key.data(), value.data(), n);
    // The hint is carried from probe to probe, so a look-up often starts from the interval of a
    // distant value. That may cost time but must not change the result.
    int hint = 1;
    for (int probe = 0; probe < 50; ++probe) {
      const double k = key[probe % n];
      // The interval changes at a key, so probes sit on a key and one representable number to
      // either side of it. The infinities lie beyond both ends of the table.
      const double v = probe % 7 == 0   ? k
                       : probe % 7 == 1 ? std::nextafter(k, inf)
                       : probe % 7 == 2 ? std::nextafter(k, -inf)
                       : probe == 3     ? inf
                       : probe == 10    ? -inf
                                        : u(rng) * scale;
      const double expected = table_lookup(v, key.data(), value.data(), n);
      EXPECT_EQ(search(v), expected) << "n " << n << " v " << v;
      EXPECT_EQ(search.lookup(v, hint), expected) << "with hint, n " << n << " v " << v;
      // The rough look-up gives a value within a few
      // units in the last place of the largest value.
      int rough_hint = probe % 2 == 0 ? 1 : hint;
      // The rough look-up works on its own copy of the hint, so it cannot disturb the exact
      // look-ups that follow.
      const double rough = search.lookup_rough(v, rough_hint, probe % 3 == 0);
      EXPECT_LE(std::fabs(rough - expected),
                8 * std::numeric_limits<double>::epsilon() * search.largest_value())
          << "rough, n " << n << " v " << v;
    }
  }
  const double key[3] = {1, 2, 3}, value[3] = {4, 5, 6};
  // Comparisons with a NaN are false, so it belongs to no interval; the look-up must still pass it
  // on instead of returning a table value.
  EXPECT_TRUE(std::isnan(TableSearch(key, value, 3)(std::nan(""))));
}

// Compares ClearingScan with the scan that tries every step, for fixed and random offsets.
// Quantities, single prices, clamped prices and batches of clamped prices are each held to exact
// equality.
TEST(ClearingScan, GivesThePriceOfTheFullScan) {
  std::set<std::string> outcomes;
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> offset(0.2, 9.0), above(-0.5, 7.0);
  // Offsets just below the binade edges 2, 4 and 8 make the scan change its step.
  std::vector<double> offsets = {1.0, 2.0, 3.995, 4.0, 7.999999999, 8.0, 0.5, 3.42};
  for (int i = 0; i < 3000; ++i) offsets.push_back(offset(rng));
  const MarketDescription& m = built_in_description().market;
  const ScanConstants constants(m);
  for (double f : offsets) {
    const ClearingScan scan(constants, f);
    double g = f, last_price = 0.0;
    // The reference adds 0.01 again and again, so its rounding errors pile up. quantity(n) has to
    // reproduce that running sum, which f + n * 0.01 need not equal in the last bits. After the
    // loop last_price belongs to step 599, about 5.99 above the offset.
    for (int n = 0; n < 600; ++n, g = g + 0.01) {
      if (f >= 1.0) {
        ASSERT_EQ(scan.quantity(n), g) << "f " << f << " step " << n;
      }
      last_price = supply_price(m, g - f);
    }
    std::array<double, 9> demand, clamped;
    for (int j = 0; j < 8; ++j) {
      // Demand runs from 0.5 below the offset to 7 above it, so that it falls on both sides of the
      // stretch the steps cover.
      const double e = f + above(rng);
      const double full = market_clearing_price_from_offset(m, f, m.demand_slope, e);
      ASSERT_EQ(scan.price(e), full) << "f " << f << " e " << e;
      ASSERT_EQ(scan.clamped_price(e), clamp_price(m, full)) << "f " << f << " e " << e;
      // The order of these cases matters: a price equal to the floor counts as demand below the
      // offset, and the last step is recognised only for prices already known to exceed the cap.
      outcomes.insert(full == m.price_floor  ? "demand below the offset"
                      : full < m.price_floor ? "below the floor"
                      : full <= m.price_cap  ? "between floor and cap"
                      : full == last_price   ? "ran to the last step"
                                             : "above the cap");
      demand[j] = e;
    }
    // Several demand levels at once, rising (one repeated) or in any order.
    demand[8] = demand[3];
    for (bool sorted : {false, true}) {
      if (sorted) std::sort(demand.begin(), demand.end());
      scan.clamped_prices(demand.data(), clamped.data(), 9);
      for (int j = 0; j < 9; ++j) {
        ASSERT_EQ(clamped[j], scan.clamped_price(demand[j])) << "f " << f << " e " << demand[j];
      }
    }
  }
  // The clamped price stops early above the cap; every way the scan can end
  // must have been met.
  EXPECT_EQ(outcomes, (std::set<std::string>{"demand below the offset", "below the floor",
                                             "between floor and cap", "above the cap",
                                             "ran to the last step"}));
}

// All genes 0, all 1, all 0.5, then `random` random rules.
TEST(FastLookups, SolverTriesTheSameReleasesAsTheReference) {
  const CascadeData data = testing::fixture_data();
  const FastLookups fast(data);
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> storage(500.0, 8000.0), flow(-200.0, 20000.0);
  std::vector<SolverVariant> variants;
  for (int r = 1; r <= 2; ++r) {
    for (const SolverVariant& v : data.description.reservoir[r].zone_solver) variants.push_back(v);
  }
  for (const SolverVariant& v : variants) {
    for (int i = 0; i < 300; ++i) {
      const double s0 = storage(rng), inflow = flow(rng);
      // Every third search starts from a release unrelated to the inflow; the others start at the
      // inflow itself.
      const double start = i % 3 == 0 ? flow(rng) : inflow;
      ASSERT_EQ(fast.solve(v, s0, inflow, start), solve_release(v, data, s0, inflow, start))
          << v.target << " MW, storage " << s0 << ", inflow " << inflow << ", start " << start;
    }
  }
  // An output that is not a number moves neither end of the bracket.
  CascadeData broken = data;
  // The value is damaged before FastLookups is built, so whatever that prepares from the tables
  // sees the NaN as well.
  broken.tailwater_2.y[3] = std::nan("");
  const FastLookups fast_broken(broken);
  const SolverVariant& zone_2 = data.description.reservoir[2].zone_solver[1];  // 800 MW
  // Each inflow is also the start release, so the searches begin at different places on the
  // damaged curve. A NaN never equals a NaN, so this also demands that both return a number.
  for (double inflow : {0.0, 5000.0, 7000.0, 12000.0}) {
    EXPECT_EQ(fast_broken.solve(zone_2, 2500, inflow, inflow),
              solve_release(zone_2, broken, 2500, inflow, inflow));
  }
}

// The seed is fixed, so a call gives the same rules each time and a larger count only appends to
// them: test_rules(4) is the first 7 of the 203 rules in test_rules(200).
std::vector<DecisionVector> test_rules(int random) {
  std::vector<DecisionVector> rules(3);
  rules[0].fill(0.0);
  rules[1].fill(1.0);
  rules[2].fill(0.5);
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < random; ++i) {
    DecisionVector g;
    for (double& x : g) x = u(rng);
    rules.push_back(g);
  }
  return rules;
}

void expect_fast_equals_reference(const CascadeData& data, int random_rules) {
  const PreparedDataSet prepared(data);
  auto ws = std::make_unique<EvaluationWorkspace>();
  for (const DecisionVector& g : test_rules(random_rules)) {
    // Both evaluations take turns on one workspace, so neither may rely on what the other left
    // there.
    const ObjectiveVector reference = evaluate_rule(data, g, *ws);
    const ObjectiveVector fast = evaluate_rule_fast(prepared, g, *ws);
    ASSERT_EQ(fast, reference) << "gene 1 = " << g[1];
  }
}

TEST(EvaluateRuleFast, EqualsTheReferenceOnTheFixture) {
  expect_fast_equals_reference(testing::fixture_data(), 20);
}

TEST(EvaluateRuleFast, EqualsTheReferenceOnTheSampleDataSet) {
  auto data = std::make_unique<CascadeData>();
  // A returned error means that loading failed; FAIL leaves the test before the data set is used.
  if (auto error = load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, *data)) {
    FAIL() << error->message;
  }
  expect_fast_equals_reference(*data, 200);
  DecisionVector sample;
  std::ifstream in(std::string(CASCADE_SAMPLE_DIR) + "/xinput.txt");
  // The file must hold a number for each gene; a short or unreadable file stops the test here.
  for (double& x : sample) ASSERT_TRUE(in >> x);
  auto ws = std::make_unique<EvaluationWorkspace>();
  EXPECT_EQ(evaluate_rule_fast(PreparedDataSet(*data), sample, *ws),
            evaluate_rule(*data, sample, *ws));
}

// Each scenario's results as the reference computes them, scenario after scenario.
std::vector<ScenarioResult> reference_scenarios(const CascadeData& data,
                                                const DecisionVector& genes,
                                                EvaluationWorkspace& ws) {
  const CascadeDescription& d = data.description;
  ws.params = decode_rule(genes, d);
  build_rule_curves(ws.params, d, ws.curves);
  const YearLengthTable year_length = build_year_length(d.period);
  set_initial_state(data, ws.series);
  ws.market.size_for(data.days);
  // The workspace comes from an earlier evaluation, so its sums are cleared before the first
  // scenario. Clearing them again after each result keeps scenario 2 from including the totals of
  // scenario 1.
  reset_scenario_sums(ws.totals, ws.market_totals);
  OperationContext ctx{data, ws.curves, ws.series, ws.totals};
  NoDayRecording no_recording;
  // Results are numbered from 1 and slot 0 stays unused, so six scenarios need seven entries; the
  // description's own list starts at 0, hence k - 1 below.
  std::vector<ScenarioResult> results(d.scenario_count() + 1);
  for (int k = 1; k <= d.scenario_count(); ++k) {
    simulate_days(ctx, year_length, d.scenarios[k - 1].demand_level, ws.market, ws.market_totals,
                  no_recording);
    results[k] = scenario_result(ws.totals, ws.market_totals, data);
    reset_scenario_sums(ws.totals, ws.market_totals);
  }
  return results;
}

TEST(EvaluateRuleFastDetail, KeepsEachScenarioOfTheReference) {
  const CascadeData data = testing::fixture_data();
  const PreparedDataSet prepared(data);
  auto ws = std::make_unique<EvaluationWorkspace>();
  for (const DecisionVector& g : test_rules(4)) {
    // The reference results are held in their own vector, because the evaluations that follow
    // write to the same workspace.
    const auto reference = reference_scenarios(data, g, *ws);
    const RuleDetail detail = evaluate_rule_fast_detail(prepared, g, *ws);
    EXPECT_EQ(detail.objectives, evaluate_rule(data, g, *ws));
    // Sizes must match, unused slot 0 included, before the loop indexes both vectors up to the
    // scenario count.
    ASSERT_EQ(detail.scenario.size(), reference.size());
    for (int k = 1; k <= data.description.scenario_count(); ++k) {
      EXPECT_EQ(detail.scenario[k].mean_annual_revenue, reference[k].mean_annual_revenue) << k;
      EXPECT_EQ(detail.scenario[k].guarantee_rate, reference[k].guarantee_rate) << k;
      EXPECT_EQ(detail.scenario[k].spill_rate, reference[k].spill_rate) << k;
    }
  }
}

}  // namespace
}  // namespace cascade
