#include "nsga2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "dtlz2.h"
#include "hypervolume.h"
#include "stop_at.h"

namespace cascade {
namespace {

using testing::dtlz2;
using testing::dtlz2_workers;
using testing::StopAt;

SearchSettings small_settings(int population, int generations, std::uint32_t seed,
                              Operators operators = Operators::classic) {
  SearchSettings s;
  s.population_size = population;
  s.generation_count = generations;
  s.gene_count = 12;
  s.seed = seed;
  s.variation.operators = operators;
  return s;
}

// DTLZ2 in the calling thread, with every batch recorded, and a data version
// that either stays or changes before every batch.
class RecordingDtlz2 final : public BatchEvaluator {
 public:
  explicit RecordingDtlz2(bool data_changes_every_batch = false)
      : data_changes_(data_changes_every_batch) {}

  std::optional<std::string> refresh() override {
    if (data_changes_) ++version_;
    return std::nullopt;
  }
  std::uint64_t data_version() const override { return version_; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> out) override {
    batch_sizes.push_back(batch.size());
    if (batch_sizes.size() == fail_at_batch) return "the data went away";
    if (batches.size() < 2) batches.emplace_back(batch.genes.begin(), batch.genes.end());
    for (int i = 0; i < batch.size(); ++i) out[i] = dtlz2(batch.row(i));
    if (batch_sizes.size() == not_a_number_at_batch) out[not_a_number_at_row][1] = std::nan("");
    return std::nullopt;
  }

  std::vector<int> batch_sizes;
  std::vector<std::vector<double>> batches;  // the first two batches only
  size_t fail_at_batch = 0;
  // Batch (from 1) and row whose second objective comes out as NaN.
  size_t not_a_number_at_batch = 0;
  int not_a_number_at_row = 0;

 private:
  bool data_changes_;
  std::uint64_t version_ = 1;
};

class EventLog final : public SearchObserver {
 public:
  void generation_started(int remaining) override {
    events.push_back("start " + std::to_string(remaining));
  }
  void merged_population_evaluated(int remaining) override {
    events.push_back("merged " + std::to_string(remaining));
  }
  void generation_finished(const SearchProgress& p, std::span<const Individual> parents) override {
    events.push_back("finished " + std::to_string(p.generation) + "/" +
                     std::to_string(p.generation_count) + " " + std::to_string(p.evaluations) +
                     " " + std::to_string(parents.size()));
  }
  std::vector<std::string> events;
};

void expect_same_parents(std::span<const Individual> a, std::span<const Individual> b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].genes, b[i].genes) << i;
    EXPECT_EQ(a[i].objectives, b[i].objectives) << i;
    EXPECT_EQ(a[i].rank, b[i].rank) << i;
    EXPECT_EQ(a[i].crowding, b[i].crowding) << i;
  }
}

double final_hypervolume(const Nsga2& engine) {
  std::vector<Objectives> points;
  for (const Individual& p : engine.parents()) points.push_back(p.objectives);
  Hypervolume3 hv;
  return hv.measure(points, {1.1, 1.1, 1.1});
}

TEST(Nsga2, GivesTheInitialParentsTheirGenesBeforeEvaluatingThem) {
  RecordingDtlz2 problem;
  SearchObserver quiet;
  Nsga2 engine(small_settings(6, 0, 77));
  ASSERT_FALSE(engine.run(problem, quiet));
  // 6 x 12 draws in parent and gene order, then one batch of all six.
  RandomSource replay(77);
  ASSERT_EQ(problem.batches[0].size(), 72u);
  for (double gene : problem.batches[0]) EXPECT_EQ(gene, replay.draw() / 32768.0);
  EXPECT_EQ(problem.batch_sizes, (std::vector<int>{6, 6}));  // parents, then children
}

TEST(Nsga2, ReportsEachGenerationCountingDown) {
  RecordingDtlz2 problem;
  EventLog log;
  Nsga2 engine(small_settings(4, 2, 3));
  ASSERT_FALSE(engine.run(problem, log));
  EXPECT_EQ(log.events, (std::vector<std::string>{"start 1", "merged 1", "finished 1/2 12 4",
                                                  "start 0", "merged 0", "finished 2/2 16 4"}));
}

