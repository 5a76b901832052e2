// The robust search's problem: a rule's objectives are its robustness
// measures over the search's records, to the last bit what rulerobust's
// columns give for it on the same records, on any number of threads.
#include "robust_evaluator.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixture_data.h"
#include "record_evaluation.h"

namespace cascade {
namespace {

constexpr int RECORDS = 3;

struct Ranked {
  RecordSettings settings;
  const char* measures;
  const char* require;  // "" for none
};

RecordMaker fitted_maker(const CascadeData& data, const RecordSettings& settings) {
  std::optional<std::string> problem;
  RecordMaker maker(data, settings, problem);
  EXPECT_EQ(problem, std::nullopt);
  return maker;
}

RobustRanking ranking_of(const Ranked& c) {
  RobustRanking ranking;
  if (*c.require != '\0') {
    EXPECT_EQ(parse_requirements(c.require, ranking.requirements), std::nullopt);
  }
  EXPECT_EQ(parse_robust_measures(c.measures, !ranking.requirements.empty(), ranking.measures),
            std::nullopt);
  return ranking;
}

// What rulerobust computes for the rules: their values on each record by the
// record evaluator, every candidate's row of robustness.csv, its columns
// minimised.
std::vector<Objectives> rulerobust_objectives(const CascadeData& data, const RecordMaker& maker,
                                              const std::vector<DecisionVector>& rules,
                                              const RobustRanking& ranking) {
  const int n = static_cast<int>(rules.size());
  std::vector<int> positions;
  for (int c = 0; c < n; ++c) positions.push_back(c);
  RecordEvaluator evaluator(data, rules, positions, 2);
  std::vector<RecordValues> historical(n), values(static_cast<std::size_t>(n) * RECORDS), one(n);
  EXPECT_EQ(evaluator.evaluate_historical(historical), std::nullopt);
  InflowRecord record;
  for (int r = 0; r < RECORDS; ++r) {
    maker.make(r, record);
    EXPECT_EQ(evaluator.evaluate(record, one, "record"), std::nullopt);
    for (int c = 0; c < n; ++c) values[static_cast<std::size_t>(c) * RECORDS + r] = one[c];
  }
  const std::vector<RobustnessRow> rows =
      robustness_rows(positions, historical, values, RECORDS, ranking.requirements);
  std::vector<Objectives> out(n);
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < ROBUST_OBJECTIVES; ++k)
      out[c][k] = minimised(ranking.measures[k], measure_value(rows[c], ranking.measures[k]));
  return out;
}

std::vector<double> laid_out(const std::vector<DecisionVector>& rules) {
  std::vector<double> genes;
  for (const DecisionVector& rule : rules) genes.insert(genes.end(), rule.begin(), rule.end());
  return genes;
}

TEST(RobustEvaluator, ObjectivesAreRulerobustsColumnsOnTheSameRecordsOnAnyThreads) {
  const CascadeData data = testing::fixture_data();
  const Ranked cases[] = {
      {{.method = RecordMethod::bootstrap, .seed = 7}, DEFAULT_ROBUST_OBJECTIVES, ""},
      {{.method = RecordMethod::generator, .seed = 2, .inflow_scale = 0.9, .spread = 1.2},
       "historical_revenue,share_meeting,sd_spill",
       "guarantee>=60,spill<=40"},
      {{.method = RecordMethod::bootstrap, .seed = 1},
       "mean_revenue,worst_guarantee,worst_spill",
       ""},
  };
  // More rules than lanes and threads, so that lanes change candidates.
  const std::vector<DecisionVector> rules = testing::random_rules(11, 5);
  const std::vector<double> genes = laid_out(rules);
  for (const Ranked& c : cases) {
    const RecordMaker maker = fitted_maker(data, c.settings);
    const RobustRanking ranking = ranking_of(c);
    const SearchRecords records(data, maker, RECORDS);
    const std::vector<Objectives> expected = rulerobust_objectives(data, maker, rules, ranking);
    for (int threads : {1, 2, 4}) {
      RobustEvaluator evaluator(records, ranking, threads);
      std::vector<Objectives> got(rules.size());
      ASSERT_EQ(evaluator.evaluate({genes, GENE_COUNT}, got), std::nullopt);
      for (std::size_t i = 0; i < rules.size(); ++i)
        for (int k = 0; k < ROBUST_OBJECTIVES; ++k)
          EXPECT_EQ(got[i][k], expected[i][k])
              << c.measures << ", " << threads << " threads, rule " << i << ", objective " << k;
      // A second batch on the same workers gives the same again.
      std::vector<Objectives> again(rules.size());
      ASSERT_EQ(evaluator.evaluate({genes, GENE_COUNT}, again), std::nullopt);
      EXPECT_EQ(again, got);
    }
  }
}

TEST(RobustEvaluator, ARecordThatDrivesTheModelOutOfRangeFailsTheBatchNamingIt) {
  // A local inflow of 1e308 on the first day of every hydrological year: every
  // bootstrap record holds it.
  CascadeData data = testing::fixture_data();
  const HydroYears years = hydro_years(data);
  for (int first : years.first_day) data.local_inflow_2[first] = 1e308;
  const RecordMaker maker = fitted_maker(data, {});
  const SearchRecords records(data, maker, RECORDS);
  RobustEvaluator evaluator(records, ranking_of({{}, DEFAULT_ROBUST_OBJECTIVES, ""}), 2);
  const std::vector<double> genes = laid_out(testing::random_rules(3, 1));
  std::vector<Objectives> got(3);
  EXPECT_EQ(evaluator.evaluate({genes, GENE_COUNT}, got).value_or(""),
            "Record 1 of the search drives the model out of range for a rule: run rulecheck on "
            "the data set, or ask less of the records (--inflow-scale, --spread)");
}

}  // namespace
}  // namespace cascade
