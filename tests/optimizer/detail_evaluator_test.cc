// The detail batch against each rule evaluated alone: the same bits for one
// worker and for several, batch after batch on the same workers, with the
// rule's own curves handed to the caller after each rule.
#include "detail_evaluator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixture_data.h"

namespace cascade {
namespace {

using testing::random_rules;

// What evaluating one rule alone, with a fresh workspace, gives.
struct AloneResult {
  RuleDetail detail;
  std::unique_ptr<RuleCurves> curves = std::make_unique<RuleCurves>();
};

void expect_same_detail(const RuleDetail& got, const RuleDetail& want, const std::string& where) {
  EXPECT_EQ(got.objectives, want.objectives) << where;
  ASSERT_EQ(got.scenario.size(), want.scenario.size()) << where;
  for (std::size_t k = 1; k < want.scenario.size(); ++k) {
    EXPECT_EQ(got.scenario[k].mean_annual_revenue, want.scenario[k].mean_annual_revenue) << where;
    EXPECT_EQ(got.scenario[k].guarantee_rate, want.scenario[k].guarantee_rate) << where;
    EXPECT_EQ(got.scenario[k].spill_rate, want.scenario[k].spill_rate) << where;
  }
}

class DetailEvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("detail_evaluator");
    testing::write_data_set(testing::fixture_data(), dir_);
    ASSERT_FALSE(data_set_.load(dir_));
    rules_ = random_rules(7, 20260407);
    for (const DecisionVector& rule : rules_) {
      const auto ws = std::make_unique<EvaluationWorkspace>();
      AloneResult& alone = alone_.emplace_back();
      alone.detail = evaluate_rule_fast_detail(*data_set_.prepared, rule, *ws);
      *alone.curves = ws->curves;
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  LoadedDataSet data_set_;
  std::vector<DecisionVector> rules_;
  std::vector<AloneResult> alone_;
};

TEST_F(DetailEvaluatorTest, EqualsEachRuleEvaluatedAloneForAnyWorkerCount) {
  for (const int workers : {1, 3}) {
    DetailEvaluator evaluator(workers);
    std::vector<RuleDetail> out(rules_.size());
    std::vector<RuleCurves> curves(rules_.size());
    std::vector<int> calls(rules_.size(), 0);
    evaluator.evaluate(data_set_, rules_, out, [&](std::size_t i, const EvaluationWorkspace& ws) {
      curves[i] = ws.curves;
      ++calls[i];
    });
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      const std::string where = std::to_string(workers) + " workers, rule " + std::to_string(i);
      expect_same_detail(out[i], alone_[i].detail, where);
      EXPECT_EQ(calls[i], 1) << where;
      EXPECT_TRUE(curves[i].res1 == alone_[i].curves->res1 &&
                  curves[i].res2 == alone_[i].curves->res2)
          << where;
    }

    // A later, smaller batch on the same workers, in another order.
    const std::vector<DecisionVector> again = {rules_[4], rules_[0]};
    std::vector<RuleDetail> second(again.size());
    evaluator.evaluate(data_set_, again, second);
    expect_same_detail(second[0], alone_[4].detail, std::to_string(workers) + " workers, again 0");
    expect_same_detail(second[1], alone_[0].detail, std::to_string(workers) + " workers, again 1");
  }
}

}  // namespace
}  // namespace cascade
