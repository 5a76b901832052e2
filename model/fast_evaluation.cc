#include "fast_evaluation.h"

#include "clearing_scan.h"
#include "daily_operation.h"

namespace cascade {
namespace {

void operate_reservoirs(const PreparedDataSet& prepared, EvaluationWorkspace& ws) {
  set_initial_state(ws.series);
  ws.totals = ScenarioTotals{};
  const HintedLookups look(prepared.lookups);
  DailyOperation<HintedLookups> op(look, ws.curves, ws.series, ws.totals);
  for (int s = 0; s < DAYS; ++s) {
    op.cascade_day(s, prepared.calendar[s].window, prepared.calendar[s].curve_day);
  }
}

struct SixScenarioMarket {
  std::array<double, SCENARIO_COUNT + 1> demand_level{};
  std::array<double, SCENARIO_COUNT + 1> revenue_total{};
  int firm_days = 0;
};

void settle_six_scenarios(const CascadeData& data, const CascadeSeries& series,
                          SixScenarioMarket& m) {
  double e = first_demand_level();
  for (int k = 1; k <= SCENARIO_COUNT; ++k, e = e + DEMAND_STEP) m.demand_level[k] = e;
  for (int s = 0; s < DAYS; ++s) {
    const double n1 = series.output[1][s], n2 = series.output[2][s], n3 = series.output[3][s];
    if ((n1 + n2) + n3 >= FIRM_OUTPUT) m.firm_days += 1;
    const double energy = daily_energy(n1, n2, n3);
    const ClearingScan scan(supply_offset(energy, data.sx[s], data.gzb[s]));
    std::array<double, SCENARIO_COUNT + 1> price;
    scan.clamped_prices(&m.demand_level[1], &price[1], SCENARIO_COUNT);
    for (int k = 1; k <= SCENARIO_COUNT; ++k) {
      m.revenue_total[k] += contract_revenue(energy, price[k]);
    }
  }
}

}  // namespace

RuleDetail settle_scenarios(const PreparedDataSet& prepared, const CascadeSeries& series,
                            const ScenarioTotals& totals) {
  SixScenarioMarket market;
  settle_six_scenarios(prepared.data, series, market);
  RuleDetail detail;
  WeightedResults weighted;
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    const MarketTotals market_totals{market.revenue_total[k], market.firm_days};
    detail.scenario[k] = scenario_result(totals, market_totals);
    add_weighted(weighted, detail.scenario[k], k);
  }
  detail.objectives = objectives_from(weighted);
  return detail;
}

RuleDetail evaluate_rule_fast_detail(const PreparedDataSet& prepared, const DecisionVector& genes,
                                     EvaluationWorkspace& ws) {
  ws.params = decode_rule(genes);
  build_rule_curves(ws.params, ws.curves);
  operate_reservoirs(prepared, ws);
  return settle_scenarios(prepared, ws.series, ws.totals);
}

ObjectiveVector evaluate_rule_fast(const PreparedDataSet& prepared, const DecisionVector& genes,
                                   EvaluationWorkspace& ws) {
  return evaluate_rule_fast_detail(prepared, genes, ws).objectives;
}

}  // namespace cascade
