// Rules evaluated side by side against the reference, bit for bit.
#include "grouped_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "fixture_data.h"
#include "release_search.h"
#include "release_solver.h"
#include "station_lookups.h"

namespace cascade {
namespace {

// Group sizes that every case runs: one lane, two and three (a partly filled
// round), and the size the search uses.
constexpr int GROUP_SIZES[] = {1, 2, 3, GROUP_SIZE};

std::vector<DecisionVector> rules(int random, unsigned seed) {
  std::vector<DecisionVector> out(3);
  out[0].fill(0.0);
  out[1].fill(1.0);
  out[2].fill(0.5);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < random; ++i) {
    DecisionVector g;
    for (double& x : g) x = u(rng);
    out.push_back(g);
  }
  return out;
}

void expect_grouped_equals_reference(const CascadeData& data,
                                     const std::vector<DecisionVector>& set, const char* what) {
  auto ws = std::make_unique<EvaluationWorkspace>();
  std::vector<ObjectiveVector> reference;
  for (const DecisionVector& g : set) reference.push_back(evaluate_rule(data, g, *ws));
  const PreparedDataSet prepared(data);
  for (int size : GROUP_SIZES) {
    RuleGroup group(size);
    std::vector<ObjectiveVector> out(set.size());
    evaluate_rules_grouped(prepared, set, out, group);
    for (size_t i = 0; i < set.size(); ++i) {
      ASSERT_EQ(out[i], reference[i]) << what << ", group of " << size << ", rule " << i;
    }
  }
}

TEST(RuleGroup, EqualsTheReferenceOnTheSampleDataSet) {
  auto data = std::make_unique<CascadeData>();
  if (auto error = load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, *data))
    FAIL() << error->message;
  expect_grouped_equals_reference(*data, rules(197, 41), "sample data set");
}

CurveTable steep_tailwater() {
  CurveTable t = testing::straight_table(11, 2000.5, 400.0, 20000.0, 420.0);
  t.x[0] = 0.0;
  t.y[0] = 130.0;
  t.x[1] = 2000.0;
  t.y[1] = 131.0;
  return t;
}

// Fixture variants that drive the model into its corner cases.
struct Variant {
  const char* name;
  void (*change)(CascadeData&);
};

const Variant VARIANTS[] = {
    {"fixture", [](CascadeData&) {}},
    // Above 2000 m3/s reservoir 2's tail water lies above its levels, and
    // below it the head is small: its high targets cannot be met, and those
    // searches run to the iteration cap while the others end early.
    {"searches of reservoir 2 at the cap",
     [](CascadeData& d) { d.tailwater_2 = steep_tailwater(); }},
    // Low maximum releases: the maximum, and for reservoir 2 the minimum that
    // wins over a maximum below it, decide most days; the level bounds hold
    // the reservoirs often.
    {"release limits",
     [](CascadeData& d) {
       d.release_limit_1 = testing::straight_table(10, 340.0, 20.0, 410.0, 900.0);
       d.release_limit_2 = testing::straight_table(16, 150.0, 30.0, 210.0, 700.0);
       d.release_limit_3 = testing::straight_table(6, 50.0, 10.0, 90.0, 400.0);
     }},
    // Market days of every kind: demand below the supply offset (floor
    // price), far above it (the scan never gets close: cap price), and
    // between; days with little output sell less than the contract.
    {"market branches",
     [](CascadeData& d) {
       for (int s = 0; s <= d.days; ++s) {
         d.gzb[s] = s % 3 == 0 ? 10.0 : s % 3 == 1 ? -6.0 : d.gzb[s];
       }
       for (int s = 0; s < d.days; s += 5) d.inflow_1[s] = 0.0;
     }},
};

TEST(RuleGroup, EqualsTheReferenceInTheModelsCorners) {
  for (const Variant& v : VARIANTS) {
    CascadeData data = testing::fixture_data();
    v.change(data);
    expect_grouped_equals_reference(data, rules(3, 43), v.name);
  }
}

