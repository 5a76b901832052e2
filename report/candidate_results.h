// Every candidate of the final population evaluated again, at report time, on
// the data set of the run folder: its weighted objectives, its results in each
// market scenario and its eight rule curves in compact form, and its front rank.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "evaluation.h"
#include "exact_results.h"
#include "population_file.h"

namespace cascade {

inline constexpr int RULE_CURVE_COUNT = 8;  // reservoir 1 curves 1..4, then reservoir 2

struct CandidateResult {
  ObjectiveVector objectives{};
  std::vector<ScenarioResult> scenario;  // index 1..K; 0 unused
  // Knots (see curve_knots.h) of res1[1..4], then res2[1..4].
  std::array<std::vector<long long>, RULE_CURVE_COUNT> curve_knots;
};

// What the report knows about the candidates beyond what My_NSGA2.txt holds.
struct CandidateEvaluation {
  // Why the candidates were not evaluated (data files not found), or empty.
  std::string not_evaluated;
  std::vector<CandidateResult> results;  // by position in the file; empty when not evaluated
  // Whether the candidates were evaluated with the exact genes of the
  // search (My_NSGA2.exact.csv) rather than the six-decimal ones.
  bool exact_genes = false;
  // Candidates (indices) whose recomputed values differ from the search's:
  // with the exact genes, from the exact values to the last bit; otherwise
  // when printed as the file prints them.
  std::vector<std::size_t> differing;
  // The largest difference, recomputed less listed, of f1, f2 and f3 over all
  // candidates (by size, with its sign), from the exact values when there are
  // any, else from the file's.
  std::array<double, VALUE_COUNT> largest_difference{};
  // The per-scenario results of the rule of xinput.txt, when it was given.
  std::optional<std::vector<ScenarioResult>> rule_scenarios;  // index 1..K
};

// Front rank (1 = first front) of every candidate, by the values as the file
// shows them: higher revenue and guarantee rate and lower spill rate are better.
std::vector<int> front_ranks(const std::vector<Candidate>& candidates);

// Loads the search's data set from `folder` once and evaluates every candidate
// (with its exact genes from `exact` when given), and `rule` when given, on
// `threads` threads. The results do not depend on the thread count. When
// any data file is absent the candidates are not evaluated and
// `not_evaluated` names the absent files. Returns the one-line message (with
// the folder) of a data file that is there but malformed, or of the first
// candidate (else the rule) whose objectives are not finite numbers: the data
// set drives the model out of range, and `evaluation` is then left without
// results.
std::optional<std::string> evaluate_candidates(const std::filesystem::path& folder,
                                               const std::vector<Candidate>& candidates,
                                               const std::optional<ExactResults>& exact,
                                               const std::optional<DecisionVector>& rule,
                                               int threads, CandidateEvaluation& evaluation);

// The three values of `objectives` as the file shows them (200 - f1, 200 - f2
// and f3), each printed with as many decimals as `shown` has ("%lf": six).
std::array<std::string, VALUE_COUNT> printed_values(
    const ObjectiveVector& objectives, const std::array<std::string, VALUE_COUNT>& shown);

}  // namespace cascade
