// Checks the bundled synthetic data set: the exact layout that the loader
// reads, physically plausible station curves and flows, and that its twelve
// years drive the model through every zone, level clamp, release and output
// limit and market branch. What happened on a day is reconstructed after the
// run from the daily arrays and the public model functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "cascade_description.h"
#include "curve_table.h"
#include "daily_step.h"
#include "evaluation.h"
#include "market.h"
#include "release_solver.h"
#include "rule_curves.h"

namespace cascade {
namespace {

const std::filesystem::path SAMPLE_DIR{SAMPLE_DATA_DIR};

// ---------------------------------------------------------------------------
// File layout

struct FileShape {
  const char* name;
  int rows;
  int columns;
};

// The sample set covers the built-in period (twelve years from 1 May 2008)
// and its six scenarios; the market series hold one day more than is used.
std::vector<FileShape> file_shapes() {
  const CascadeDescription& built_in = built_in_description();
  const int days = period_days(built_in.period);
  const int market_days = days + 1;
  const int scenarios = built_in.scenario_count();
  return {
      {"TGRZQ.txt", 10, 2},          {"TGRZQ_2.txt", 16, 2},
      {"TGRZQ_3.txt", 6, 2},         {"COR_PRICE.txt", days, scenarios},
      {"TGRXZ.txt", 14, 2},          {"TGRZV.txt", 17, 2},
      {"TGRZQDOWN.txt", 11, 2},      {"qintenday.txt", days, 1},
      {"TGRXZ_2.txt", 11, 2},        {"TGRZV_2.txt", 46, 2},
      {"TGRZQDOWN_2.txt", 11, 2},    {"TGRXZ_3.txt", 14, 2},
      {"TGRZV_3.txt", 33, 2},        {"TGRZQDOWN_3.txt", 11, 2},
      {"intervalflow.txt", days, 2}, {"SX.txt", market_days, 1},
      {"GZB.txt", market_days, 1},   {"xinput.txt", GENE_COUNT, 1},
  };
}

bool is_number(const std::string& token) {
  if (token.empty()) return false;
  char* end = nullptr;
  std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size();
}

// The first way in which a file deviates from `rows` rows of `columns`
// tab-separated numbers, or "" when it does not.
std::string shape_problem(const FileShape& shape) {
  std::ifstream in(SAMPLE_DIR / shape.name);
  if (!in) return "cannot be opened";
  std::string line;
  int row = 0;
  while (std::getline(in, line)) {
    ++row;
    std::istringstream fields(line);
    std::string token;
    int columns = 0;
    while (std::getline(fields, token, '\t')) {
      ++columns;
      if (!is_number(token)) return "row " + std::to_string(row) + ": '" + token + "'";
    }
    if (columns != shape.columns) {
      return "row " + std::to_string(row) + " has " + std::to_string(columns) + " columns";
    }
  }
  if (row != shape.rows) return std::to_string(row) + " rows";
  return "";
}

TEST(SampleDataLayout, EveryFileHoldsItsRowCountOfTabSeparatedNumbers) {
  const std::vector<FileShape> shapes = file_shapes();
  for (const FileShape& shape : shapes) {
    EXPECT_EQ(shape_problem(shape), "") << shape.name;
  }
  // Every file that the simulator loads is among the checked ones.
  for (const std::string& name : data_file_names(DataSetKind::simulator)) {
    const bool checked = std::any_of(shapes.begin(), shapes.end(),
                                     [&](const FileShape& s) { return name == s.name; });
    EXPECT_TRUE(checked) << name;
  }
}

TEST(SampleDataLayout, LoadsForTheSearchAndForTheSimulator) {
  auto data = std::make_unique<CascadeData>();
  EXPECT_EQ(load_data_set(SAMPLE_DIR, DataSetKind::search, *data), std::nullopt);
  EXPECT_EQ(load_data_set(SAMPLE_DIR, DataSetKind::simulator, *data), std::nullopt);
}

// ---------------------------------------------------------------------------
// Station constants and level bounds of the daily operation

struct Station {
  double coefficient;
  double head_loss;
  double substitute;  // release of a clamp that would be negative
  double head_low;    // range of normal heads, m
  double head_high;
};
constexpr Station STATION[4] = {
    {0, 0, 0, 0, 0}, {8.5, 0.6, 35, 150, 205}, {8.5, 0.6, 46, 85, 120}, {8.4, 0.3, 46, 20, 35}};

// Solver of zone 1..5 of reservoir 1 or 2, as the data set describes it.
const SolverVariant& zone_solver(const CascadeData& d, int reservoir, int zone) {
  return d.description.reservoir[reservoir].zone_solver[zone - 1];
}

// ---------------------------------------------------------------------------
// The data set, loaded once

class SampleData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new CascadeData();
    const auto problem = load_data_set(SAMPLE_DIR, DataSetKind::simulator, *data_);
    ASSERT_EQ(problem, std::nullopt);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static const CascadeData& data() { return *data_; }