TEST(RuleGroup, CornerDataSetsReachTheirCorners) {
  CascadeData data = testing::fixture_data();
  VARIANTS[1].change(data);
  // The release after 10000 iterations that never met the target: the upper start.
  EXPECT_NEAR(solve_release(testing::built_in_solver(2, 1), data, 2602.763, 1000.0, 1000.0), 5000.0,
              1e-6);
  EXPECT_LT(solve_release(testing::built_in_solver(2, 4), data, 2602.763, 1000.0, 1000.0), 2000.0);
  const MarketDescription& m = data.description.market;
  EXPECT_EQ(market_clearing_price(m, 0.15, 5.0, 10.0, m.demand_slope, 7.425000000000001),
            m.price_floor);
  EXPECT_GT(market_clearing_price(m, 0.15, 5.0, -6.0, m.demand_slope, 5.175), m.price_cap);
}

// Rules on two data sets, alternately; the feed asks the lanes to finish
// before every rule on the second one.
class TwoDataSetFeed final : public RuleFeed {
 public:
  TwoDataSetFeed(const PreparedDataSet& a, const PreparedDataSet& b,
                 const std::vector<DecisionVector>& rules)
      : a_(a), b_(b), rules_(rules), out_(rules.size()) {}

  Take next(Rule& rule, int busy) override {
    if (next_ == static_cast<int>(rules_.size())) return Take::none;
    const bool second = next_ % 2 == 1;
    if (second && busy > 0) {
      ++waits;
      return Take::wait;
    }
    rule.prepared = second ? &b_ : &a_;
    rule.genes = rules_[next_];
    rule.tag = next_++;
    return Take::rule;
  }
  void done(int tag, const ObjectiveVector& objectives) override { out_[tag] = objectives; }

  std::vector<ObjectiveVector>& out() { return out_; }
  int waits = 0;

 private:
  const PreparedDataSet& a_;
  const PreparedDataSet& b_;
  const std::vector<DecisionVector>& rules_;
  std::vector<ObjectiveVector> out_;
  int next_ = 0;
};

TEST(RuleGroup, TakesRulesOnSeveralDataSetsAndWaitsWhenAskedTo) {
  const CascadeData first = testing::fixture_data();
  CascadeData second = first;
  VARIANTS[3].change(second);
  const PreparedDataSet a(first), b(second);
  const std::vector<DecisionVector> set = rules(4, 47);
  auto ws = std::make_unique<EvaluationWorkspace>();
  for (int size : GROUP_SIZES) {
    RuleGroup group(size);
    TwoDataSetFeed feed(a, b, set);
    group.run(feed);
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(feed.out()[i], evaluate_rule(i % 2 == 1 ? second : first, set[i], *ws))
          << "group of " << size << ", rule " << i;
    }
    if (size > 1) {
      EXPECT_GT(feed.waits, 0);
    }
  }
}

