#include "cascade_description.h"

#include "message_text.h"

namespace cascade {
namespace {

PeriodDescription built_in_period() {
  PeriodDescription p;
  p.first_year = 2008;
  // Twelve years from 1 May 2008 make 4383 days, so 4382, the end of the first span below, is the
  // last valid index. The spans are plain day indices: another first_year or years means working
  // them out again.
  p.years = 12;
  // 2 January-30 April 2020 with May-December 2008; calendar 2009; calendar 2012.
  p.typical_years = {{{{4263, 4382}, {0, 244}}, {{245, 609}}, {{1340, 1705}}}};
  return p;
}

MarketDescription built_in_market() {
  MarketDescription m;
  m.demand_slope = 0.004;
  m.price_floor = 0.188;
  m.price_cap = 0.4;
  m.contract_energy = 0.1;
  m.contract_price = 0.377;
  m.firm_output = 617.5;
  m.supply_offset_base = 3.42;
  m.sx_weight = 0.167;
  m.supply_quadratic = 0.17879119999999996;
  m.supply_linear = 0.051721739999999995;
  m.clearing_step = 0.01;
  m.clearing_max_steps = 600;
  return m;
}

// Six scenarios; the demand levels are formed as the model always has: the
// first is 6.3 - 2.5 * 0.45, each next one 0.45 higher.
std::vector<ScenarioDescription> built_in_scenarios() {
  const double weights[] = {0.0214, 0.13585, 0.3414, 0.3414, 0.13585, 0.0214};
  std::vector<ScenarioDescription> scenarios;
  double demand_level = 6.3 - 2.5 * 0.45;
  for (const double w : weights) {
    scenarios.push_back({w, demand_level});
    // The running sum gives 5.175, 5.625 and so on up to 7.425. Computing start + k * 0.45 instead
    // could differ in the last bits and so shift results.
    demand_level = demand_level + 0.45;
  }
  return scenarios;
}

// Takes only what differs from zone to zone. The station, coefficient, head loss, iteration limit
// and fallback stay 0 until complete_description fills them in.
SolverVariant solver(double target, double tolerance, double upper_start) {
  return {0, target, tolerance, upper_start, 0.0, 0.0, 0, 0.0};
}

CurveGenes curve_genes(std::array<GeneRange, 3> level, std::array<GeneRange, 3> day) {
  return {level, day};
}

ReservoirDescription built_in_reservoir_1() {
  ReservoirDescription r;
  r.initial_storage = 3815.2;
  r.initial_level = 391.8;
  r.output_coefficient = 8.5;
  r.head_loss = 0.6;
  r.min_release = 35.0;
  r.substitute_release = 35.0;
  r.may_sep = {391.8, 370.0};
  // The upper level comes first in LevelBounds; both windows get the same pair.
  r.oct_dec = r.jan_apr = {400.0, 350.0};
  r.summer_level = 391.8;
  r.full_level = 400.0;
  r.zone_solver = {solver(1600.0, 0.01, 5000.0), solver(800.0, 0.001, 5000.0),
                   solver(800.0, 0.001, 5000.0), solver(310.0, 0.001, 5000.0),
                   solver(241.5, 0.001, 5000.0)};
  // One entry for each curve 1..4, the level ranges in m before the day ranges. Equal ends such as
  // {400, 400} fix the anchor whatever the gene is, while {391.8, 395} gives 393.4 for a gene of
  // 0.5.
  r.curve = {
      curve_genes({{{400, 400}, {395, 400}, {400, 400}}}, {{{30, 60}, {70, 120}, {250, 360}}}),
      curve_genes({{{400, 400}, {391.8, 395}, {400, 400}}}, {{{1, 29}, {70, 120}, {250, 360}}}),
      curve_genes({{{380, 391.8}, {380, 391.8}, {380, 400}}}, {{{1, 120}, {122, 240}, {250, 360}}}),
      curve_genes({{{350, 370}, {350, 370}, {350, 370}}}, {{{1, 360}, {1, 360}, {1, 360}}}),
  };
  return r;
}

ReservoirDescription built_in_reservoir_2() {
  ReservoirDescription r;
  r.initial_storage = 2602.763;
  r.initial_level = 193.6;
  r.output_coefficient = 8.5;
  r.head_loss = 0.6;
  r.min_release = 46.0;
  r.substitute_release = 46.0;
  r.may_sep = {193.6, 170.0};
  r.oct_dec = r.jan_apr = {200.0, 160.0};
  r.summer_level = 193.6;
  r.full_level = 200.0;
  r.zone_solver = {solver(1100.0, 0.001, 5000.0), solver(800.0, 0.001, 5000.0),
                   solver(400.0, 0.01, 3000.0), solver(241.5, 0.001, 2000.0),
                   solver(71.0, 0.001, 1500.0)};
  r.curve = {
      curve_genes({{{200, 200}, {195, 200}, {200, 200}}}, {{{30, 60}, {90, 120}, {250, 360}}}),
      curve_genes({{{200, 200}, {190, 194.9}, {200, 200}}}, {{{1, 30}, {30, 90}, {250, 360}}}),
      curve_genes({{{175, 190}, {175, 184.9}, {175, 190}}}, {{{1, 365}, {1, 365}, {1, 365}}}),
      curve_genes({{{160, 175}, {160, 175}, {160, 175}}}, {{{1, 365}, {1, 365}, {1, 365}}}),
  };
  return r;
}

// The minimum release, summer and full levels, zone solvers and curves keep their zero defaults
// here.
ReservoirDescription built_in_reservoir_3() {
  ReservoirDescription r;
  r.initial_storage = 375.85;
  r.initial_level = 79.0;
  r.output_coefficient = 8.4;
  r.head_loss = 0.3;
  r.substitute_release = 46.0;
  r.may_sep = {79.0, 59.0};
  r.oct_dec = r.jan_apr = {80.0, 59.0};
  return r;
}

CascadeDescription make_built_in() {
  CascadeDescription d;
  d.period = built_in_period();
  d.market = built_in_market();
  d.scenarios = built_in_scenarios();
  d.reservoir[1] = built_in_reservoir_1();
  d.reservoir[2] = built_in_reservoir_2();
  d.reservoir[3] = built_in_reservoir_3();
  d.oct_dec_zone5_floor = 350.0;
  d.solver_max_iterations = 10000;
  d.solver_negative_fallback = 46.0;
  // Must come last, because it copies the coefficients, head losses and solver limits set above.
  complete_description(d);
  return d;
}

}  // namespace

const CascadeDescription& built_in_description() {
  // Initialised on the first call, and only once even when several threads make that call
  // together.
  static const CascadeDescription built_in = make_built_in();
  return built_in;
}

// The solvers hold copies, so a later change to a reservoir's coefficient or head loss, or to the
// solver limits, reaches them only through another call. Reservoir 3 has no solvers and is left
// out of the loop.
void complete_description(CascadeDescription& description) {
  MarketDescription& m = description.market;
  m.contract_value = m.contract_energy * m.contract_price;
  for (int i = 1; i <= 2; ++i) {
    ReservoirDescription& r = description.reservoir[i];
    for (SolverVariant& v : r.zone_solver) {
      v.station = i;
      v.output_coefficient = r.output_coefficient;
      v.head_loss = r.head_loss;
      v.max_iterations = description.solver_max_iterations;
      v.negative_fallback = description.solver_negative_fallback;
    }
  }
}

int calendar_year_length(int year) {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 366 : 365;
}

int period_days(const PeriodDescription& period) {
  int days = 0;
  // A year that starts on 1 May contains the February of the next calendar year, hence first_year
  // + k. For 2008 and 12 years this adds the lengths of 2009..2020, three of them leap years: 12 *
  // 365 + 3 = 4383.
  for (int k = 1; k <= period.years; ++k) days += calendar_year_length(period.first_year + k);
  return days;
}

double scenario_weight_sum(const CascadeDescription& description) {
  double sum = 0.0;
  for (const ScenarioDescription& s : description.scenarios) sum += s.weight;
  return sum;
}

std::string description_label(const CascadeDescription& description) {
  if (description.checksum.empty()) return description.source;
  return message_name(description.source) + " (checksum " + description.checksum + ")";
}

}  // namespace cascade
