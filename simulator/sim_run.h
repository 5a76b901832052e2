// One run of the simulator: a single rule through the market scenarios 1..K,
// with the per-day recording and the weighted results that only the simulator
// reports.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "evaluation.h"
#include "rule_curves.h"

namespace cascade {

// price_gap[k][d]: percent by which the model's price of scenario k (1..K) on
// day d lies above the reference price of that scenario and day; row 0 unused.
using PriceGapTable = std::vector<DailySeries>;

// The results that only the simulator writes. Every field starts at zero and
// accumulates over the whole run; the tables are sized by size_for.
struct RunSummary {
  // typical_year_revenue[k][t]: revenue of scenario k (1..K) in typical year t (1..3).
  std::vector<std::array<double, TYPICAL_YEARS + 1>> typical_year_revenue;
  WeightedResults weighted;  // revenue, guarantee rate, spill rate
  // Each scenario's own results, 1..K; element 0 unused.
  std::vector<ScenarioResult> scenario;
  double weighted_generation = 0.0;
  double weighted_price_gap = 0.0;
};

// The day-by-day values behind the result files: the model's arrays of the
// scenario just run (overwritten by the next one) and the price gap of all of them.
struct DaySeries {
  const CascadeSeries& cascade;
  const MarketSeries& market;
  const PriceGapTable& price_gap;
  const CascadeData& data;  // the period and its typical years
};

// Everything a simulator run works on; about two megabytes, so heap-allocate it.
struct SimulatorWorkspace {
  CascadeData data;
  EvaluationWorkspace model;
  PriceGapTable price_gap;
  RunSummary summary;
  // Sizes the tables for the loaded data's period and scenarios.
  void size_for_data();
};

// What the market step hands over every day of scenario `scenario`: the clamped
// price becomes that day's price gap against the reference price, and the day's
// energy adds to the scenario's energy total.
struct SimulatorRecorder {
  const CascadeData& data;
  PriceGapTable& price_gap;
  int scenario = 1;
  double cascade_energy_total = 0.0;

  void price_settled(int s, double price) {
    const double reference = data.cor_price[scenario][s];
    price_gap[scenario][s] = (price - reference) / reference * 100;
  }
  void energy_settled(double energy) { cascade_energy_total += energy; }
};

inline constexpr char RULE_FILE[] = "xinput.txt";

// Reads the 48 genes of a rule: the first 48 white-space separated numbers of
// `file`, anything after them ignored. Every gene must be a number in [0, 1].
// Returns the one-line message for the user, naming the file as `shown`, when
// the file cannot be read or a gene is missing, not a number or out of range.
std::optional<std::string> read_decision_vector(const std::filesystem::path& file,
                                                DecisionVector& genes, const std::string& shown);
// The same, the file shown as xinput.txt.
std::optional<std::string> read_decision_vector(const std::filesystem::path& file,
                                                DecisionVector& genes);

// The one-line message, naming the rule file as `shown`, when the rule's
// objectives on the data of `ws` are not finite numbers: the data set drives
// the model out of range. Found by the search's evaluation of the rule, before
// any result file is written.
// `objectives` receives the objectives as the search finds them.
std::optional<std::string> check_objectives_finite(const DecisionVector& genes,
                                                   SimulatorWorkspace& ws, const std::string& shown,
                                                   ObjectiveVector& objectives);

// Sum over scenarios and days of price_gap x scenario weight, divided by the days.
double weighted_price_gap(const PriceGapTable& price_gap, const CascadeData& data);

// Called after the series files of each scenario are written, while `days`
// still holds that scenario's daily values.
using ScenarioObserver = std::function<void(int scenario, const DaySeries& days)>;

class ReplacingFileSet;

// Runs the rule through scenarios 1 to K on the loaded data of `ws` and writes
// the 4K + 4 result files (28 for six scenarios) into `dir` as members of `files`, which the caller
// then commits, with any file of its own. A file that cannot be written does not stop the run;
// `files` keeps its failure, in the order of writing.
void simulate_rule(const DecisionVector& genes, SimulatorWorkspace& ws,
                   const std::filesystem::path& dir, ReplacingFileSet& files,
                   const ScenarioObserver& after_scenario = {});

}  // namespace cascade
