// The cascade model as the report page runs it: the run's data files and
// description handed over as texts, loaded by the programs' own loader, then
// any rule evaluated (the search's fast path) or simulated day by day (the
// simulator's order), with the same bits as the programs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cascade_data.h"
#include "evaluation.h"
#include "fast_evaluation.h"

namespace cascade {

// What a simulation of one rule leaves for the page's charts: the daily
// series in day_index order and the rule's curves.
struct PageOperation {
  std::array<DailySeries, 4> level{};    // [r][d], level at the start of day d; r = 1..3
  std::array<DailySeries, 4> release{};  // [r][d]
  DailySeries output;                    // (o1 + o2) + o3, as the simulator writes it
  std::vector<DailySeries> price;        // [k][d], scenario k = 1..K; row 0 unused
  RuleCurves curves;
};

// One page's model: its data set, the look-ups prepared once, and the
// working arrays of an evaluation. Made once per page, used by one thread.
class PageModel {
 public:
  // Reads the data set from the files of `folder` with `description_text`
  // as its cascade.toml (empty: the built-in numbers). The failure's message.
  std::optional<std::string> load(const std::string& folder, std::string_view description_text);

  // The shown values of a rule (weighted revenue, guarantee and spill rate)
  // and each scenario's results (index 1..K).
  RuleDetail evaluate(const DecisionVector& genes);

  // The rule through scenarios 1..K day by day, as the simulator runs it.
  const PageOperation& simulate(const DecisionVector& genes);

  // The rule's eight curves alone, a fraction of a simulation's time: they
  // replace the curves of the last simulation in operation().
  const RuleCurves& draw_curves(const DecisionVector& genes);

  // The series of the last simulate, and the curves of the last simulate
  // or draw_curves.
  const PageOperation& operation() const { return operation_; }

  int scenarios() const { return data_.description.scenario_count(); }
  int days() const { return data_.days; }

 private:
  CascadeData data_;
  std::unique_ptr<PreparedDataSet> prepared_;
  EvaluationWorkspace workspace_;
  PageOperation operation_;
};

}  // namespace cascade