 private:
  static CascadeData* data_;
};
CascadeData* SampleData::data_ = nullptr;

bool strictly_rising(const double* v, int n) {
  for (int i = 1; i < n; ++i) {
    if (!(v[i] > v[i - 1])) return false;
  }
  return true;
}

bool not_falling(const double* v, int n) {
  for (int i = 1; i < n; ++i) {
    if (v[i] < v[i - 1]) return false;
  }
  return true;
}

TEST_F(SampleData, StationCurvesRiseHoldTheInitialStateAndCoverTheLevelBounds) {
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE("reservoir " + std::to_string(i));
    const CurveTable& volume = storage_level_table(data(), i);
    EXPECT_TRUE(strictly_rising(volume.x.data(), volume.n));
    EXPECT_TRUE(strictly_rising(volume.y.data(), volume.n));
    // The initial storage reads back as the initial level.
    const ReservoirDescription& reservoir = data().description.reservoir[i];
    EXPECT_EQ(level_from_storage(data(), i, reservoir.initial_storage), reservoir.initial_level);

    const CascadeDescription& description = data().description;
    const LevelBounds summer = level_bounds(description, i, SeasonWindow::may_sep);
    const LevelBounds autumn = level_bounds(description, i, SeasonWindow::oct_dec);
    const LevelBounds winter = level_bounds(description, i, SeasonWindow::jan_apr);
    EXPECT_LT(volume.y[0], std::min({summer.lower, autumn.lower, winter.lower}));
    EXPECT_GT(volume.y[volume.n - 1], std::max({summer.upper, autumn.upper, winter.upper}));
    // A level held at a bound reads back as exactly that bound the next
    // morning, so the zone of a full reservoir does not hang on rounding.
    for (double bound :
         {summer.upper, summer.lower, autumn.upper, autumn.lower, winter.upper, winter.lower}) {
      EXPECT_EQ(level_from_storage(data(), i, storage_from_level(data(), i, bound)), bound)
          << "bound " << bound;
    }

    for (const CurveTable* t : {&release_limit_table(data(), i), &tailwater_table(data(), i),
                                &output_limit_table(data(), i)}) {
      EXPECT_TRUE(strictly_rising(t->x.data(), t->n));
      EXPECT_TRUE(not_falling(t->y.data(), t->n));
      EXPECT_GT(t->y[0], 0.0);
    }
  }
}

double mean(const double* v, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += v[i];
  return sum / n;
}

