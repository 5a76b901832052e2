/*
 * A rule's genes become parameters and curves, each market scenario is then simulated over the
 * whole period, and its results are folded by weight into three objectives to minimise. The
 * workspace carries the series and running sums between these steps, so the initial state must be
 * set and the sums cleared before the first day runs. The fast evaluation shares the helpers for
 * initial state, rates, weighting and objectives, which keeps the arithmetic of both paths the
 * same.
 */
#include "evaluation.h"

namespace cascade {

void set_initial_state(const CascadeData& data, CascadeSeries& series) {
  series.size_for(data.days);
  for (int i = 1; i <= 3; ++i) {
    series.storage[i][0] = data.description.reservoir[i].initial_storage;
    series.level[i][0] = data.description.reservoir[i].initial_level;
  }
}

ScenarioResult scenario_result(const ScenarioTotals& totals, const MarketTotals& market_totals,
                               const CascadeData& data) {
  const auto& r = totals.release_total;
  const auto& g = totals.generation_flow_total;
  ScenarioResult result;
  // Water released but not used for generation, as a share of all releases: releases of 100 each
  // with generation flows of 90, 95 and 100 give 15 / 300 * 100 = 5.
  result.spill_rate =
      ((((r[1] + r[2]) + r[3]) - g[1]) - g[2] - g[3]) / ((r[1] + r[2]) + r[3]) * 100;
  // The cast keeps the fraction: 350 firm days of 365 give about 95.89, where integer division
  // would give 95.
  result.guarantee_rate = (static_cast<double>(market_totals.firm_days) * 100) / data.days;
  result.mean_annual_revenue = market_totals.revenue_total / data.description.period.years;
  return result;
}

void add_weighted(WeightedResults& weighted, const ScenarioResult& result, double w) {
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
  const CascadeDescription& description = data.description;
  ws.params = decode_rule(genes, description);
  build_rule_curves(ws.params, description, ws.curves);
  const YearLengthTable year_length = build_year_length(description.period);
  WeightedResults weighted;
  set_initial_state(data, ws.series);
  ws.market.size_for(data.days);
  reset_scenario_sums(ws.totals, ws.market_totals);
  OperationContext ctx{data, ws.curves, ws.series, ws.totals};
  NoDayRecording no_recording;
  for (const ScenarioDescription& scenario : description.scenarios) {
    simulate_days(ctx, year_length, scenario.demand_level, ws.market, ws.market_totals,
                  no_recording);
    add_weighted(weighted, scenario_result(ws.totals, ws.market_totals, data), scenario.weight);
    // Revenue and firm days accumulate day by day, so without this the next scenario would start
    // from the previous one's sums.
    reset_scenario_sums(ws.totals, ws.market_totals);
  }
  return objectives_from(weighted);
}

}  // namespace cascade
