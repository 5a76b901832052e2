#include "page_model.h"

#include "daily_step.h"
#include "description_reader.h"
#include "market.h"
#include "rule_curves.h"

namespace cascade {

std::optional<std::string> PageModel::load(const std::string& folder,
                                           std::string_view description_text) {
  prepared_.reset();
  if (description_text.empty()) {
    data_.description = built_in_description();
  } else if (auto failure =
                 read_description_text(description_text, "cascade.toml", data_.description)) {
    return failure->message;
  }
  if (auto failure = load_data_files(folder, DataSetKind::search, data_)) return failure->message;
  prepared_ = std::make_unique<PreparedDataSet>(data_);
  return std::nullopt;
}

RuleDetail PageModel::evaluate(const DecisionVector& genes) {
  return evaluate_rule_fast_detail(*prepared_, genes, workspace_);
}

const RuleCurves& PageModel::draw_curves(const DecisionVector& genes) {
  const CascadeDescription& description = data_.description;
  build_rule_curves(decode_rule(genes, description), description, operation_.curves);
  return operation_.curves;
}

const PageOperation& PageModel::simulate(const DecisionVector& genes) {
  EvaluationWorkspace& m = workspace_;
  const CascadeDescription& description = data_.description;
  m.params = decode_rule(genes, description);
  build_rule_curves(m.params, description, m.curves);
  const YearLengthTable year_length = build_year_length(description.period);
  set_initial_state(data_, m.series);
  m.market.size_for(data_.days);
  reset_scenario_sums(m.totals, m.market_totals);
  OperationContext ctx{data_, m.curves, m.series, m.totals};
  NoDayRecording recorder;
  PageOperation& out = operation_;
  out.price.assign(description.scenario_count() + 1, {});
  // The reservoirs' operation does not depend on the market, so the days are
  // operated once, with the first scenario's market; the other scenarios
  // settle their markets on the same outputs, day by day in the same order.
  simulate_days(ctx, year_length, description.scenarios[0].demand_level, m.market, m.market_totals,
                recorder);
  out.price[1] = m.market.price;
  for (int k = 2; k <= description.scenario_count(); ++k) {
    reset_scenario_sums(m.totals, m.market_totals);
    const double demand_level = description.scenarios[k - 1].demand_level;
    for_each_day(year_length, [&](int s, SeasonWindow, int) {
      settle_market_day(data_, s, m.series.output[1][s], m.series.output[2][s],
                        m.series.output[3][s], demand_level, m.market, m.market_totals, recorder);
    });
    out.price[k] = m.market.price;
  }
  out.output.resize(data_.days);
  for (int r = 1; r <= 3; ++r) {
    out.level[r].assign(m.series.level[r].begin(), m.series.level[r].begin() + data_.days);
    out.release[r] = m.series.release[r];
  }
  for (int d = 0; d < data_.days; ++d) {
    out.output[d] = (m.series.output[1][d] + m.series.output[2][d]) + m.series.output[3][d];
  }
  out.curves = m.curves;
  return out;
}

}  // namespace cascade