TEST_F(SampleData, FlowsHaveWetAndDrySeasonsDroughtYearsAndFloods) {
  const CascadeData& d = data();
  double wet = 0, dry = 0;
  int wet_days = 0, dry_days = 0;
  std::vector<double> year_sum;  // per hydrological year, May to April
  std::vector<int> year_days;
  SeasonWindow previous = SeasonWindow::jan_apr;
  const YearLengthTable year_length = build_year_length(d.description.period);
  for_each_day(year_length, [&](int s, SeasonWindow window, int curve_day) {
    if (window == SeasonWindow::may_sep && previous == SeasonWindow::jan_apr) {
      year_sum.push_back(0);
      year_days.push_back(0);
    }
    previous = window;
    year_sum.back() += d.inflow_1[s];
    year_days.back() += 1;
    if (curve_day >= 153 && curve_day <= 274 && window == SeasonWindow::may_sep) {
      wet += d.inflow_1[s];
      ++wet_days;
    }
    if (window == SeasonWindow::jan_apr) {
      dry += d.inflow_1[s];
      ++dry_days;
    }
  });
  ASSERT_EQ(year_sum.size(), 12u);
  std::vector<double> year_mean;
  for (size_t k = 0; k < year_sum.size(); ++k) year_mean.push_back(year_sum[k] / year_days[k]);
  const auto [driest, wettest] = std::minmax_element(year_mean.begin(), year_mean.end());
  EXPECT_GT(*wettest / *driest, 1.8);
  EXPECT_GT(wet / wet_days, 4 * (dry / dry_days));

  const double mean_inflow = mean(d.inflow_1.data(), d.days);
  EXPECT_GT(*std::max_element(d.inflow_1.begin(), d.inflow_1.end()), 8 * mean_inflow);
  for (const DailySeries* q : {&d.inflow_1, &d.local_inflow_2, &d.local_inflow_3}) {
    EXPECT_GT(*std::min_element(q->begin(), q->end()), 0.0);
  }
  // Local inflows are small beside the main inflow.
  EXPECT_LT(mean(d.local_inflow_2.data(), d.days), 0.1 * mean_inflow);
  EXPECT_LT(mean(d.local_inflow_3.data(), d.days), 0.05 * mean_inflow);
}

// ---------------------------------------------------------------------------
// Reconstruction of one rule's run

int zone_of(int reservoir, double z, const std::array<double, 5>& c, SeasonWindow window) {
  if (z > c[1]) return 1;
  if (c[1] >= z && z >= c[2]) return 2;
  if (c[2] >= z && z >= c[3]) return 3;
  if (c[3] > z && z >= c[4]) return 4;
  if (reservoir == 2 || window != SeasonWindow::oct_dec || z >= 350) return 5;
  return 0;  // reservoir 1, Oct-Dec, below its lowest curve and 350 m: no solver
}

std::array<double, 5> curves_on(const RuleCurves& rc, int reservoir, int curve_day) {
  const auto& set = reservoir == 1 ? rc.res1 : rc.res2;
  return {0.0, set[1][curve_day], set[2][curve_day], set[3][curve_day], set[4][curve_day]};
}

// The release that the zone's solver and the release limits ask for, before
// the level clamp; `cut` when the release limit set it.
struct Decision {
  double release;
  bool cut;
};

Decision decided_release(const CascadeData& d, const CascadeSeries& c, int i, int s, int zone) {
  const double inflow = c.inflow[i][s];
  double q = inflow;
  if (i < 3 && zone != 0)
    q = solve_release(zone_solver(d, i, zone), d, c.storage[i][s], inflow, inflow);
  const double qmax = lookup_x_to_y(release_limit_table(d, i), c.level[i][s]);
  bool cut = false;
  if (q >= qmax) {
    q = qmax;
    cut = true;
  } else if (i == 1 && q <= 35) {
    q = 35;
  }
  if (i == 2 && q <= 46) {
    q = 46;
    cut = cut && q == qmax;
  }
  return {q, cut};
}

struct Coverage {
  std::array<std::array<int, 6>, 3> zone{};  // [reservoir 1..2][zone 0..5]
  std::array<int, 4> upper_clamp{};          // end level held at the upper bound
  std::array<int, 4> lower_clamp{};          // end level held at the lower bound
  std::array<int, 4> release_limit{};        // final release cut at the maximum release
  std::array<int, 4> output_limit{};         // output == maximum output at the head
  std::array<int, 4> normal_head{};          // head inside the reservoir's normal range
  std::array<int, 3> market{};               // e < f floor, step accepted, none accepted
  int days = 0;
  int inconsistent = 0;  // days on which the arrays disagree with the reconstruction
  std::string first_inconsistency;