// Searches stepped side by side, each as solve_release runs it alone.
TEST(ReleaseSearchStep, SideBySideGivesEachSearchsOwnResult) {
  CascadeData data = testing::fixture_data();
  VARIANTS[1].change(data);  // reservoir 2 never reaches 1100 MW
  const FastLookups look(data);
  struct Case {
    const char* name;
    SolverVariant variant;
    double storage, inflow, start;
  };
  // A start release that meets the target at once: the result of a search.
  const double met = solve_release(testing::built_in_solver(1, 2), data, 3815.2, 1500.0, 1500.0);
  const Case cases[] = {
      {"meets the target at once", testing::built_in_solver(1, 2), 3815.2, 1500.0, met},
      {"needs the iteration cap", testing::built_in_solver(2, 1), 2602.763, 1000.0, 1000.0},
      {"ordinary search", testing::built_in_solver(1, 4), 3000.0, 900.0, 900.0},
      {"start above the upper start", testing::built_in_solver(1, 5), 3500.0, 8000.0, 8000.0},
      {"negative start", testing::built_in_solver(1, 1), 6000.0, -300.0, -300.0},
  };
  const int n = std::size(cases);
  std::vector<ReleaseSearchStep<TableSearch>> steps(n);
  for (int c = 0; c < n; ++c) {
    const SolverVariant& v = cases[c].variant;
    // Any interval a station's last search left behind gives the same search.
    const SearchHints stale{c % 5 + 1, (2 * c) % 5 + 1};
    steps[c].start(v, look.level_search(v.station), look.tailwater_search(v.station),
                   cases[c].storage, cases[c].inflow, cases[c].start, stale);
  }
  std::vector<int> rounds(n, 0);
  std::vector<bool> ended(n, false);
  for (int left = n; left > 0;) {
    for (int c = 0; c < n; ++c) {
      if (ended[c]) continue;
      ++rounds[c];
      if (steps[c].advance()) {
        ended[c] = true;
        --left;
      }
    }
  }
  for (int c = 0; c < n; ++c) {
    const Case& k = cases[c];
    EXPECT_EQ(steps[c].q, solve_release(k.variant, data, k.storage, k.inflow, k.start)) << k.name;
  }
  EXPECT_EQ(rounds[0], 1);
  // Iterations that the curves' extremes settle run when the search starts.
  EXPECT_EQ(steps[1].iterations, data.description.solver_max_iterations);
  EXPECT_GE(rounds[1], 1);
}

// A station curve whose rough look-ups err as far as TableSearch's may (eight
// units in the last place of the largest value), all in the direction `push`.
struct PushedCurve {
  const TableSearch* table;
  double push;  // +1 or -1
  double lookup(double v, int& hint) const { return table->lookup(v, hint); }
  double lookup_rough(double v, int& hint, bool) const {
    return table->lookup(v, hint) +
           push * 8 * std::numeric_limits<double>::epsilon() * table->largest_value();
  }
  double largest_value() const { return table->largest_value(); }
  bool bounded() const { return table->bounded(); }
  double lowest_value() const { return table->lowest_value(); }
  double highest_value() const { return table->highest_value(); }
};

// Runs one search step by step from a start release.
template <class Curve>
double stepped_search(const Curve& level, const Curve& tailwater, const SolverVariant& v,
                      double storage, double inflow, double start) {
  ReleaseSearchStep<Curve> step;
  step.start(v, level, tailwater, storage, inflow, start, SearchHints{});
  while (!step.advance()) {
  }
  return step.q;
}

// The output the reference search computes for release q, with the end and
// tail-water levels moved by `z1_shift` and `zt_shift`.
double reference_output(const CascadeData& data, const SolverVariant& v, double storage,
                        double inflow, double q, double z1_shift = 0.0, double zt_shift = 0.0) {
  const CurveTable& levels = storage_level_table(data, v.station);
  const double z0 = lookup_x_to_y(levels, storage);
  const double z1 = lookup_x_to_y(levels, (inflow - q) * 0.0864 + storage) + z1_shift;
  const double zt = lookup_x_to_y(tailwater_table(data, v.station), q) + zt_shift;
  return ((8.5 * q) * (((z0 + z1) / 2 - zt) - 0.6)) * 0.001;
}

