// The per-scenario results of many rules at once, on several threads.
#pragma once

#include <span>

#include "fast_evaluation.h"

namespace cascade {

// out[i] = evaluate_rule_fast_detail of rules[i], for every i, computed on up to
// `threads` threads, each with its own workspace. Every rule's result depends on
// that rule alone, so the results are the same for any number of threads.
void evaluate_detail_batch(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
                           int threads, std::span<RuleDetail> out);

}  // namespace cascade
