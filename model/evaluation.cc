#include "evaluation.h"

namespace cascade {

void set_initial_state(CascadeSeries& series) {
  for (int i = 1; i <= 3; ++i) {
    series.storage[i][0] = INITIAL_STORAGE[i];
    series.level[i][0] = INITIAL_LEVEL[i];
  }
}

ScenarioResult scenario_result(const ScenarioTotals& totals, const MarketTotals& market_totals) {
  const auto& r = totals.release_total;
  const auto& g = totals.generation_flow_total;
  ScenarioResult result;
  result.spill_rate =
      ((((r[1] + r[2]) + r[3]) - g[1]) - g[2] - g[3]) / ((r[1] + r[2]) + r[3]) * 100;
  result.guarantee_rate = (static_cast<double>(market_totals.firm_days) * 100) / DAYS;
  result.mean_annual_revenue = market_totals.revenue_total / 12;
  return result;
}

void add_weighted(WeightedResults& weighted, const ScenarioResult& result, int scenario) {
  const double w = SCENARIO_WEIGHT[scenario];
  weighted.weighted_revenue = result.mean_annual_revenue * w + weighted.weighted_revenue;
  weighted.weighted_guarantee = result.guarantee_rate * w + weighted.weighted_guarantee;
  weighted.weighted_spill = result.spill_rate * w + weighted.weighted_spill;
}

void reset_scenario_sums(ScenarioTotals& totals, MarketTotals& market_totals) {
  totals = ScenarioTotals{};
  market_totals = MarketTotals{};
}

ObjectiveVector objectives_from(const WeightedResults& weighted) {
  return {OBJECTIVE_BASE - weighted.weighted_revenue, 200 - weighted.weighted_guarantee,
          weighted.weighted_spill};
}

ObjectiveVector evaluate_rule(const CascadeData& data, const DecisionVector& genes,
                              EvaluationWorkspace& ws) {
  ws.params = decode_rule(genes);
  build_rule_curves(ws.params, ws.curves);
  const YearLengthTable year_length = build_year_length();
  double demand_level = first_demand_level();
  WeightedResults weighted;
  set_initial_state(ws.series);
  reset_scenario_sums(ws.totals, ws.market_totals);
  OperationContext ctx{data, ws.curves, ws.series, ws.totals};
  NoDayRecording no_recording;
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    simulate_days(ctx, year_length, demand_level, ws.market, ws.market_totals, no_recording);
    add_weighted(weighted, scenario_result(ws.totals, ws.market_totals), k);
    reset_scenario_sums(ws.totals, ws.market_totals);
    demand_level = demand_level + DEMAND_STEP;
  }
  return objectives_from(weighted);
}

}  // namespace cascade