// The stepped search decides on outputs from rough look-ups and asks for the
// exact output only near a threshold. Random searches on the real curves; and
// starts whose output lies within a few units in the last place of
// target + tolerance or target - tolerance, on curves whose rough look-ups err
// as far as allowed in either direction: some of those rough outputs meet the
// tolerance where the exact one does not, or the other way round.
TEST(ReleaseSearchStep, EqualsTheReferenceAtAndAwayFromTheThresholds) {
  const CascadeData data = testing::fixture_data();
  const FastLookups look(data);
  const std::vector<SolverVariant> variants = testing::built_in_solvers();
  std::mt19937 rng(53);
  std::uniform_real_distribution<double> storage(500.0, 8000.0), flow(-200.0, 20000.0);
  int crossings = 0;
  for (const SolverVariant& v : variants) {
    const TableSearch& level = look.level_search(v.station);
    const TableSearch& tailwater = look.tailwater_search(v.station);
    for (int i = 0; i < 200; ++i) {
      const double s0 = storage(rng), inflow = flow(rng);
      const double start = i % 3 == 0 ? flow(rng) : inflow;
      ASSERT_EQ(stepped_search(level, tailwater, v, s0, inflow, start),
                solve_release(v, data, s0, inflow, start))
          << v.target << " MW, storage " << s0 << ", inflow " << inflow << ", start " << start;
    }
    for (double odd : {std::nan(""), 1e300, -1e300}) {
      EXPECT_EQ(stepped_search(level, tailwater, v, 3000.0, 900.0, odd),
                solve_release(v, data, 3000.0, 900.0, odd));
    }
    auto meets = [&](double output) { return std::fabs(output - v.target) <= v.tolerance; };
    const double inflow = 900.0, s0 = 3000.0;
    for (double push : {1.0, -1.0}) {
      const PushedCurve pushed_level{&level, push}, pushed_tailwater{&tailwater, -push};
      const double eps = std::numeric_limits<double>::epsilon();
      const double z1_shift = push * 8 * eps * level.largest_value();
      const double zt_shift = -push * 8 * eps * tailwater.largest_value();
      for (double threshold : {v.target + v.tolerance, v.target - v.tolerance}) {
        // The release whose output meets the threshold, by bisection to the last bit.
        double low = 0.0, high = 20000.0;
        if (!(reference_output(data, v, s0, inflow, low) < threshold &&
              reference_output(data, v, s0, inflow, high) > threshold)) {
          continue;
        }
        for (int k = 0; k < 200; ++k) {
          const double mid = low + (high - low) / 2;
          (reference_output(data, v, s0, inflow, mid) < threshold ? low : high) = mid;
        }
        double start = low;
        for (int k = 0; k < 100; ++k) start = std::nextafter(start, 0.0);
        for (int k = 0; k < 200; ++k, start = std::nextafter(start, 1e9)) {
          const double exact = reference_output(data, v, s0, inflow, start);
          const double rough = reference_output(data, v, s0, inflow, start, z1_shift, zt_shift);
          if (meets(rough) != meets(exact)) ++crossings;
          ASSERT_EQ(stepped_search(pushed_level, pushed_tailwater, v, s0, inflow, start),
                    solve_release(v, data, s0, inflow, start))
              << v.target << " MW, start " << start << " near " << threshold << ", push " << push;
        }
      }
    }
  }
  EXPECT_GT(crossings, 0) << "no start put the exact output to the test";
}

