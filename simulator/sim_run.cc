/*
 * Reads a rule from text, tests it with one evaluation and then runs it day by day through the
 * market scenarios to produce the result files. The data must be loaded into the workspace before
 * the evaluation or the simulation is called. Both work in the same model workspace, and each
 * scenario overwrites the daily series of the one before, so a scenario's values have to be
 * written or observed before the next one starts. Problems with the rule come back as one-line
 * messages, while write failures stay in the file set.
 */
#include "sim_run.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "daily_step.h"
#include "data_text.h"
#include "finite_objectives.h"
#include "result_files.h"

namespace cascade {

namespace {

// Splits at white space as the formatted reader does; returns the next number
// token and advances `pos`, or an empty view at the end of the text.
std::string_view next_token(std::string_view text, std::size_t& pos) {
  // std::isspace is undefined for negative values other than EOF, hence the cast for bytes above
  // 127.
  const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (pos < text.size() && is_space(text[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && !is_space(text[pos])) ++pos;
  // At the end of the text `start` equals the size, for which substr gives an empty view. The view
  // points into the caller's text, which must stay alive and unchanged.
  return text.substr(start, pos - start);
}

// A whole token as a double; nullopt when any part of it is not a number.
std::optional<double> parse_number(std::string_view token) {
  // strtod needs a terminated string, which a view into the middle of the file is not.
  const std::string text(token);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // "0.5x" stops at the x and is refused. "nan" and "inf" pass here and are left to the caller's
  // range test. An empty token would pass as 0, so the caller tests for that first.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// `i` counts from 0, so i = 0 in xinput.txt reads "xinput.txt: number 1 (gene 0)".
std::string gene_label(const std::string& file, int i) {
  return file + ": number " + std::to_string(i + 1) + " (gene " + std::to_string(i) + ")";
}

}  // namespace

std::optional<std::string> read_decision_vector(const std::filesystem::path& file,
                                                DecisionVector& genes) {
  return read_decision_vector(file, genes, RULE_FILE);
}

std::optional<std::string> read_decision_vector(const std::filesystem::path& file,
                                                DecisionVector& genes, const std::string& shown) {
  std::string text;
  const WholeFileRead read = read_whole_text(file, text);
  if (!read.refusal.empty()) return "The " + shown + " can not be opened: " + read.refusal;
  if (!read.read) return "The " + shown + " can not be opened!";

  std::size_t pos = 0;
  // Genes are stored as they are read, so after an error the earlier ones are already overwritten
  // and `genes` is usable only when nullopt is returned. A file of 47 numbers fails at i = 47,
  // which is also the count the message gives.
  for (int i = 0; i < GENE_COUNT; ++i) {
    const std::string_view token = next_token(text, pos);
    if (token.empty()) {
      return gene_label(shown, i) + " is missing: the file holds " + std::to_string(i) +
             " numbers, a rule needs " + std::to_string(GENE_COUNT);
    }
    const std::optional<double> value = parse_number(token);
    if (!value) return gene_label(shown, i) + " is not a number: " + quoted_token(token);
    // A gene outside [0, 1] would place curve anchors outside the year; NaN fails both tests.
    if (!(*value >= 0.0 && *value <= 1.0)) {
      return gene_label(shown, i) + " is " + quoted_token(token) + ", not in [0, 1]";
    }
    genes[i] = *value;
  }
  return std::nullopt;
}

std::optional<std::string> check_objectives_finite(const DecisionVector& genes,
                                                   SimulatorWorkspace& ws, const std::string& shown,
                                                   ObjectiveVector& objectives) {
  // `objectives` is set even when the result is refused.
  objectives = evaluate_rule(ws.data, genes, ws.model);
  if (objectives_finite(objectives)) return std::nullopt;
  return not_finite_message("The rule of " + shown);
}

void SimulatorWorkspace::size_for_data() {
  // One row more than there are scenarios lets the tables be indexed by scenario number: six
  // scenarios give rows 0 to 6. The weighted sums in `summary` are not cleared here, so they must
  // still be zero when a run starts.
  const int rows = data.description.scenario_count() + 1;
  price_gap.assign(rows, DailySeries(data.days, 0.0));
  summary.typical_year_revenue.assign(rows, {});
  summary.scenario.assign(rows, {});
}

// The sum is not divided by the weights: one scenario of weight 0.5 with gaps of 2 and 4 percent
// on two days gives (1 + 2) / 2 = 1.5. The period must have at least one day.
double weighted_price_gap(const PriceGapTable& price_gap, const CascadeData& data) {
  double sum = 0.0;
  for (int k = 1; k <= data.description.scenario_count(); ++k) {
    const double w = data.description.scenario_weight(k);
    for (int d = 0; d < data.days; ++d) sum += price_gap[k][d] * w;
  }
  return sum / static_cast<double>(data.days);
}

namespace {

// Adds one scenario's results to the weighted sums, each as x * w + previous.
void add_scenario_to_summary(RunSummary& summary, const ScenarioResult& result,
                             double mean_annual_generation, int scenario, double weight) {
  add_weighted(summary.weighted, result, weight);
  summary.scenario[scenario] = result;
  summary.weighted_generation = mean_annual_generation * weight + summary.weighted_generation;
}

}  // namespace

void simulate_rule(const DecisionVector& genes, SimulatorWorkspace& ws,
                   const std::filesystem::path& dir, ReplacingFileSet& files,
                   const ScenarioObserver& after_scenario) {
  EvaluationWorkspace& m = ws.model;
  const CascadeDescription& description = ws.data.description;
  // The curves are built from the decoded parameters, so decoding comes first.
  m.params = decode_rule(genes, description);
  build_rule_curves(m.params, description, m.curves);

  const YearLengthTable year_length = build_year_length(description.period);
  ws.size_for_data();
  set_initial_state(ws.data, m.series);
  m.market.size_for(ws.data.days);
  // The sums have to be zero before scenario 1; the end of the loop clears them for each later
  // one.
  reset_scenario_sums(m.totals, m.market_totals);

  OperationContext ctx{ws.data, m.curves, m.series, m.totals};
  // Holds references, so this one object shows whichever scenario was run last.
  const DaySeries days{m.series, m.market, ws.price_gap, ws.data};
  for (int k = 1; k <= description.scenario_count(); ++k) {
    // Scenario numbers start at 1 but the vector at 0, so k = 1 takes scenarios[0].
    const ScenarioDescription& scenario = description.scenarios[k - 1];
    // A new recorder per scenario restarts the energy total at zero, while the price gaps go to
    // row k of the shared table and outlast the loop.
    SimulatorRecorder recorder{ws.data, ws.price_gap, k};
    simulate_days(ctx, year_length, scenario.demand_level, m.market, m.market_totals, recorder);
    // Must be taken before the sums are reset at the end of the loop body.
    const ScenarioResult result = scenario_result(m.totals, m.market_totals, ws.data);
    const double mean_annual_generation = recorder.cascade_energy_total / description.period.years;
    write_scenario_series(dir, k, days, ws.summary, files);
    if (after_scenario) after_scenario(k, days);
    add_scenario_to_summary(ws.summary, result, mean_annual_generation, k, scenario.weight);
    reset_scenario_sums(m.totals, m.market_totals);
  }

  // Needs the gaps of every scenario, and must be stored before the summary files are written from
  // `summary`.
  ws.summary.weighted_price_gap = weighted_price_gap(ws.price_gap, ws.data);
  write_summary_files(dir, ws.summary, files);
  write_rule_curve_files(dir, m.curves, files);
}

}  // namespace cascade