TEST(Nsga2, EvaluatesParentsAgainOnlyWhenTheDataChanged) {
  // Unchanged data: only new children are evaluated. Changed data before every
  // batch: all 2N of every generation, as the literal procedure does. The
  // searches must come out the same.
  const SearchSettings settings = small_settings(20, 15, 42);
  RecordingDtlz2 steady(false);
  RecordingDtlz2 changing(true);
  SearchObserver quiet;
  Nsga2 reusing(settings);
  Nsga2 literal(settings);
  ASSERT_FALSE(reusing.run(steady, quiet));
  ASSERT_FALSE(literal.run(changing, quiet));
  expect_same_parents(reusing.parents(), literal.parents());
  EXPECT_EQ(reusing.evaluations(), 20 + 16 * 20);
  EXPECT_EQ(literal.evaluations(), 20 + 16 * 20 + 15 * 40);
}

TEST(Nsga2, GivesTheSameSearchOnOneThreadAndOnFour) {
  for (Operators operators : {Operators::classic, Operators::textbook}) {
    const SearchSettings settings = small_settings(30, 20, 9, operators);
    PooledEvaluator one(dtlz2_workers(1));
    PooledEvaluator four(dtlz2_workers(4));
    SearchObserver quiet;
    Nsga2 a(settings);
    Nsga2 b(settings);
    ASSERT_FALSE(a.run(one, quiet));
    ASSERT_FALSE(b.run(four, quiet));
    expect_same_parents(a.parents(), b.parents());
  }
}

TEST(Nsga2, TheOperatorSetsShareTheInitialParentsAndPartAtTheChildren) {
  RecordingDtlz2 classic_problem;
  RecordingDtlz2 textbook_problem;
  SearchObserver quiet;
  Nsga2 classic(small_settings(10, 0, 5, Operators::classic));
  Nsga2 textbook(small_settings(10, 0, 5, Operators::textbook));
  ASSERT_FALSE(classic.run(classic_problem, quiet));
  ASSERT_FALSE(textbook.run(textbook_problem, quiet));
  ASSERT_EQ(classic_problem.batches.size(), 2u);
  ASSERT_EQ(textbook_problem.batches.size(), 2u);
  EXPECT_EQ(classic_problem.batches[0], textbook_problem.batches[0]);
  EXPECT_NE(classic_problem.batches[1], textbook_problem.batches[1]);
}

// Checks after every generation that each parent's genes lie in [0, 1].
class GeneBoundsWatch final : public SearchObserver {
 public:
  void generation_finished(const SearchProgress&, std::span<const Individual> parents) override {
    for (const Individual& p : parents) {
      for (double g : p.genes) outside += !(g >= 0.0 && g <= 1.0);
    }
  }
  int outside = 0;
};

TEST(Nsga2, TextbookOperatorsComeWithinThreePercentOfTheClassicHypervolumeOnDtlz2) {
  // DTLZ2 with 12 genes, population 100, 250 generations, both operator sets
  // from the same seed; every parent of every generation stays in bounds.
  // DTLZ2 is separable, gene by gene, which favours the classic operators'
  // mixing of every gene from its own parents, and it rewards the classic
  // tournaments' stronger pull towards the first front: over seeds 1 to 8 the
  // textbook operators reach 97.7-100.5% of the classic hypervolume
  // (dtlz2_full_run; 100.5% for seed 1), so a sound textbook search comes
  // within 3% here.
  PooledEvaluator problem(dtlz2_workers(2));
  double volume[2] = {};
  for (Operators operators : {Operators::classic, Operators::textbook}) {
    GeneBoundsWatch watch;
    Nsga2 engine(small_settings(100, 250, 1, operators));
    ASSERT_FALSE(engine.run(problem, watch));
    EXPECT_EQ(watch.outside, 0) << operators_name(operators);
    volume[operators == Operators::textbook] = final_hypervolume(engine);
  }
  EXPECT_GE(volume[1], 0.97 * volume[0]);
  EXPECT_GE(volume[1], 0.85 * testing::dtlz2_front_hypervolume());
}

// A search of `settings` stopped at several generations and resumed from the
// kept state by another engine on another number of threads.
void expect_resumed_as_never_stopped(const SearchSettings& settings);

TEST(Nsga2, StopsWhereAskedAndGoesOnFromTheKeptStateAsIfNeverStopped) {
  for (Operators operators : {Operators::classic, Operators::textbook}) {
    expect_resumed_as_never_stopped(small_settings(30, 12, 5, operators));
  }
}