  void note(bool ok, int s, int i, const char* what) {
    if (ok) return;
    if (inconsistent++ == 0) {
      first_inconsistency =
          "day " + std::to_string(s) + " reservoir " + std::to_string(i) + ": " + what;
    }
  }
  void add(const Coverage& o) {
    for (int i = 1; i <= 3; ++i) {
      if (i < 3) {
        for (int z = 0; z <= 5; ++z) zone[i][z] += o.zone[i][z];
      }
      upper_clamp[i] += o.upper_clamp[i];
      lower_clamp[i] += o.lower_clamp[i];
      release_limit[i] += o.release_limit[i];
      output_limit[i] += o.output_limit[i];
      normal_head[i] += o.normal_head[i];
    }
    for (int b = 0; b < 3; ++b) market[b] += o.market[b];
    days += o.days;
    if (inconsistent == 0) first_inconsistency = o.first_inconsistency;
    inconsistent += o.inconsistent;
  }
};

void cover_reservoir_day(const CascadeData& d, const RuleCurves& rc, const CascadeSeries& c, int i,
                         int s, const CalendarDay& day, Coverage& cov) {
  int zone = -1;
  if (i < 3) {
    zone = zone_of(i, c.level[i][s], curves_on(rc, i, day.curve_day), day.window);
    ++cov.zone[i][zone];
  }
  const Decision decision = decided_release(d, c, i, s, zone);
  const double balance =
      (c.inflow[i][s] - decision.release) * WATER_BALANCE_FACTOR + c.storage[i][s];
  const double free_level = level_from_storage(d, i, balance);
  const LevelBounds b = level_bounds(d.description, i, day.window);
  const double release = c.release[i][s];
  const double end_level = c.level[i][s + 1];
  const bool substituted = release == STATION[i].substitute;
  if (free_level > b.upper) {
    cov.note(end_level == b.upper || substituted, s, i, "upper clamp missed the bound");
    if (end_level == b.upper) ++cov.upper_clamp[i];
  } else if (free_level < b.lower) {
    cov.note(end_level == b.lower || substituted, s, i, "lower clamp missed the bound");
    if (end_level == b.lower) ++cov.lower_clamp[i];
  } else {
    cov.note(release == decision.release && end_level == free_level, s, i,
             "unclamped day differs from the rule's release");
    if (decision.cut) ++cov.release_limit[i];
  }

  const double tw = lookup_x_to_y(tailwater_table(d, i), release);
  const double head = (c.level[i][s] + end_level) / 2 - tw - STATION[i].head_loss;
  const double max_output = lookup_x_to_y(output_limit_table(d, i), head);
  const double unlimited = STATION[i].coefficient * head * release * 0.001;
  if (unlimited >= max_output) {
    cov.note(c.output[i][s] == max_output, s, i, "output not held at the output limit");
    ++cov.output_limit[i];
  } else {
    cov.note(c.output[i][s] == unlimited, s, i, "output differs from the head and release");
  }
  if (head >= STATION[i].head_low && head <= STATION[i].head_high) ++cov.normal_head[i];
}

enum Clearing { BELOW_OFFSET = 0, STEP_ACCEPTED = 1, NONE_ACCEPTED = 2 };

// Which way the clearing scan of a day ends, by the same scan as the model.
Clearing clearing_branch(const MarketDescription& m, double energy, double sx, double gzb,
                         double e) {
  const double f = ((m.supply_offset_base + energy) + sx * m.sx_weight) + gzb;
  if (!(e >= f)) return BELOW_OFFSET;
  double g = f;
  for (int step = 0; step < m.clearing_max_steps; ++step) {
    const double x = g - f;
    const double p = ((x * m.supply_quadratic) * x + 0.0) + x * m.supply_linear;
    if (std::fabs((e * (1 / m.demand_slope) - p) * m.demand_slope - g) <= m.clearing_step &&
        e >= g) {
      return STEP_ACCEPTED;
    }
    g = g + m.clearing_step;
  }
  return NONE_ACCEPTED;
}

// Clamped prices of one scenario and how the prices fell.
struct ScenarioPrices {
  std::vector<double> price;
  int floor = 0, inside = 0, cap = 0;
  double relative_gap = 0;  // mean |price - reference| / reference
};

