#include "candidate_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cascade_data.h"
#include "curve_knots.h"
#include "data_text.h"
#include "detail_evaluator.h"
#include "finite_objectives.h"
#include "loaded_data_set.h"
#include "message_text.h"
#include "population.h"
#include "run_inputs.h"
#include "sim_run.h"

namespace cascade {
namespace {

std::string absent_data_files(const std::filesystem::path& folder) {
  std::string absent;
  for (const std::string& name : data_file_names(DataSetKind::search)) {
    if (something_is_at(folder / name)) continue;
    absent += (absent.empty() ? "" : ", ") + name;
  }
  return absent;
}

std::array<std::vector<long long>, RULE_CURVE_COUNT> knots_of(const RuleCurves& curves) {
  std::array<std::vector<long long>, RULE_CURVE_COUNT> knots;
  for (int c = 1; c <= 4; ++c) {
    knots[c - 1] = curve_knots(std::span(curves.res1[c]).subspan(1));
    knots[c + 3] = curve_knots(std::span(curves.res2[c]).subspan(1));
  }
  return knots;
}

// Each candidate's result lands at the candidate's own index, so the thread
// count changes nothing but the time.
std::vector<CandidateResult> evaluate_all(DetailEvaluator& evaluator, const LoadedDataSet& data_set,
                                          const std::vector<Candidate>& candidates,
                                          const std::optional<ExactResults>& exact) {
  std::vector<DecisionVector> rules;
  rules.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    rules.push_back(exact ? exact->candidates[i].genes : candidates[i].genes);
  }
  std::vector<RuleDetail> details(rules.size());
  std::vector<CandidateResult> results(rules.size());
  evaluator.evaluate(data_set, rules, details, [&](std::size_t i, const EvaluationWorkspace& ws) {
    results[i].curve_knots = knots_of(ws.curves);
  });
  for (std::size_t i = 0; i < rules.size(); ++i) {
    results[i].objectives = details[i].objectives;
    results[i].scenario = details[i].scenario;
  }
  return results;
}

// The message for the first candidate, or else the rule, whose objectives are
// not finite numbers; such values must not reach the page.
std::optional<std::string> not_finite_result(const std::filesystem::path& folder,
                                             const std::vector<CandidateResult>& results,
                                             const std::optional<RuleDetail>& rule) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (objectives_finite(results[i].objectives)) continue;
    return not_finite_message("the candidate at position " + std::to_string(i) + " of " +
                              message_name((folder / POPULATION_FILE).string()));
  }
  if (rule && !objectives_finite(rule->objectives)) {
    return not_finite_message("the rule of " + message_name((folder / RULE_FILE).string()));
  }
  return std::nullopt;
}

// Digits after the decimal point of a number as written.
int decimals(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  std::size_t end = point + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return static_cast<int>(std::min<std::size_t>(end - point - 1, 60));
}

// Which candidates differ from the values the search listed, and by how
// much at most.
void compare_with_listed(const std::vector<Candidate>& candidates,
                         const std::optional<ExactResults>& exact,
                         CandidateEvaluation& evaluation) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ObjectiveVector& o = evaluation.results[i].objectives;
    const std::array<double, VALUE_COUNT> recomputed = shown_values(o);
    const auto& listed = exact ? exact->candidates[i].values : candidates[i].values;
    const auto& shown = candidates[i].value_text;
    bool differs = exact ? false : printed_values(o, shown) != shown;
    for (int v = 0; v < VALUE_COUNT; ++v) {
      const double difference = recomputed[v] - listed[v];
      differs = differs || (exact && difference != 0.0);
      if (std::fabs(difference) > std::fabs(evaluation.largest_difference[v])) {
        evaluation.largest_difference[v] = difference;
      }
    }
    if (differs) evaluation.differing.push_back(i);
  }
}

}  // namespace

std::vector<int> front_ranks(const std::vector<Candidate>& candidates) {
  // Negated revenue and guarantee rate are minimised like the spill rate;
  // negation keeps every comparison exact.
  std::vector<Individual> members(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto& v = candidates[i].values;
    members[i].objectives = {-v[0], -v[1], v[2]};
  }
  std::vector<int> ranks(candidates.size(), 0);
  if (candidates.empty()) return ranks;
  FrontTable fronts(static_cast<int>(candidates.size()));
  sort_fronts(members, fronts);
  for (std::size_t i = 0; i < members.size(); ++i) ranks[i] = members[i].rank;
  return ranks;
}

std::array<std::string, VALUE_COUNT> printed_values(
    const ObjectiveVector& objectives, const std::array<std::string, VALUE_COUNT>& shown) {
  const std::array<double, VALUE_COUNT> values = shown_values(objectives);
  std::array<std::string, VALUE_COUNT> text;
  for (int i = 0; i < VALUE_COUNT; ++i) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals(shown[i]), values[i]);
    text[i] = buffer;
  }
  return text;
}

std::optional<std::string> evaluate_candidates(const std::filesystem::path& folder,
                                               const std::vector<Candidate>& candidates,
                                               const std::optional<ExactResults>& exact,
                                               const std::optional<DecisionVector>& rule,
                                               int threads, CandidateEvaluation& evaluation) {
  evaluation = CandidateEvaluation{};
  if (std::string absent = absent_data_files(folder); !absent.empty()) {
    evaluation.not_evaluated = "data files not found in the run folder: " + absent;
    return std::nullopt;
  }
  LoadedDataSet data_set;
  if (auto failure = data_set.load(folder)) {
    return message_name(folder.string()) + ": the data set: " + failure->message;
  }
  DetailEvaluator evaluator(threads);
  std::vector<CandidateResult> results = evaluate_all(evaluator, data_set, candidates, exact);
  std::optional<RuleDetail> rule_detail;
  if (rule) {
    rule_detail.emplace();
    evaluator.evaluate(data_set, std::span(&*rule, 1), std::span(&*rule_detail, 1));
  }
  if (auto failure = not_finite_result(folder, results, rule_detail)) return failure;
  evaluation.results = std::move(results);
  if (rule_detail) evaluation.rule_scenarios = rule_detail->scenario;
  evaluation.exact_genes = exact.has_value();
  compare_with_listed(candidates, exact, evaluation);
  return std::nullopt;
}

}  // namespace cascade