void expect_resumed_as_never_stopped(const SearchSettings& settings) {
  PooledEvaluator problem(dtlz2_workers(2));
  SearchObserver quiet;
  Nsga2 uninterrupted(settings);
  ASSERT_FALSE(uninterrupted.run(problem, quiet));
  EXPECT_FALSE(uninterrupted.stopped());

  for (const int stop_at : {0, 1, 7, 11}) {
    StopAt observer(stop_at);
    Nsga2 first(settings);
    ASSERT_FALSE(first.run(problem, observer));
    EXPECT_TRUE(first.stopped()) << stop_at;
    EXPECT_EQ(observer.generations.back(), stop_at);
    EXPECT_EQ(observer.kept.generation, stop_at);
    EXPECT_FALSE(check_state(observer.kept, settings)) << stop_at;

    // Another engine, on another number of threads, takes the kept state up.
    PooledEvaluator other(dtlz2_workers(3));
    Nsga2 second(settings);
    ASSERT_FALSE(second.resume(observer.kept, other, quiet));
    EXPECT_FALSE(second.stopped());
    expect_same_parents(second.parents(), uninterrupted.parents());
    EXPECT_EQ(second.evaluations(), uninterrupted.evaluations()) << stop_at;
  }
  // The last generation ends the search whatever the observer says.
  StopAt at_end(12);
  Nsga2 last(settings);
  ASSERT_FALSE(last.run(problem, at_end));
  EXPECT_FALSE(last.stopped());
  expect_same_parents(last.parents(), uninterrupted.parents());
}

TEST(Nsga2, RefusesAStateThatDoesNotFitTheSettings) {
  const SearchSettings settings = small_settings(6, 4, 1);
  StopAt observer(2);
  PooledEvaluator problem(dtlz2_workers(1));
  Nsga2 engine(settings);
  ASSERT_FALSE(engine.run(problem, observer));
  ASSERT_FALSE(check_state(observer.kept, settings));
  SearchState beyond = observer.kept;
  beyond.generation = 5;
  SearchState short_genes = observer.kept;
  short_genes.offspring[3].genes.pop_back();
  SearchState few_parents = observer.kept;
  few_parents.parents.pop_back();
  for (const SearchState* bad : {&beyond, &short_genes, &few_parents}) {
    EXPECT_TRUE(check_state(*bad, settings));
  }
}

TEST(Nsga2, StopsAtTheFirstFailingBatch) {
  RecordingDtlz2 problem(true);
  problem.fail_at_batch = 4;  // initial parents, children, merged, then this one
  SearchObserver quiet;
  Nsga2 engine(small_settings(4, 10, 1));
  EXPECT_EQ(engine.run(problem, quiet), "the data went away");
  EXPECT_EQ(problem.batch_sizes.size(), 4u);
}

// Every event of the search, and whether any of them showed objectives that
// are not finite numbers.
class FiniteWatch final : public SearchObserver {
 public:
  void initial_population_evaluated(const SearchProgress&,
                                    std::span<const Individual> parents) override {
    look_at(parents);
    events.push_back("initial");
  }
  void generation_finished(const SearchProgress& p, std::span<const Individual> parents) override {
    look_at(parents);
    events.push_back("finished " + std::to_string(p.generation));
  }
  void state_reached(const SearchState& state) override {
    look_at(state.parents);
    look_at(state.offspring);
    events.push_back("state " + std::to_string(state.generation));
  }

  std::vector<std::string> events;
  bool saw_not_finite = false;

 private:
  void look_at(std::span<const Individual> members) {
    for (const Individual& m : members) {
      for (double f : m.objectives) saw_not_finite = saw_not_finite || !std::isfinite(f);
    }
  }
};

TEST(Nsga2, StopsAtTheFirstMemberWhoseObjectivesAreNotFiniteBeforeAnyoneSeesThem) {
  // Population 4: a generation's members are its parents 1..4, then its
  // children 5..8.
  struct Case {
    const char* what;
    bool data_changes;  // every batch: the merged parents and children are evaluated again
    size_t batch;
    int row;
    NotFiniteMember member;
    std::vector<std::string> events;  // what the observer saw before the stop
  };
  const Case cases[] = {
      {"an initial parent", false, 1, 2, {0, 3}, {}},
      {"a child of the initial parents", false, 2, 0, {0, 5}, {"initial"}},
      {"a child of generation 1", false, 3, 3, {1, 8}, {"initial", "state 0"}},
      {"a merged child evaluated again", true, 3, 5, {0, 6}, {"initial", "state 0"}},
      {"a child after new data", true, 4, 1, {1, 6}, {"initial", "state 0"}},
  };
  for (const Case& c : cases) {
    RecordingDtlz2 problem(c.data_changes);
    problem.not_a_number_at_batch = c.batch;
    problem.not_a_number_at_row = c.row;
    FiniteWatch watch;
    Nsga2 engine(small_settings(4, 3, 1));
    const std::string expected = "rule " + std::to_string(c.member.member) + " of generation " +
                                 std::to_string(c.member.generation) +
                                 " has an objective that is not a number";
    EXPECT_EQ(engine.run(problem, watch), expected) << c.what;
    ASSERT_TRUE(engine.not_finite()) << c.what;
    EXPECT_EQ(engine.not_finite()->generation, c.member.generation) << c.what;
    EXPECT_EQ(engine.not_finite()->member, c.member.member) << c.what;
    EXPECT_EQ(problem.batch_sizes.size(), c.batch) << c.what;
    EXPECT_EQ(watch.events, c.events) << c.what;
    EXPECT_FALSE(watch.saw_not_finite) << c.what;
  }
  RecordingDtlz2 clean;
  FiniteWatch watch;
  Nsga2 engine(small_settings(4, 3, 1));
  EXPECT_FALSE(engine.run(clean, watch));
  EXPECT_FALSE(engine.not_finite());
}

