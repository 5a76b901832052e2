#include "grouped_evaluation.h"

#include <algorithm>
#include <optional>

#include "daily_operation.h"
#include "release_search.h"
#include "station_lookups.h"

namespace cascade {

// A lane's search state is written on every iteration. The lanes of two
// workers are allocated one after the other by the thread that builds the
// workers, so without this alignment the end of one worker's lane and the
// start of another worker's could share a cache line, which the two cores
// would then pass back and forth on every iteration (a grouped search on two
// threads ran slower than one rule at a time). Two lines, because some
// processors fetch cache lines in pairs.
struct alignas(128) RuleGroup::Lane {
  bool busy = false;
  RuleFeed::Rule rule;
  std::unique_ptr<EvaluationWorkspace> ws = std::make_unique<EvaluationWorkspace>();
  std::optional<HintedLookups> look;
  std::optional<DailyOperation<HintedLookups>> op;
  int s = 0;          // the day being operated
  int searching = 0;  // the reservoir whose release search is running
  ReleaseSearchStep<TableSearch> search;

  // The rule's calendar and its length, kept here while the rule runs.
  const CalendarDay* calendar = nullptr;
  int days = 0;

  const CalendarDay& day() const { return calendar[s]; }

  void start_search(const SolverVariant& v, int i) {
    const FastLookups& fast = rule.prepared->lookups;
    search.start(v, fast.level_search(v.station), fast.tailwater_search(v.station),
                 op->start_storage(i, s), op->inflow(i, s), op->release(i, s),
                 look->search_hints(v.station));
    searching = i;
  }

  // Stores the search's result and keeps its intervals for the station's next search.
  void end_search() {
    op->set_release(searching, s, search.q);
    look->search_hints(searching) = {search.level_hint, search.tailwater_hint};
  }

  // Starts day s with reservoir 1; true when its release search runs.
  bool start_day() {
    op->set_inflow_1(s);
    const SolverVariant* v = op->reservoir_1_zone(s, day().window, day().curve_day);
    if (v == nullptr) return false;
    start_search(*v, 1);
    return true;
  }

  // Runs the rule from the end of reservoir `i`'s release search (or from the
  // point where it would have run) to the next search. False when the rule's
  // last day is done.
  bool run_to_next_search(int i) {
    for (;;) {
      const SeasonWindow window = day().window;
      if (i == 1) {
        op->reservoir_1_limits(s, window);
        op->set_inflow_2(s);
        if (const SolverVariant* v = op->reservoir_2_zone(s, day().curve_day)) {
          start_search(*v, 2);
          return true;
        }
      }
      op->reservoir_2_limits(s, window);
      op->set_inflow_3(s);
      op->reservoir_3(s, window);
      if (++s == days) return false;
      if (start_day()) return true;
      i = 1;
    }
  }

  // Decodes the rule and draws its curves unless they come with it, then runs
  // it to its first release search; false when it needed none at all.
  bool start_rule() {
    EvaluationWorkspace& w = *ws;
    const RuleCurves* curves = rule.curves;
    if (curves == nullptr) {
      const CascadeDescription& description = rule.prepared->data.description;
      w.params = decode_rule(rule.genes, description);
      build_rule_curves(w.params, description, w.curves);
      curves = &w.curves;
    }
    set_initial_state(rule.prepared->data, w.series);
    w.totals = ScenarioTotals{};
    look.emplace(rule.prepared->lookups);
    op.emplace(*look, *curves, w.series, w.totals);
    calendar = rule.prepared->calendar.data();
    days = rule.prepared->data.days;
    s = 0;
    return start_day() || run_to_next_search(1);
  }

  ObjectiveVector objectives() const {
    return settle_scenarios(*rule.prepared, ws->series, ws->totals).objectives;
  }
};

RuleGroup::RuleGroup(int lane_count) {
  const int n = std::clamp(lane_count, 1, MAX_GROUP_SIZE);
  for (int l = 0; l < n; ++l) lanes_.push_back(std::make_unique<Lane>());
}

RuleGroup::~RuleGroup() = default;

// Gives the lane rules until one needs a release search (rules that need none
// are finished at once). False when the lane stays idle.
bool RuleGroup::take_rule(Lane& lane, RuleFeed& feed, int busy) {
  while (!draining_) {
    if (!pending_) {
      if (!feed_open_) return false;
      switch (feed.next(pending_rule_, busy)) {
        case RuleFeed::Take::none:
          feed_open_ = false;
          return false;
        case RuleFeed::Take::wait:
          draining_ = true;
          return false;
        case RuleFeed::Take::rule:
          pending_ = true;
          break;
      }
    }
    lane.rule = pending_rule_;
    pending_ = false;
    if (lane.start_rule()) return true;
    feed.done(lane.rule.tag, lane.objectives());
  }
  return false;
}

void RuleGroup::run(RuleFeed& feed) {
  const int n = lane_count();
  feed_open_ = true;
  pending_ = false;
  for (;;) {
    // Every lane is idle here: fill them all.
    draining_ = false;
    int busy = 0;
    if (pending_ || feed_open_) {
      if (!pending_ && feed.next(pending_rule_, 0) == RuleFeed::Take::rule) pending_ = true;
      if (!pending_) feed_open_ = false;
    }
    if (!pending_) return;
    for (int l = 0; l < n; ++l) {
      lanes_[l]->busy = take_rule(*lanes_[l], feed, busy);
      busy += lanes_[l]->busy ? 1 : 0;
    }
    while (busy > 0) {
      for (int l = 0; l < n; ++l) {
        Lane& lane = *lanes_[l];
        if (!lane.busy || !lane.search.advance()) continue;
        lane.end_search();
        if (lane.run_to_next_search(lane.searching)) continue;
        feed.done(lane.rule.tag, lane.objectives());
        --busy;
        lane.busy = take_rule(lane, feed, busy);
        busy += lane.busy ? 1 : 0;
      }
    }
  }
}

namespace {

class SpanFeed final : public RuleFeed {
 public:
  SpanFeed(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
           std::span<ObjectiveVector> out)
      : prepared_(prepared), rules_(rules), out_(out) {}

  Take next(Rule& rule, int) override {
    if (next_ == static_cast<int>(rules_.size())) return Take::none;
    rule.prepared = &prepared_;
    rule.genes = rules_[next_];
    rule.tag = next_++;
    return Take::rule;
  }
  void done(int tag, const ObjectiveVector& objectives) override { out_[tag] = objectives; }

 private:
  const PreparedDataSet& prepared_;
  std::span<const DecisionVector> rules_;
  std::span<ObjectiveVector> out_;
  int next_ = 0;
};

}  // namespace

void evaluate_rules_grouped(const PreparedDataSet& prepared, std::span<const DecisionVector> rules,
                            std::span<ObjectiveVector> out, RuleGroup& group) {
  SpanFeed feed(prepared, rules, out);
  group.run(feed);
}

}  // namespace cascade
