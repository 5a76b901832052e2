// The fast evaluation of several rules at once by one worker: each rule runs
// in a lane of its own, and the release searches of all lanes are advanced
// side by side, one iteration of each in turn. A rule's release search is a
// chain of dependent look-ups and divisions; the chains of different rules are
// independent, so the processor works on several at the same time. Each lane
// computes exactly what evaluate_rule_fast computes for its rule.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "evaluation.h"
#include "fast_evaluation.h"

namespace cascade {

constexpr int MAX_GROUP_SIZE = 8;
// Rules per worker that gave the most evaluations per second on the sample
// data set (scripts/bench.sh measures group sizes 1 to 8).
constexpr int GROUP_SIZE = 4;

// Where the lanes of a group take their rules and leave their results.
class RuleFeed {
 public:
  virtual ~RuleFeed() = default;

  struct Rule {
    const PreparedDataSet* prepared = nullptr;  // must stay valid until done(tag)
    DecisionVector genes{};
    int tag = 0;
    // The curves of `genes` on the data set's description, drawn already (a
    // rule run on many records of one data set), or nullptr for the lane to
    // draw them. Must stay valid until done(tag).
    const RuleCurves* curves = nullptr;
  };
  enum class Take {
    rule,  // `rule` is filled in
    wait,  // none now: let the `busy` lanes finish, then ask again
    none,  // no more rules
  };

  // The next rule for a free lane while `busy` other lanes are still running
  // rules. Never answers `wait` when `busy` is 0.
  virtual Take next(Rule& rule, int busy) = 0;
  // The objectives of the rule with `tag`.
  virtual void done(int tag, const ObjectiveVector& objectives) = 0;
};

// The lanes of one worker, with the working arrays of each; about half a
// megabyte per lane. Not shared between threads.
class RuleGroup {
 public:
  // `lane_count` is clamped to 1..MAX_GROUP_SIZE.
  explicit RuleGroup(int lane_count);
  ~RuleGroup();
  RuleGroup(const RuleGroup&) = delete;
  RuleGroup& operator=(const RuleGroup&) = delete;

  int lane_count() const { return static_cast<int>(lanes_.size()); }

  // Evaluates rules from `feed` until it has none left and every lane is idle.
  // A lane that finishes a rule takes the next one at once.
  void run(RuleFeed& feed);

 private:
  struct Lane;
  bool take_rule(Lane& lane, RuleFeed& feed, int busy);

  std::vector<std::unique_ptr<Lane>> lanes_;
  // The state of one run().
  RuleFeed::Rule pending_rule_;  // taken from the feed, not yet in a lane
  bool pending_ = false;
  bool feed_open_ = true;
  bool draining_ = false;  // take no rule until every lane is idle
};

// out[i] = evaluate_rule_fast(prepared, rules[i]) for every i, the rules
// evaluated group.lane_count() at a time.
void evaluate_rules_grouped(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
                            std::span<ObjectiveVector> out, RuleGroup& group);

}  // namespace cascade