TEST(Nsga2, ReachesNinetyPercentOfTheDtlz2FrontsHypervolume) {
  // Population 200 (the study's size), 80 generations. dtlz2_full_run shows
  // the same search at 250 generations.
  PooledEvaluator problem(dtlz2_workers(2));
  SearchObserver quiet;
  Nsga2 engine(small_settings(200, 80, 1));
  ASSERT_FALSE(engine.run(problem, quiet));
  EXPECT_GE(final_hypervolume(engine), 0.9 * testing::dtlz2_front_hypervolume());
}

TEST(Nsga2, RefusesSettingsOutOfRange) {
  const SearchSettings bad[] = {small_settings(3, 5, 1), small_settings(32769, 5, 1),
                                small_settings(10, -1, 1)};
  for (const SearchSettings& s : bad) EXPECT_TRUE(check_settings(s)) << s.population_size;
  SearchSettings no_genes = small_settings(10, 5, 1);
  no_genes.gene_count = 0;
  EXPECT_TRUE(check_settings(no_genes));
  for (double index : {-1.0, std::nan(""), HUGE_VAL}) {
    SearchSettings bad_index = small_settings(10, 5, 1, Operators::textbook);
    bad_index.variation.crossover_index = index;
    EXPECT_TRUE(check_settings(bad_index)) << index;
  }
  EXPECT_FALSE(check_settings(small_settings(4, 0, 1)));
  EXPECT_FALSE(check_settings(small_settings(32768, 1, 1)));
}

TEST(WorkerPool, PlacesResultsByPositionAndReportsTheFirstFailure) {
  std::vector<EvaluateOne> workers(
      3, [](std::span<const double> genes, Objectives& out) -> std::optional<std::string> {
        if (genes[0] >= 40 && static_cast<int>(genes[0]) % 7 == 0) {
          return "position " + std::to_string(static_cast<int>(genes[0]));
        }
        out = {genes[0], 2 * genes[0], 0};
        return std::nullopt;
      });
  WorkerPool pool(std::move(workers));
  std::vector<double> genes(100);
  for (int i = 0; i < 100; ++i) genes[i] = i;
  std::vector<Objectives> out(100);
  EXPECT_FALSE(pool.evaluate({{genes.data(), 40}, 1}, {out.data(), 40}));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], (Objectives{1.0 * i, 2.0 * i, 0})) << i;
  EXPECT_EQ(pool.evaluate({genes, 1}, out), "position 42");
  // The pool is usable again after a failure.
  EXPECT_FALSE(pool.evaluate({{genes.data(), 10}, 1}, {out.data(), 10}));
}

TEST(WorkerPool, KeepsTheLowestFailingPositionInWhicheverOrderTheFailuresArrive) {
  // Positions 5 and 6 both fail, on different threads. One of them holds its
  // failure back until the other has returned its own, so the order in which
  // they arrive is fixed by an event, not by timing.
  for (const int last : {5, 6}) {
    const int first = last == 5 ? 6 : 5;
    std::atomic<bool> first_returned{false};
    std::vector<EvaluateOne> workers(
        3, [&](std::span<const double> genes, Objectives& out) -> std::optional<std::string> {
          const int position = static_cast<int>(genes[0]);
          out = {};
          if (position != 5 && position != 6) return std::nullopt;
          if (position == last) {
            first_returned.wait(false);
          } else {
            first_returned = true;
            first_returned.notify_all();
          }
          return "position " + std::to_string(position);
        });
    WorkerPool pool(std::move(workers));
    std::vector<double> genes{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<Objectives> out(genes.size());
    EXPECT_EQ(pool.evaluate({genes, 1}, out), "position 5") << "position " << first << " first";
  }
}

}  // namespace
}  // namespace cascade
