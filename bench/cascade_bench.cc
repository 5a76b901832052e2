// Timings of the cascade model on the sample data set (data/sample) and of
// the search's ranking machinery.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "cascade_problem.h"
#include "clearing_scan.h"
#include "evaluation.h"
#include "fast_evaluation.h"
#include "grouped_evaluation.h"
#include "market.h"
#include "population.h"
#include "release_solver.h"

namespace {

using namespace cascade;

const CascadeData& sample_data() {
  static const std::unique_ptr<CascadeData> data = [] {
    auto d = std::make_unique<CascadeData>();
    if (auto error = load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, *d)) {
      std::fprintf(stderr, "%s\n", error->message.c_str());
      std::exit(2);
    }
    return d;
  }();
  return *data;
}

DecisionVector random_rule(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  DecisionVector g;
  for (double& x : g) x = u(rng);
  return g;
}

void BM_EvaluateRuleLiteral(benchmark::State& state) {
  const CascadeData& data = sample_data();
  auto ws = std::make_unique<EvaluationWorkspace>();
  std::mt19937 rng(1);
  const DecisionVector g = random_rule(rng);
  for (auto _ : state) benchmark::DoNotOptimize(evaluate_rule(data, g, *ws));
}
BENCHMARK(BM_EvaluateRuleLiteral)->Unit(benchmark::kMillisecond);

void BM_EvaluateRuleFast(benchmark::State& state) {
  const CascadeData& data = sample_data();
  const PreparedDataSet prepared(data);
  auto ws = std::make_unique<EvaluationWorkspace>();
  std::mt19937 rng(1);
  const DecisionVector g = random_rule(rng);
  for (auto _ : state) benchmark::DoNotOptimize(evaluate_rule_fast(prepared, g, *ws));
}
BENCHMARK(BM_EvaluateRuleFast)->Unit(benchmark::kMillisecond);

// Rules of a search population (bench/search_rules.txt, the parents after 40
// generations on the sample data set): their zones and release searches are
// those that a search spends its time on, and rules of one population behave
// alike. The single-rule path and the grouped one are timed on the first 24,
// the batch evaluator on all 200, as many as a generation's children; with
// fewer the last rules of a batch, which one thread finishes while the other
// waits, weigh more than they do in a search.
constexpr int RULE_SET_SIZE = 24;
constexpr int GENERATION_SIZE = 200;

std::vector<DecisionVector> rule_set(int size = RULE_SET_SIZE) {
  std::ifstream in(CASCADE_BENCH_RULES);
  std::vector<DecisionVector> rules;
  std::string line;
  while (static_cast<int>(rules.size()) < size && std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream genes(line);
    DecisionVector g{};
    for (double& x : g) genes >> x;
    if (!genes) break;
    rules.push_back(g);
  }
  if (static_cast<int>(rules.size()) < size) {
    std::fprintf(stderr, "%s: needs %d rules of %d genes each\n", CASCADE_BENCH_RULES, size,
                 GENE_COUNT);
    std::exit(2);
  }
  return rules;
}

void BM_RuleSetSingle(benchmark::State& state) {
  const PreparedDataSet prepared(sample_data());
  auto ws = std::make_unique<EvaluationWorkspace>();
  const std::vector<DecisionVector> rules = rule_set();
  for (auto _ : state) {
    for (const DecisionVector& g : rules)
      benchmark::DoNotOptimize(evaluate_rule_fast(prepared, g, *ws));
  }
  state.SetItemsProcessed(state.iterations() * RULE_SET_SIZE);
}
BENCHMARK(BM_RuleSetSingle)->Unit(benchmark::kMillisecond);

// The rule set evaluated in groups of `lane_count` on `data`.
void time_grouped(benchmark::State& state, const CascadeData& data, int lane_count) {
  const PreparedDataSet prepared(data);
  RuleGroup group(lane_count);
  const std::vector<DecisionVector> rules = rule_set();
  std::vector<ObjectiveVector> out(rules.size());
  for (auto _ : state) {
    evaluate_rules_grouped(prepared, rules, out, group);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * RULE_SET_SIZE);
}