ScenarioPrices cover_scenario(const CascadeData& d, const CascadeSeries& c, int k, double e,
                              Coverage& cov) {
  const MarketDescription& m = d.description.market;
  ScenarioPrices out;
  for (int s = 0; s < d.days; ++s) {
    const double energy = daily_energy(c.output[1][s], c.output[2][s], c.output[3][s]);
    const Clearing branch = clearing_branch(m, energy, d.sx[s], d.gzb[s], e);
    ++cov.market[branch];
    const double raw = market_clearing_price(m, energy, d.sx[s], d.gzb[s], m.demand_slope, e);
    if (branch == BELOW_OFFSET) cov.note(raw == m.price_floor, s, 0, "floor branch price");
    if (branch == NONE_ACCEPTED) cov.note(raw > 6.0, s, 0, "exhausted scan price");
    const double p = clamp_price(m, raw);
    out.price.push_back(p);
    if (p == m.price_floor) {
      ++out.floor;
    } else if (p == m.price_cap) {
      ++out.cap;
    } else {
      ++out.inside;
    }
    out.relative_gap += std::fabs(p - d.cor_price[k][s]) / d.cor_price[k][s];
  }
  out.relative_gap /= d.days;
  return out;
}

// One rule simulated over the twelve years, with its coverage and prices.
struct RuleRun {
  EvaluationWorkspace ws;
  Coverage coverage;
  std::vector<ScenarioPrices> prices;  // scenario 1..K; 0 unused
};

std::unique_ptr<RuleRun> run_rule(const CascadeData& d, const DecisionVector& genes) {
  auto run = std::make_unique<RuleRun>();
  EvaluationWorkspace& ws = run->ws;
  ws.params = decode_rule(genes, d.description);
  build_rule_curves(ws.params, d.description, ws.curves);
  set_initial_state(d, ws.series);
  const YearLengthTable year_length = build_year_length(d.description.period);
  const Calendar calendar = build_calendar(year_length);
  OperationContext ctx{d, ws.curves, ws.series, ws.totals};
  for_each_day(year_length, [&](int s, SeasonWindow window, int curve_day) {
    operate_cascade_day(ctx, s, window, curve_day);
  });
  for (int s = 0; s < d.days; ++s) {
    for (int i = 1; i <= 3; ++i) {
      cover_reservoir_day(d, ws.curves, ws.series, i, s, calendar[s], run->coverage);
    }
  }
  run->coverage.days = d.days;
  const int scenarios = d.description.scenario_count();
  run->prices.resize(scenarios + 1);
  for (int k = 1; k <= scenarios; ++k) {
    const double e = d.description.scenarios[k - 1].demand_level;
    run->prices[k] = cover_scenario(d, ws.series, k, e, run->coverage);
  }
  return run;
}

DecisionVector sample_rule() {
  DecisionVector genes{};
  std::ifstream in(SAMPLE_DIR / "xinput.txt");
  for (double& g : genes) in >> g;
  EXPECT_TRUE(in) << "xinput.txt holds fewer than 48 genes";
  return genes;
}

DecisionVector rule_from(double (*gene)(int)) {
  DecisionVector genes{};
  for (int i = 0; i < GENE_COUNT; ++i) genes[i] = gene(i);
  return genes;
}

void print_coverage(const char* name, const Coverage& c) {
  std::printf("%-14s zones1 %d/%d/%d/%d/%d zones2 %d/%d/%d/%d/%d", name, c.zone[1][1], c.zone[1][2],
              c.zone[1][3], c.zone[1][4], c.zone[1][5], c.zone[2][1], c.zone[2][2], c.zone[2][3],
              c.zone[2][4], c.zone[2][5]);
  std::printf(" upper %d/%d/%d lower %d/%d/%d qmax %d/%d/%d nmax %d/%d/%d market %d/%d/%d\n",
              c.upper_clamp[1], c.upper_clamp[2], c.upper_clamp[3], c.lower_clamp[1],
              c.lower_clamp[2], c.lower_clamp[3], c.release_limit[1], c.release_limit[2],
              c.release_limit[3], c.output_limit[1], c.output_limit[2], c.output_limit[3],
              c.market[0], c.market[1], c.market[2]);
}

