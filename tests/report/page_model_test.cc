// The report page's model against the programs: its values equal the search's
// evaluation and its daily series the simulator's, to the last bit, on the
// sample data set read from texts as the page hands them over.
#include "page_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cascade_data.h"
#include "evaluation.h"
#include "fixture_data.h"
#include "replacing_file_set.h"
#include "sim_run.h"

namespace cascade {
namespace {

using testing::fixture_data;
using testing::fresh_temp_dir;
using testing::random_rules;
using testing::write_data_set;

const std::filesystem::path SAMPLE = CASCADE_SAMPLE_DIR;

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

DecisionVector sample_rule() {
  DecisionVector genes{};
  std::istringstream in(text_of(SAMPLE / "xinput.txt"));
  for (double& g : genes) in >> g;
  return genes;
}

std::vector<DecisionVector> rules_to_check() {
  std::vector<DecisionVector> rules = random_rules(3, 37);
  rules.push_back(sample_rule());
  DecisionVector ends{};
  for (int i = 0; i < GENE_COUNT; ++i) ends[i] = i % 2;
  rules.push_back(ends);
  return rules;
}

class PageModelOnTheSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(page.load(SAMPLE.string(), text_of(SAMPLE / "cascade.toml")), std::nullopt);
    ASSERT_EQ(load_data_set(SAMPLE, DataSetKind::simulator, simulator->data), std::nullopt);
  }
  PageModel page;
  std::unique_ptr<SimulatorWorkspace> simulator = std::make_unique<SimulatorWorkspace>();
};

TEST_F(PageModelOnTheSample, ValuesEqualTheSearchsEvaluationAndTheSimulatorsScenarios) {
  EvaluationWorkspace ws;
  for (const DecisionVector& genes : rules_to_check()) {
    const RuleDetail detail = page.evaluate(genes);
    const ObjectiveVector literal = evaluate_rule(simulator->data, genes, ws);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(detail.objectives[i], literal[i]);
    simulator->summary = RunSummary{};
    ReplacingFileSet files;
    simulate_rule(genes, *simulator, fresh_temp_dir("page_model_values"), files);
    for (int k = 1; k <= page.scenarios(); ++k) {
      const ScenarioResult& run = simulator->summary.scenario[k];
      EXPECT_EQ(detail.scenario[k].mean_annual_revenue, run.mean_annual_revenue) << k;
      EXPECT_EQ(detail.scenario[k].guarantee_rate, run.guarantee_rate) << k;
      EXPECT_EQ(detail.scenario[k].spill_rate, run.spill_rate) << k;
    }
  }
}

TEST_F(PageModelOnTheSample, DailySeriesEqualTheSimulatorsOfEveryScenario) {
  for (const DecisionVector& genes : rules_to_check()) {
    const PageOperation& op = page.simulate(genes);
    int scenarios_seen = 0;
    const ScenarioObserver compare = [&](int k, const DaySeries& days) {
      ++scenarios_seen;
      const CascadeSeries& s = days.cascade;
      for (int d = 0; d < page.days(); ++d) {
        for (int r = 1; r <= 3; ++r) {
          ASSERT_EQ(op.level[r][d], s.level[r][d]) << "level " << r << " day " << d;
          ASSERT_EQ(op.release[r][d], s.release[r][d]) << "release " << r << " day " << d;
        }
        ASSERT_EQ(op.output[d], (s.output[1][d] + s.output[2][d]) + s.output[3][d]) << d;
        ASSERT_EQ(op.price[k][d], days.market.price[d]) << "scenario " << k << " day " << d;
      }
    };
    simulator->summary = RunSummary{};
    ReplacingFileSet files;
    simulate_rule(genes, *simulator, fresh_temp_dir("page_model_series"), files, compare);
    EXPECT_EQ(scenarios_seen, page.scenarios());
    const RuleCurves simulated = op.curves;
    const RuleCurves& drawn = page.draw_curves(genes);
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(simulated.res1[c], simulator->model.curves.res1[c]) << c;
      EXPECT_EQ(simulated.res2[c], simulator->model.curves.res2[c]) << c;
      EXPECT_EQ(drawn.res1[c], simulated.res1[c]) << c;
      EXPECT_EQ(drawn.res2[c], simulated.res2[c]) << c;
    }
  }
}

TEST(PageModel, WithoutADescriptionReadsTheBuiltInNumbersAsTheProgramsDo) {
  const std::filesystem::path dir = fresh_temp_dir("page_model_built_in");
  write_data_set(fixture_data(), dir);
  PageModel page;
  ASSERT_EQ(page.load(dir.string(), ""), std::nullopt);
  CascadeData data;
  ASSERT_EQ(load_data_set(dir, DataSetKind::search, data), std::nullopt);
  EvaluationWorkspace ws;
  for (const DecisionVector& genes : random_rules(2, 5)) {
    EXPECT_EQ(page.evaluate(genes).objectives, evaluate_rule(data, genes, ws));
  }
}

TEST(PageModel, RefusesWhatTheProgramsRefuseWithTheirMessage) {
  const std::filesystem::path dir = fresh_temp_dir("page_model_refusals");
  write_data_set(fixture_data(), dir);
  struct Case {
    const char* what;
    std::string description;
    const char* removed;
    const char* message_part;
  };
  const Case cases[] = {
      {"a description that is no TOML", "[period", nullptr, "cascade.toml"},
      {"a description with a key too many", text_of(SAMPLE / "cascade.toml") + "\nextra = 1\n",
       nullptr, "extra"},
      {"a missing data file", "", "TGRZQ_2.txt", "The TGRZQ_2.txt can not be opened!"},
  };
  for (const Case& c : cases) {
    if (c.removed) std::filesystem::remove(dir / c.removed);
    PageModel page;
    const auto failure = page.load(dir.string(), c.description);
    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_NE(failure->find(c.message_part), std::string::npos) << c.what << ": " << *failure;
  }
}

}  // namespace
}  // namespace cascade
