/*
 * The reservoirs are run through the period once, then every scenario's market is settled from the
 * stored daily outputs, and the results are weighted into the objectives. The prepared data set is
 * only read, while the workspace takes the curves, series and flow totals of the rule at hand.
 * Settling reads those series and totals, so it must follow the reservoir run.
 */
#include "fast_evaluation.h"

#include "clearing_scan.h"
#include "daily_operation.h"

namespace cascade {
namespace {

void operate_reservoirs(const PreparedDataSet& prepared, EvaluationWorkspace& ws) {
  set_initial_state(prepared.data, ws.series);
  ws.totals = ScenarioTotals{};
  // Search hints are written as searches finish, so each run wraps the shared look-ups in an
  // object of its own; the prepared data set stays read-only across threads.
  const HintedLookups look(prepared.lookups);
  DailyOperation<HintedLookups> op(look, ws.curves, ws.series, ws.totals);
  const int days = prepared.data.days;
  for (int s = 0; s < days; ++s) {
    op.cascade_day(s, prepared.calendar[s].window, prepared.calendar[s].curve_day);
  }
}

// The revenue totals of every scenario (index 1..K) and the firm days, which
// all scenarios share.
struct ScenarioMarkets {
  std::vector<double> revenue_total;
  int firm_days = 0;
};

// Up to this many scenarios a day's prices live on the stack.
constexpr int STACK_SCENARIOS = 16;

void settle_all_scenarios(const PreparedDataSet& prepared, const CascadeSeries& series,
                          ScenarioMarkets& m) {
  const CascadeData& data = prepared.data;
  const MarketDescription& market = data.description.market;
  const int count = data.description.scenario_count();
  m.revenue_total.assign(count + 1, 0.0);
  std::array<double, STACK_SCENARIOS> stack_price;
  std::vector<double> heap_price(count > STACK_SCENARIOS ? count : 0);
  // With 16 scenarios the prices fit the stack array and the vector stays empty; with 17 the
  // vector holds them all.
  double* price = count > STACK_SCENARIOS ? heap_price.data() : stack_price.data();
  const double* demand_level = prepared.demand_level.data();
  // Shifts the index by one: k = 0 in the loop below is scenario 1, stored at revenue_total[1],
  // and its demand level is at demand_level[0].
  double* revenue_total = &m.revenue_total[1];
  const int days = data.days;
  for (int s = 0; s < days; ++s) {
    const double n1 = series.output[1][s], n2 = series.output[2][s], n3 = series.output[3][s];
    // Counted once per day, outside the scenario loop, because the outputs are the same for every
    // scenario. The count is added to and not cleared here, so the caller passes a fresh
    // ScenarioMarkets.
    if ((n1 + n2) + n3 >= market.firm_output) m.firm_days += 1;
    const double energy = daily_energy(n1, n2, n3);
    // The supply offset depends on the day's energy and the day's series but not on the demand
    // level, so one scan object serves all scenarios of the day.
    const ClearingScan scan(prepared.scan, supply_offset(market, energy, data.sx[s], data.gzb[s]));
    scan.clamped_prices(demand_level, price, count);
    // Each scenario's sum grows in day order, as in settle_market_day; another order of additions
    // could round differently and break the bit-for-bit match with evaluate_rule.
    for (int k = 0; k < count; ++k) revenue_total[k] += contract_revenue(market, energy, price[k]);
  }
}

std::vector<double> demand_levels(const CascadeDescription& description) {
  std::vector<double> levels;
  for (const ScenarioDescription& s : description.scenarios) levels.push_back(s.demand_level);
  return levels;
}

}  // namespace

PreparedDataSet::PreparedDataSet(const CascadeData& data)
    : data(data),
      lookups(data),
      calendar(build_calendar(build_year_length(data.description.period))),
      scan(data.description.market),
      demand_level(demand_levels(data.description)) {}

RuleDetail settle_scenarios(const PreparedDataSet& prepared, const CascadeSeries& series,
                            const ScenarioTotals& totals) {
  ScenarioMarkets market;
  settle_all_scenarios(prepared, series, market);
  const CascadeDescription& description = prepared.data.description;
  RuleDetail detail;
  detail.scenario.resize(description.scenario_count() + 1);
  WeightedResults weighted;
  for (int k = 1; k <= description.scenario_count(); ++k) {
    const MarketTotals market_totals{market.revenue_total[k], market.firm_days};
    detail.scenario[k] = scenario_result(totals, market_totals, prepared.data);
    // Scenarios are added in ascending order for the same reason: floating-point sums depend on
    // their order.
    add_weighted(weighted, detail.scenario[k], description.scenario_weight(k));
  }
  detail.objectives = objectives_from(weighted);
  return detail;
}

RuleDetail evaluate_rule_fast_detail(const PreparedDataSet& prepared, const DecisionVector& genes,
                                     EvaluationWorkspace& ws) {
  const CascadeDescription& description = prepared.data.description;
  ws.params = decode_rule(genes, description);
  build_rule_curves(ws.params, description, ws.curves);
  // Clears the flow totals itself, so a workspace can be reused for rule after rule; ws.market and
  // ws.market_totals are not touched on this path.
  operate_reservoirs(prepared, ws);
  return settle_scenarios(prepared, ws.series, ws.totals);
}

ObjectiveVector evaluate_rule_fast(const PreparedDataSet& prepared, const DecisionVector& genes,
                                   EvaluationWorkspace& ws) {
  return evaluate_rule_fast_detail(prepared, genes, ws).objectives;
}

}  // namespace cascade