TEST_F(SampleData, RulesReachEveryZoneClampLimitAndMarketBranch) {
  struct NamedRule {
    const char* name;
    DecisionVector genes;
  };
  const NamedRule rules[] = {
      {"xinput.txt", sample_rule()},
      {"all genes 0", rule_from([](int) { return 0.0; })},
      {"all genes 1", rule_from([](int) { return 1.0; })},
      {"quarter steps", rule_from([](int i) { return (i % 4) / 3.0; })},
      {"scattered", rule_from([](int i) { return ((i * 7) % 11) / 10.0; })},
  };
  Coverage total;
  for (const NamedRule& rule : rules) {
    const auto run = run_rule(data(), rule.genes);
    print_coverage(rule.name, run->coverage);
    total.add(run->coverage);
  }
  print_coverage("all rules", total);

  EXPECT_EQ(total.inconsistent, 0) << total.first_inconsistency;
  for (int i = 1; i <= 2; ++i) {
    for (int z = 1; z <= 5; ++z) {
      EXPECT_GT(total.zone[i][z], 0) << "reservoir " << i << " zone " << z;
    }
    EXPECT_GT(total.lower_clamp[i], 0) << "reservoir " << i << " lower clamp";
    EXPECT_GT(total.release_limit[i], 0) << "reservoir " << i << " release limit";
  }
  // Reservoir 3 only passes its inflow, so its level never falls to the lower
  // bound, and a release that its limit cuts raises the level to the upper
  // bound, whose clamp then sets the release.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GT(total.upper_clamp[i], 0) << "reservoir " << i << " upper clamp";
    EXPECT_GT(total.output_limit[i], 0) << "reservoir " << i << " output limit";
  }
  EXPECT_GT(total.market[BELOW_OFFSET], 0);
  EXPECT_GT(total.market[STEP_ACCEPTED], 0);
  EXPECT_GT(total.market[NONE_ACCEPTED], 0);
}

TEST_F(SampleData, SampleRuleRunsAtNormalHeadsWithPricesInsideTheBand) {
  const int days = data().days;
  const MarketDescription& m = data().description.market;
  const auto run = run_rule(data(), sample_rule());
  const Coverage& cov = run->coverage;
  EXPECT_EQ(cov.inconsistent, 0) << cov.first_inconsistency;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GT(cov.normal_head[i], 0.9 * days) << "reservoir " << i;
  }
  // The two middle demand levels lie 0.45 apart, about the width of the
  // supply quantity between floor and cap, so a day's price is inside the
  // band for one of them and each of them is inside on about half the days.
  const ScenarioPrices& low = run->prices[3];
  const ScenarioPrices& high = run->prices[4];
  int inside_either = 0;
  for (int s = 0; s < days; ++s) {
    const auto inside = [&](double p) { return p > m.price_floor && p < m.price_cap; };
    if (inside(low.price[s]) || inside(high.price[s])) ++inside_either;
  }
  EXPECT_GT(inside_either, 0.95 * days);
  for (const ScenarioPrices* p : {&low, &high}) {
    EXPECT_GT(p->inside, 0.4 * days);
    EXPECT_GT(p->floor, 0);
    EXPECT_GT(p->cap, 0);
  }
  for (int k = 1; k <= data().description.scenario_count(); ++k) {
    EXPECT_LT(run->prices[k].relative_gap, 0.2) << "scenario " << k;
    EXPECT_GT(*std::min_element(data().cor_price[k].begin(), data().cor_price[k].end()), 0.0);
  }
}

TEST_F(SampleData, SampleRuleObjectivesAreThoseOfAWorkingCascade) {
  auto ws = std::make_unique<EvaluationWorkspace>();
  const ObjectiveVector obj = evaluate_rule(data(), sample_rule(), *ws);
  std::printf("sample rule objectives %.17g %.17g %.17g\n", obj[0], obj[1], obj[2]);
  const double weight = 0.9973;  // the six scenario weights
  const double revenue = OBJECTIVE_BASE - obj[0];
  const double guarantee = (200 - obj[1]) / weight;
  const double spill = obj[2] / weight;
  EXPECT_GT(revenue, 10.0);
  EXPECT_LT(revenue, 100.0);
  EXPECT_GT(guarantee, 50.0);
  EXPECT_LT(guarantee, 100.0);
  EXPECT_GT(spill, 1.0);
  EXPECT_LT(spill, 40.0);
}

}  // namespace
}  // namespace cascade
