#include "detail_batch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace cascade {

std::optional<Failure> PreparedData::load(const std::filesystem::path& dir) {
  prepared.reset();
  if (auto failure = load_data_set(dir, DataSetKind::search, *data)) return failure;
  prepared.emplace(*data);
  return std::nullopt;
}

void evaluate_detail_batch(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
                           int threads, std::span<RuleDetail> out) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    auto ws = std::make_unique<EvaluationWorkspace>();
    for (std::size_t i = next++; i < rules.size(); i = next++) {
      out[i] = evaluate_rule_fast_detail(prepared, rules[i], *ws);
    }
  };
  const int helpers =
      static_cast<int>(std::min<std::size_t>(std::max(threads, 1), rules.size())) - 1;
  std::vector<std::jthread> pool;
  for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
  work();
}

}  // namespace cascade
