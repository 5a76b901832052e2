/*
 * Runs a fixed list of candidates through the model, once per inflow record, and turns their
 * objectives into the values shown to the user. Both public evaluations prepare a data set and
 * hand it to one shared routine. The working data set and the objectives buffer are reused from
 * call to call, so calls on one evaluator must not overlap.
 */
#include "record_evaluation.h"

#include <cmath>

#include "grouped_rule_evaluator.h"

namespace cascade {

RecordEvaluator::RecordEvaluator(const CascadeData& data,
                                 std::span<const DecisionVector> candidates,
                                 std::vector<int> positions, int threads)
    : data_(data),
      working_(data),
      candidates_(candidates.begin(), candidates.end()),
      positions_(std::move(positions)),
      objectives_(candidates.size()),
      evaluator_(std::make_unique<GroupedRuleEvaluator>(threads)) {}

// Defined here because the header only declares GroupedRuleEvaluator, and unique_ptr needs the
// complete type to delete it.
RecordEvaluator::~RecordEvaluator() = default;

std::optional<std::string> RecordEvaluator::evaluate_historical(std::span<RecordValues> out) {
  const PreparedDataSet prepared(data_);
  return evaluate_prepared(prepared, out, "the historical record");
}

std::optional<std::string> RecordEvaluator::evaluate(const InflowRecord& record,
                                                     std::span<RecordValues> out,
                                                     const std::string& source) {
  // All five series are overwritten, so nothing of the previous record remains. This must precede
  // the preparation, which works from the data set it is given.
  put_record(record, working_);
  const PreparedDataSet prepared(working_);
  return evaluate_prepared(prepared, out, source);
}

std::optional<std::string> RecordEvaluator::evaluate_prepared(const PreparedDataSet& prepared,
                                                              std::span<RecordValues> out,
                                                              const std::string& source) {
  if (auto failure = evaluator_->evaluate(prepared, candidates_, objectives_))
    return source + ": " + *failure;
  for (std::size_t c = 0; c < objectives_.size(); ++c) {
    for (double v : objectives_[c]) {
      // Checked before out[c] is written; on failure the entries of earlier candidates are already
      // filled, so the caller should disregard out.
      if (!std::isfinite(v))
        return source + " drives the model out of range for the candidate at position " +
               std::to_string(positions_[c]);
    }
    out[c] = shown_values(objectives_[c]);
  }
  return std::nullopt;
}

}  // namespace cascade
