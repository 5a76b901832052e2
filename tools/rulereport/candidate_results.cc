#include "candidate_results.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "cascade_data.h"
#include "curve_knots.h"
#include "fast_evaluation.h"
#include "population.h"

namespace cascade {
namespace {

std::string absent_data_files(const std::filesystem::path& folder) {
  std::string absent;
  for (const std::string& name : data_file_names(DataSetKind::search)) {
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec)) continue;
    absent += (absent.empty() ? "" : ", ") + name;
  }
  return absent;
}

// subspan(1) skips element 0 of each curve, so the first knot describes element 1. Curve c goes to
// slot c - 1 for res1 and c + 3 for res2: res1[4] lands in slot 3 and res2[1] right after it in
// slot 4.
std::array<std::vector<long long>, RULE_CURVE_COUNT> knots_of(const RuleCurves& curves) {
  std::array<std::vector<long long>, RULE_CURVE_COUNT> knots;
  for (int c = 1; c <= 4; ++c) {
    knots[c - 1] = curve_knots(std::span(curves.res1[c]).subspan(1));
    knots[c + 3] = curve_knots(std::span(curves.res2[c]).subspan(1));
  }
  return knots;
}

CandidateResult evaluate_one(const PreparedDataSet& prepared, const DecisionVector& genes,
                             EvaluationWorkspace& ws) {
  const RuleDetail detail = evaluate_rule_fast_detail(prepared, genes, ws);
  CandidateResult result;
  result.objectives = detail.objectives;
  result.scenario = detail.scenario;
  result.curve_knots = knots_of(ws.curves);
  return result;
}

// Each thread takes the next candidate not yet taken; results land at the
// candidate's own index, so the thread count changes nothing but the time.
void evaluate_all(const PreparedDataSet& prepared, const std::vector<Candidate>& candidates,
                  int threads, std::vector<CandidateResult>& results) {
  results.assign(candidates.size(), CandidateResult{});
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    const auto ws = std::make_unique<EvaluationWorkspace>();
    for (std::size_t i = next++; i < candidates.size(); i = next++) {
      results[i] = evaluate_one(prepared, candidates[i].genes, *ws);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

// Digits after the decimal point of a number as written.
int decimals(const std::string& text) {
  // Counts only the digits right after the point: "12.340000" gives 6, "12" gives 0 and "1.5e3"
  // gives 1. The cap of 60 keeps the text within the buffer of printed_values.
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  std::size_t end = point + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return static_cast<int>(std::min<std::size_t>(end - point - 1, 60));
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
  // An empty list returns before a FrontTable of size 0 is made.
  if (candidates.empty()) return ranks;
  FrontTable fronts(static_cast<int>(candidates.size()));
  sort_fronts(members, fronts);
  // Reading the ranks back by index relies on sort_fronts leaving the members in candidate order.
  for (std::size_t i = 0; i < members.size(); ++i) ranks[i] = members[i].rank;
  return ranks;
}

std::array<std::string, VALUE_COUNT> printed_values(
    const ObjectiveVector& objectives, const std::array<std::string, VALUE_COUNT>& shown) {
  const double values[VALUE_COUNT] = {OBJECTIVE_BASE - objectives[0],
                                      OBJECTIVE_BASE - objectives[1], objectives[2]};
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
                                               const std::optional<DecisionVector>& rule,
                                               int threads, CandidateEvaluation& evaluation) {
  evaluation = CandidateEvaluation{};
  if (std::string absent = absent_data_files(folder); !absent.empty()) {
    evaluation.not_evaluated = "data files not found in the run folder: " + absent;
    return std::nullopt;
  }
  const auto data = std::make_unique<CascadeData>();
  if (auto error = load_data_set(folder, DataSetKind::search, *data)) return error->message;
  const auto prepared = std::make_unique<PreparedDataSet>(*data);
  evaluate_all(*prepared, candidates, std::max(1, threads), evaluation.results);
  if (rule) {
    const auto ws = std::make_unique<EvaluationWorkspace>();
    evaluation.rule_scenarios = evaluate_rule_fast_detail(*prepared, *rule, *ws).scenario;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto& shown = candidates[i].value_text;
    if (printed_values(evaluation.results[i].objectives, shown) != shown) {
      evaluation.differing.push_back(i);
    }
  }
  return std::nullopt;
}

}  // namespace cascade
