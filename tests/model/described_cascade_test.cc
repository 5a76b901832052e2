// The model on cascades described with other numbers: other periods and
// scenario counts give the same objectives on every evaluation path, and one
// changed number changes what it should and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "evaluation.h"
#include "fast_evaluation.h"
#include "fixture_data.h"
#include "grouped_evaluation.h"

namespace cascade {
namespace {

using testing::random_rules;

CascadeDescription with_period(int first_year, int years) {
  CascadeDescription d = built_in_description();
  d.period.first_year = first_year;
  d.period.years = years;
  return d;
}

// `count` scenarios with weights and demand levels spread over the built-in range.
CascadeDescription with_scenarios(int count) {
  CascadeDescription d = built_in_description();
  d.scenarios.clear();
  for (int k = 0; k < count; ++k) {
    // Weights are equal and add up to 1 apart from rounding. Twenty scenarios get 0.05 each and
    // demand levels 5.0, 5.125 and so on up to 7.375; a single one gets weight 1 and level 5.0.
    d.scenarios.push_back({1.0 / count, 5.0 + 2.5 * k / count});
  }
  return d;
}

struct PathCase {
  const char* what;
  CascadeDescription description;
};

// The plain evaluation serves as the reference, and the fast and grouped ones must match it
// exactly, not within a tolerance. Any reordered sum in one of them can therefore show up as a
// failure.
TEST(DescribedCascade, EveryEvaluationPathAgreesOnAnyPeriodAndScenarioCount) {
  CascadeDescription changed_market = built_in_description();
  changed_market.market.firm_output = 900.0;
  changed_market.market.price_cap = 0.35;
  changed_market.market.clearing_step = 0.02;
  changed_market.market.clearing_max_steps = 250;
  changed_market.reservoir[2].head_loss = 1.1;
  changed_market.reservoir[1].zone_solver[3].target = 400.0;
  changed_market.solver_max_iterations = 60;
  // Comes after the last edit and before the data set is built, so that it works on the final
  // numbers.
  complete_description(changed_market);
  const PathCase cases[] = {
      {"three years from 2008", with_period(2008, 3)},
      {"twenty years from 2000", with_period(2000, 20)},
      {"one year across a century that is no leap year", with_period(2099, 1)},
      {"one scenario", with_scenarios(1)},
      {"twenty scenarios, more than fit on the stack", with_scenarios(20)},
      {"changed market, station and solvers", changed_market},
  };
  // One workspace and one group serve all cases on purpose: the period goes from three years to
  // twenty and then to one, so state left by a longer run would disturb a shorter one.
  auto ws = std::make_unique<EvaluationWorkspace>();
  RuleGroup group(4);
  for (const PathCase& c : cases) {
    const CascadeData data = testing::fixture_data(c.description);
    const PreparedDataSet prepared(data);
    const std::vector<DecisionVector> rules = random_rules(6, 71);
    // Sized beforehand because the grouped call writes into it, with result i belonging to rule i.
    std::vector<ObjectiveVector> grouped(rules.size());
    evaluate_rules_grouped(prepared, rules, grouped, group);
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const ObjectiveVector reference = evaluate_rule(data, rules[i], *ws);
      EXPECT_EQ(evaluate_rule_fast(prepared, rules[i], *ws), reference) << c.what << ", rule " << i;
      EXPECT_EQ(grouped[i], reference) << c.what << ", rule " << i;
    }
    // Guards against a series that keeps its length from an earlier, longer period.
    EXPECT_EQ(static_cast<int>(ws->series.output[1].size()), data.days) << c.what;
  }
}

// What one evaluation leaves: the objectives, each scenario's results and
// the daily series of the operation.
struct RuleRun {
  // Scenario results count from 1 and the description's scenarios from 0, so detail.scenario[4]
  // belongs to scenarios[3].
  RuleDetail detail;
  CascadeSeries series;
};

RuleRun run_rule(const CascadeDescription& description, const DecisionVector& genes) {
  const CascadeData data = testing::fixture_data(description);
  const PreparedDataSet prepared(data);
  auto ws = std::make_unique<EvaluationWorkspace>();
  // Braced initializers are evaluated from left to right, so the evaluation has filled the
  // workspace before its series is copied. The copy is needed because the next evaluation reuses
  // the workspace, which is gone once this function returns.
  RuleRun run{evaluate_rule_fast_detail(prepared, genes, *ws), ws->series};
  EXPECT_EQ(run.detail.objectives, evaluate_rule(data, genes, *ws));
  return run;
}

// The weighted objectives from per-scenario results and weights, summed in
// scenario order as the model does.
ObjectiveVector weighted(const std::vector<ScenarioResult>& results,
                         const std::vector<ScenarioDescription>& scenarios) {
  WeightedResults w;
  // Starts at 1 since entry 0 belongs to no scenario. The order matters because floating-point
  // sums depend on it and the result is compared exactly.
  for (std::size_t k = 1; k < results.size(); ++k)
    add_weighted(w, results[k], scenarios[k - 1].weight);
  return objectives_from(w);
}

// One edit to the description together with the check of its effect. The check also receives the
// edited description, for cases that need its weights or period.
struct EffectCase {
  const char* what;
  std::function<void(CascadeDescription&)> change;
  // Checks the changed run against the run with the built-in numbers.
  std::function<void(const RuleRun& base, const RuleRun& changed, const CascadeDescription& d)>
      check;
};

TEST(DescribedCascade, OneChangedNumberChangesWhatItShould) {
  const DecisionVector rule = random_rules(1, 5).front();
  const RuleRun base = run_rule(built_in_description(), rule);
  // Taken from the built-in period, which holds for both runs because none of the cases changes
  // the period.
  const int days = period_days(built_in_description().period);
  const EffectCase cases[] = {
      {"a higher firm output lowers the guarantee to the share of days that reach it",
       [](CascadeDescription& d) { d.market.firm_output = 1000.0; },
       [days](const RuleRun& b, const RuleRun& c, const CascadeDescription& d) {
         int firm = 0;
         for (int s = 0; s < days; ++s) {
           // The base run's output can be used because firm output does not affect the operation.
           // The three stations are added in a fixed order, since rounding could tip a day across
           // the threshold, and a day at exactly 1000.0 counts.
           const auto& n = b.series.output;
           if ((n[1][s] + n[2][s]) + n[3][s] >= 1000.0) ++firm;
         }
         // A percentage: 730 such days out of 1000 would give 73000 / 1000 = 73.
         const double expected = (static_cast<double>(firm) * 100) / days;
         EXPECT_EQ(c.detail.scenario[1].guarantee_rate, expected);
         EXPECT_LT(expected, b.detail.scenario[1].guarantee_rate);
         EXPECT_GT(c.detail.objectives[1], b.detail.objectives[1]) << "f2 = 200 - guarantee";
         EXPECT_EQ(c.series.output[1], b.series.output[1]) << "the operation is unchanged";
         (void)d;
       }},
      {"a scenario of weight 0 drops its share of the weighted sums",
       [](CascadeDescription& d) { d.scenarios[3].weight = 0.0; },
       [](const RuleRun& b, const RuleRun& c, const CascadeDescription& d) {
         for (std::size_t k = 1; k < b.detail.scenario.size(); ++k) {
           EXPECT_EQ(c.detail.scenario[k].mean_annual_revenue,
                     b.detail.scenario[k].mean_annual_revenue);
         }
         // The base results are summed with the changed weights, so scenarios[3] still takes part
         // but adds nothing.
         EXPECT_EQ(c.detail.objectives, weighted(b.detail.scenario, d.scenarios));
         // This objective goes up when weighted revenue goes down, so a larger value is the worse
         // one.
         EXPECT_GT(c.detail.objectives[0], b.detail.objectives[0]) << "less weighted revenue";
       }},
      {"a higher demand level changes that scenario's revenue alone",
       [](CascadeDescription& d) { d.scenarios[0].demand_level = 6.8; },
       [](const RuleRun& b, const RuleRun& c, const CascadeDescription&) {
         EXPECT_NE(c.detail.scenario[1].mean_annual_revenue,
                   b.detail.scenario[1].mean_annual_revenue);
         // Starts at 2 because the edited scenarios[0] is result 1, which has to differ.
         for (std::size_t k = 2; k < b.detail.scenario.size(); ++k) {
           EXPECT_EQ(c.detail.scenario[k].mean_annual_revenue,
                     b.detail.scenario[k].mean_annual_revenue);
         }
       }},
      {"a lower summer upper bound holds reservoir 2 below it from May to September",
       [](CascadeDescription& d) { d.reservoir[2].may_sep.upper = 185.0; },
       [days](const RuleRun& b, const RuleRun& c, const CascadeDescription& d) {
         const Calendar cal = build_calendar(build_year_length(d.period));
         int above_before = 0;
         for (int s = 0; s < days; ++s) {
           if (cal[s].window != SeasonWindow::may_sep) continue;
           // Entry s + 1 is the level at the end of day s, so the window of day s sets its bound.
           EXPECT_LE(c.series.level[2][s + 1], 185.0) << "day " << s;
           if (b.series.level[2][s + 1] > 185.0) ++above_before;
         }
         // Without this the loop could pass merely because the level never got above 185 in those
         // months.
         EXPECT_GT(above_before, 0) << "the built-in bound let the level rise higher";
       }},
      {"another initial storage starts the period there, the level read from it",
       [](CascadeDescription& d) { d.reservoir[1].initial_storage = 3000.0; },
       [](const RuleRun& b, const RuleRun& c, const CascadeDescription&) {
         EXPECT_EQ(c.series.storage[1][0], 3000.0);
         EXPECT_EQ(b.series.storage[1][0], 3815.2);
         // Less storage, 3000 against 3815.2, must read as a lower level, which shows that the
         // first level is not a fixed number.
         EXPECT_LT(c.series.level[1][0], b.series.level[1][0]);
       }},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh description, so changes do not add up and every difference from the
    // shared base run comes from one number.
    CascadeDescription d = built_in_description();
    c.change(d);
    complete_description(d);
    c.check(base, run_rule(d, rule), d);
  }
}

}  // namespace
}  // namespace cascade