void BM_RuleSetGrouped(benchmark::State& state) {
  time_grouped(state, sample_data(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RuleSetGrouped)->DenseRange(1, MAX_GROUP_SIZE)->Unit(benchmark::kMillisecond);

// The grouped evaluation of the same 24 rules with the numbers built in (0)
// and read from the sample's cascade.toml (1): the same numbers either way, so
// the same speed is expected.
void BM_RuleSetDescribed(benchmark::State& state) {
  auto data = std::make_unique<CascadeData>(sample_data());
  if (state.range(0) == 0) data->description = built_in_description();
  time_grouped(state, *data, GROUP_SIZE);
}
BENCHMARK(BM_RuleSetDescribed)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The search's batch evaluator on a generation's worth of rules, on
// `workers` threads with groups of `group` rules (1: one rule at a time), the
// data set read once (0, ruleopt) or watched for changes (1, rulesearch), with
// the refresh that the search makes before every batch.
// Wall time: the workers' threads are not the benchmark's.
void BM_ProblemBatch(benchmark::State& state) {
  CascadeProblemSettings settings;
  settings.data_dir = CASCADE_SAMPLE_DIR;
  settings.reload = state.range(2) == 0 ? DataReload::once : DataReload::when_changed;
  settings.worker_count = static_cast<int>(state.range(0));
  settings.group_size = static_cast<int>(state.range(1));
  CascadeProblem problem(settings);
  if (problem.refresh()) {
    state.SkipWithError("cannot read the sample data set");
    return;
  }
  std::vector<double> genes;
  for (const DecisionVector& g : rule_set(GENERATION_SIZE)) {
    genes.insert(genes.end(), g.begin(), g.end());
  }
  std::vector<Objectives> out(GENERATION_SIZE);
  for (auto _ : state) {
    if (problem.refresh()) {
      state.SkipWithError("cannot read the sample data set");
      return;
    }
    problem.evaluate({genes, GENE_COUNT}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * GENERATION_SIZE);
}
BENCHMARK(BM_ProblemBatch)
    ->ArgsProduct({{1, 2}, {1, GROUP_SIZE}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The literal evaluation as the search did it: the data set read anew first.
void BM_LoadAndEvaluateLiteral(benchmark::State& state) {
  auto data = std::make_unique<CascadeData>();
  auto ws = std::make_unique<EvaluationWorkspace>();
  std::mt19937 rng(1);
  const DecisionVector g = random_rule(rng);
  for (auto _ : state) {
    load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, *data);
    benchmark::DoNotOptimize(evaluate_rule(*data, g, *ws));
  }
}
BENCHMARK(BM_LoadAndEvaluateLiteral)->Unit(benchmark::kMillisecond);

void BM_LoadDataSet(benchmark::State& state) {
  auto d = std::make_unique<CascadeData>();
  for (auto _ : state)
    benchmark::DoNotOptimize(load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, *d));
}
BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond);

// Reservoir 1's search for 800 MW (zone 2) from its initial storage.
void BM_SolveRelease(benchmark::State& state) {
  const CascadeData& data = sample_data();
  const ReservoirDescription& reservoir = data.description.reservoir[1];
  const SolverVariant& variant = reservoir.zone_solver[1];
  double inflow = 500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        solve_release(variant, data, reservoir.initial_storage, inflow, inflow));
    inflow = inflow < 5000 ? inflow + 37 : 500;
  }
}
BENCHMARK(BM_SolveRelease);

void BM_SolveReleaseFast(benchmark::State& state) {
  const CascadeData& data = sample_data();
  const ReservoirDescription& reservoir = data.description.reservoir[1];
  const SolverVariant& variant = reservoir.zone_solver[1];
  const FastLookups lookups(data);
  double inflow = 500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookups.solve(variant, reservoir.initial_storage, inflow, inflow));
    inflow = inflow < 5000 ? inflow + 37 : 500;
  }
}
BENCHMARK(BM_SolveReleaseFast);

void BM_MarketClearingPrice(benchmark::State& state) {
  const MarketDescription& m = built_in_description().market;
  double energy = 0.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(market_clearing_price(m, energy, 5.0, 0.9, m.demand_slope, 6.525));
    energy = energy < 0.7 ? energy + 0.001 : 0.3;
  }
}
BENCHMARK(BM_MarketClearingPrice);

// The built-in description's six scenarios, their demand levels rising.
void BM_ClearingScanSixScenarios(benchmark::State& state) {
  const CascadeDescription& description = built_in_description();
  const MarketDescription& m = description.market;
  const ScanConstants constants(m);
  const int count = description.scenario_count();
  std::vector<double> demand, price(count);
  for (const ScenarioDescription& scenario : description.scenarios) {
    demand.push_back(scenario.demand_level);
  }
  double energy = 0.3;
  for (auto _ : state) {
    const ClearingScan scan(constants, supply_offset(m, energy, 5.0, 0.9));
    scan.clamped_prices(demand.data(), price.data(), count);
    benchmark::DoNotOptimize(price.data());
    energy = energy < 0.7 ? energy + 0.001 : 0.3;
  }
}
BENCHMARK(BM_ClearingScanSixScenarios);

// The fast non-dominated sort and crowding of a combined population of 400.
void BM_SortFronts400(benchmark::State& state) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Individual> members(400);
  for (Individual& m : members) {
    // Points near a curved front, so that there are several fronts of many members.
    const double a = u(rng), b = u(rng), lift = 0.2 * u(rng);
    m.objectives = {a + lift, (1 - a) * b + lift, (1 - a) * (1 - b) + lift};
  }
  FrontTable fronts(400);
  for (auto _ : state) {
    sort_fronts(members, fronts);
    for (int f = 0; f < fronts.front_count(); ++f) assign_crowding(members, fronts.front(f));
    benchmark::DoNotOptimize(fronts.front_count());
  }
}
BENCHMARK(BM_SortFronts400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