// Iterations settled by the curves' extreme values, before any look-up, take
// the reference's course. Where the end level lies on the level curve's
// lowest value and the tail water on its highest, the output equals that
// bound to the last bit: starts within a few units in the last place of the
// releases whose output meets target + tolerance or target - tolerance. Then
// random curves in key order, some of them falling, with random starts.
TEST(ReleaseSearchStep, IterationsSettledByTheCurvesExtremesFollowTheReference) {
  struct Curves {
    std::vector<double> storage, level, release, tail;
    double level_of(double v) const {
      return table_lookup(v, storage.data(), level.data(), static_cast<int>(storage.size()));
    }
    double tail_of(double q) const {
      return table_lookup(q, release.data(), tail.data(), static_cast<int>(release.size()));
    }
  };
  // What the search returns, stepped and by the reference; whether the
  // stepped one settled its first iteration without a look-up.
  auto both = [](const Curves& c, const SolverVariant& v, double s0, double inflow, double start,
                 bool& settled) {
    const TableSearch level(c.storage.data(), c.level.data(), static_cast<int>(c.storage.size()));
    const TableSearch tail(c.release.data(), c.tail.data(), static_cast<int>(c.release.size()));
    ReleaseSearchStep<TableSearch> step;
    step.start(v, level, tail, s0, inflow, start, SearchHints{});
    settled = step.iterations > 0;
    while (!step.advance()) {
    }
    const double reference = search_release(
        v, [&](double x) { return c.level_of(x); }, [&](double q) { return c.tail_of(q); }, s0,
        inflow, start);
    return std::pair{step.q, reference};
  };

  const Curves tight{{1000, 2000, 3000}, {100, 110, 120}, {0, 100, 200}, {20, 25, 30}};
  SolverVariant v = testing::built_in_solver(1, 2);  // the station's numbers
  v.target = 600.0;
  v.tolerance = 0.001;
  v.upper_start = 5000.0;
  const double s0 = 1000.5, inflow = 0.0;  // from 5.8 m3/s on the end level is the lowest
  auto output = [&](double q) {
    const double z1 = tight.level_of((inflow - q) * 0.0864 + s0);
    return ((8.5 * q) * (((tight.level_of(s0) + z1) / 2 - tight.tail_of(q)) - 0.6)) * 0.001;
  };
  int settled_starts = 0;
  bool settled = false;
  for (double threshold : {v.target + v.tolerance, v.target - v.tolerance}) {
    double low = 300.0, high = 3000.0;  // tail water at its highest from 200 m3/s on
    ASSERT_LT(output(low), threshold);
    ASSERT_GT(output(high), threshold);
    for (int k = 0; k < 200; ++k) {
      const double mid = low + (high - low) / 2;
      (output(mid) < threshold ? low : high) = mid;
    }
    double start = low;
    for (int k = 0; k < 100; ++k) start = std::nextafter(start, 0.0);
    for (int k = 0; k < 200; ++k, start = std::nextafter(start, 1e9)) {
      const auto [stepped, reference] = both(tight, v, s0, inflow, start, settled);
      ASSERT_EQ(stepped, reference) << "start " << start << " near " << threshold;
    }
    for (double far : {low / 2, high * 2}) {
      const auto [stepped, reference] = both(tight, v, s0, inflow, far, settled);
      ASSERT_EQ(stepped, reference) << "start " << far;
      settled_starts += settled ? 1 : 0;
    }
  }
  EXPECT_EQ(settled_starts, 4) << "starts far from the answer are settled without look-ups";
  for (double odd : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
    const auto [stepped, reference] = both(tight, v, s0, odd, 2000.0, settled);
    ASSERT_EQ(std::isnan(stepped), std::isnan(reference)) << "inflow " << odd;
    if (!std::isnan(reference)) {
      ASSERT_EQ(stepped, reference) << "inflow " << odd;
    }
  }

  std::mt19937 rng(61);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    Curves c;
    double s = 500.0 * u(rng), q = 0.0;
    for (int i = 0; i < 2 + trial % 9; ++i) {
      c.storage.push_back(s += 1000.0 * u(rng));
      c.level.push_back(100.0 + 50.0 * u(rng));  // rising and falling stretches
      c.release.push_back(q);
      c.tail.push_back(20.0 + 20.0 * u(rng));
      q += 3000.0 * u(rng);
    }
    SolverVariant random_variant = testing::built_in_solver(1, 2);  // the station's numbers
    random_variant.target = 1500.0 * u(rng);
    random_variant.tolerance = trial % 2 ? 0.01 : 0.001;
    random_variant.upper_start = 1000.0 + 4000.0 * u(rng);
    const double storage = 10000.0 * u(rng), flow = 5000.0 * u(rng) - 500.0;
    const double start = trial % 3 == 0 ? flow : 8000.0 * u(rng);
    const auto [stepped, reference] = both(c, random_variant, storage, flow, start, settled);
    ASSERT_EQ(stepped, reference) << "trial " << trial;
    settled_starts += settled ? 1 : 0;
  }
  EXPECT_GT(settled_starts, 50);
}

}  // namespace
}  // namespace cascade
