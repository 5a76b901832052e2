// The per-scenario results of many rules at once, on several threads.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "fast_evaluation.h"

namespace cascade {

// A data set loaded once, with its look-ups prepared for the fast evaluation.
struct PreparedData {
  std::unique_ptr<CascadeData> data = std::make_unique<CascadeData>();
  std::optional<PreparedDataSet> prepared;

  // The loader's failure.
  std::optional<Failure> load(const std::filesystem::path& dir);
};

// out[i] = evaluate_rule_fast_detail of rules[i], for every i, computed on up to
// `threads` threads, each with its own workspace. Every rule's result depends on
// that rule alone, so the results are the same for any number of threads.
void evaluate_detail_batch(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
                           int threads, std::span<RuleDetail> out);

}  // namespace cascade
