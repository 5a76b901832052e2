// The adaptive search on its own: the epsilon archive, the operators'
// probabilities, and whole searches on DTLZ2 against NSGA-II, on any number of
// threads, stopped and resumed.
#include "adaptive_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dtlz2.h"
#include "hypervolume.h"
#include "stop_at.h"
#include "nsga2.h"

namespace cascade {
namespace {

using testing::dtlz2_workers;
using testing::StopAt;

// The genes keep their initial state, since the archive cases compare objectives only.
Individual point(double a, double b, double c) {
  Individual member;
  member.objectives = {a, b, c};
  return member;
}

std::vector<Objectives> objectives_of(std::span<const Individual> members) {
  std::vector<Objectives> all;
  for (const Individual& m : members) all.push_back(m.objectives);
  return all;
}

TEST(EpsilonArchive, KeepsOneMemberPerBoxAndNoBoxThatAnotherDominates) {
  // Boxes of size 1: (0.5, 0.5, 0.5) lies in box (0, 0, 0).
  struct Case {
    const char* what;
    std::vector<Objectives> before;
    Objectives candidate;
    ArchiveEntry entry;
    // Compared in order: a new member comes last, behind the members that stay.
    std::vector<Objectives> after;
  };
  // Lower is better, and boxes are compared before points. (1.2, 0.1, 0.1) is not dominated by
  // (0.5, 0.5, 0.5), yet its box (1, 0, 0) is dominated by (0, 0, 0), so it is rejected. In the
  // fourth case (0.9, 0.9, 0.9) in box (0, 0, 0) drives out boxes (1, 1, 0) and (2, 0, 0), while
  // (0, 3, -1) stays for its lower third index. Within one box the squared distance to the lower
  // corner decides: 0.42 for (0.5, 0.1, 0.4) beats 1.07 for (0.1, 0.9, 0.5).
  const Case cases[] = {
      {"into an empty archive", {}, {0.5, 0.5, 0.5}, ArchiveEntry::new_box, {{0.5, 0.5, 0.5}}},
      {"a box beside the others",
       {{0.5, 2.5, 0.5}},
       {2.5, 0.5, 0.5},
       ArchiveEntry::new_box,
       {{0.5, 2.5, 0.5}, {2.5, 0.5, 0.5}}},
      {"a box that a member's box dominates",
       {{0.5, 0.5, 0.5}},
       {1.2, 0.1, 0.1},
       ArchiveEntry::rejected,
       {{0.5, 0.5, 0.5}}},
      {"a box that dominates members' boxes",
       {{1.5, 1.5, 0.5}, {0.5, 3.5, -0.5}, {2.5, 0.5, 0.5}},
       {0.9, 0.9, 0.9},
       ArchiveEntry::new_box,
       {{0.5, 3.5, -0.5}, {0.9, 0.9, 0.9}}},
      {"the same box, dominating its member",
       {{2.5, 0.5, -0.5}, {0.6, 0.6, 0.6}},
       {0.5, 0.6, 0.6},
       ArchiveEntry::replaced,
       {{2.5, 0.5, -0.5}, {0.5, 0.6, 0.6}}},
      {"the same box, dominated by its member",
       {{0.6, 0.6, 0.6}},
       {0.7, 0.6, 0.6},
       ArchiveEntry::rejected,
       {{0.6, 0.6, 0.6}}},
      {"the same box, nearer its corner",
       {{0.1, 0.9, 0.5}},
       {0.5, 0.1, 0.4},
       ArchiveEntry::replaced,
       {{0.5, 0.1, 0.4}}},
      {"the same box, farther from its corner",
       {{0.5, 0.1, 0.4}},
       {0.1, 0.9, 0.5},
       ArchiveEntry::rejected,
       {{0.5, 0.1, 0.4}}},
  };
  for (const Case& c : cases) {
    EpsilonArchive archive({1.0, 1.0, 1.0});
    for (const Objectives& o : c.before) archive.add(point(o[0], o[1], o[2]), 0);
    // The starting members must all live side by side; had one pushed out another, the case would
    // begin from a different archive than the table says.
    ASSERT_EQ(archive.size(), static_cast<int>(c.before.size())) << c.what;
    const Objectives& o = c.candidate;
    EXPECT_EQ(archive.add(point(o[0], o[1], o[2]), 4), c.entry) << c.what;
    EXPECT_EQ(objectives_of(archive.members()), c.after) << c.what;
  }
}

TEST(EpsilonArchive, CoversEveryPointEverOfferedWithoutTwoMembersInOneBox) {
  // Points near DTLZ2's front and behind it. After every offer: no member's box
  // dominates or equals another's, and every point offered so far has a
  // member whose box is nowhere worse than its own.
  EpsilonArchive archive({0.05, 0.05, 0.05});
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Objectives> offered;
  for (int i = 0; i < 1500; ++i) {
    // In DTLZ2 the first two genes place a point along the front and the third sets its distance,
    // which is least at 0.5. Values from 0.5 to 0.8 give radii from 1 to 1.09, a spread wider than
    // a box side of 0.05, so some offers fall in dominated boxes.
    std::vector<double> genes{unit(rng), unit(rng), 0.5 + 0.3 * unit(rng)};
    Individual candidate;
    candidate.objectives = testing::dtlz2(genes);
    archive.add(candidate, i % RECOMBINATION_COUNT);
    offered.push_back(candidate.objectives);
    const std::span<const Individual> members = archive.members();
    // The makers run parallel to the members, so every entry, replacement and removal has to keep
    // both lists in step.
    ASSERT_EQ(archive.makers().size(), members.size());
    for (size_t a = 0; a < members.size(); ++a) {
      // The loops visit both orders of each pair, so testing dominance one way is enough.
      for (size_t b = 0; b < members.size(); ++b) {
        if (a == b) continue;
        const Objectives box_a = archive.box(members[a].objectives);
        const Objectives box_b = archive.box(members[b].objectives);
        ASSERT_FALSE(dominates(box_a, box_b) || box_a == box_b) << "offer " << i;
      }
    }
  }
  // This goes over all offers, including points that were rejected or later removed. Dominance
  // between boxes is transitive, so when a member is pushed out by a better box, the newcomer also
  // covers what the old member covered.
  for (const Objectives& o : offered) {
    const Objectives own = archive.box(o);
    bool covered = false;
    for (const Individual& m : archive.members()) {
      const Objectives box = archive.box(m.objectives);
      covered = covered || box == own || dominates(box, own);
    }
    EXPECT_TRUE(covered) << o[0] << " " << o[1] << " " << o[2];
  }
  // The checks above would also hold for an archive of very few members; this one asks that it
  // spreads over the front.
  EXPECT_GT(archive.size(), 50);
}

TEST(OperatorProbabilities, GrowWithTheArchiveMembersAnOperatorMade) {
  // The random rules the search starts from count for no operator.
  const auto even = operator_probabilities({});
  for (double p : even) EXPECT_EQ(p, 1.0 / 6.0);
  // Each operator weighs its member count plus one. Four members have a known operator, so the
  // divisor is 4 + 6 = 10: operator 0 gets (3 + 1) / 10 = 0.4, operator 5 gets (1 + 1) / 10 = 0.2
  // and the others 0.1. The added one keeps an operator without members in play, and the two
  // INITIAL_MAKER entries change neither count nor divisor.
  const std::vector<int> makers{0, 0, 0, 5, INITIAL_MAKER, INITIAL_MAKER};
  const auto p = operator_probabilities(makers);
  EXPECT_EQ(p, (std::array<double, RECOMBINATION_COUNT>{0.4, 0.1, 0.1, 0.1, 0.1, 0.2}));
}

// The variation settings keep their defaults. A test that runs NSGA-II with these settings has to
// change the algorithm as well.
SearchSettings adaptive_settings(int population, int generations, std::uint32_t seed) {
  SearchSettings s;
  s.algorithm = Algorithm::adaptive;
  s.population_size = population;
  s.generation_count = generations;
  s.gene_count = 12;
  s.seed = seed;
  s.epsilons = {0.01, 0.01, 0.01};
  return s;
}

// The reference point lies a little beyond the front, whose objectives reach at most 1, so the
// extreme points of the front still add volume. Volumes compare only when measured from the same
// reference point, which is why it is fixed here.
double hypervolume_of(std::span<const Individual> members) {
  Hypervolume3 hv;
  return hv.measure(objectives_of(members), {1.1, 1.1, 1.1});
}

void expect_same_members(std::span<const Individual> a, std::span<const Individual> b,
                         const std::string& what) {
  // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
  // span; the calling test goes on.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].genes, b[i].genes) << what << " " << i;
    EXPECT_EQ(a[i].objectives, b[i].objectives) << what << " " << i;
  }
}

// Compares more than the result: population, makers, restarts and probabilities steer later
// generations, so a difference there could stay hidden in an archive that happens to match. The
// makers are copied into vectors because spans have no equality operator.
void expect_same_search(const AdaptiveSearch& a, const AdaptiveSearch& b, const std::string& what) {
  expect_same_members(a.result(), b.result(), what + ", archive");
  expect_same_members(a.book().population, b.book().population, what + ", population");
  EXPECT_EQ(std::vector<int>(a.archive().makers().begin(), a.archive().makers().end()),
            std::vector<int>(b.archive().makers().begin(), b.archive().makers().end()))
      << what;
  EXPECT_EQ(a.evaluations(), b.evaluations()) << what;
  EXPECT_EQ(a.book().restarts, b.book().restarts) << what;
  EXPECT_EQ(a.probabilities(), b.probabilities()) << what;
}

TEST(AdaptiveSearch, ReachesAtLeastTheHypervolumeOfNsga2OnDtlz2AtTheSameBudget) {
  // DTLZ2, 12 genes, 10,100 evaluations each: NSGA-II with population 100
  // for 99 generations (100 + 100 + 99 x 100), the adaptive search with 100
  // random rules and 100 generations of 100 children. Three seeds; the
  // adaptive search must reach NSGA-II's share of the true front's
  // hypervolume on each (both operator sets of NSGA-II).
  PooledEvaluator problem(dtlz2_workers(2));
  SearchObserver quiet;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    AdaptiveSearch adaptive(adaptive_settings(100, 100, seed));
    ASSERT_FALSE(adaptive.run(problem, quiet));
    // The budgets are checked before the volumes, since a larger hypervolume means little if one
    // search had more evaluations.
    ASSERT_EQ(adaptive.evaluations(), 10100);
    const double adaptive_volume = hypervolume_of(adaptive.result());
    for (Operators operators : {Operators::classic, Operators::textbook}) {
      SearchSettings s = adaptive_settings(100, 99, seed);
      s.algorithm = Algorithm::nsga2;
      s.variation.operators = operators;
      Nsga2 nsga2(s);
      ASSERT_FALSE(nsga2.run(problem, quiet));
      ASSERT_EQ(nsga2.evaluations(), 10100);
      EXPECT_GE(adaptive_volume, hypervolume_of(nsga2.result()))
          << "seed " << seed << ", " << operators_name(operators);
    }
    // An absolute floor, so that the test cannot pass merely because NSGA-II did badly as well.
    EXPECT_GE(adaptive_volume, 0.9 * testing::dtlz2_front_hypervolume()) << "seed " << seed;
  }
}

// Both searches have the same settings and seed, so a difference could come only from how the
// evaluator spreads rules over its workers.
TEST(AdaptiveSearch, GivesTheSameSearchOnOneThreadAndOnThree) {
  const SearchSettings settings = adaptive_settings(20, 40, 8);
  PooledEvaluator one(dtlz2_workers(1));
  PooledEvaluator three(dtlz2_workers(3));
  SearchObserver quiet;
  AdaptiveSearch a(settings);
  AdaptiveSearch b(settings);
  ASSERT_FALSE(a.run(one, quiet));
  ASSERT_FALSE(b.run(three, quiet));
  expect_same_search(a, b, "threads");
  EXPECT_GT(a.book().restarts, 0);  // the run went through restarts
}

TEST(AdaptiveSearch, StopsWhereAskedAndGoesOnFromTheKeptStateAsIfNeverStopped) {
  const SearchSettings settings = adaptive_settings(16, 30, 21);
  PooledEvaluator problem(dtlz2_workers(2));
  SearchObserver quiet;
  AdaptiveSearch uninterrupted(settings);
  ASSERT_FALSE(uninterrupted.run(problem, quiet));
  // The stops reach from 0 to 29 in a search of 30 generations, so both ends are tried as well as
  // the middle.
  for (const int stop_at : {0, 1, 13, 29}) {
    const std::string what = "stopped at " + std::to_string(stop_at);
    StopAt observer(stop_at);
    AdaptiveSearch first(settings);
    ASSERT_FALSE(first.run(problem, observer));
    EXPECT_TRUE(first.stopped()) << what;
    ASSERT_FALSE(check_state(observer.kept, settings)) << what;
    // A new engine takes over, so whatever the search needs to go on must come from the kept
    // state: nothing survives in memory from the first engine.
    AdaptiveSearch second(settings);
    ASSERT_FALSE(second.resume(observer.kept, problem, quiet));
    expect_same_search(second, uninterrupted, what);
  }
}

TEST(AdaptiveSearch, RefusesAStateThatDoesNotFitTheSettings) {
  const SearchSettings settings = adaptive_settings(8, 4, 1);
  StopAt observer(2);
  PooledEvaluator problem(dtlz2_workers(1));
  AdaptiveSearch engine(settings);
  ASSERT_FALSE(engine.run(problem, observer));
  // The untouched state has to pass first. Each copy below then spoils one thing, so its refusal
  // can be put down to that change.
  ASSERT_FALSE(check_state(observer.kept, settings));
  SearchState no_book = observer.kept;
  no_book.adaptive.reset();
  SearchState short_genes = observer.kept;
  short_genes.adaptive->population[0].genes.pop_back();
  SearchState makers = observer.kept;
  // One maker more than there are archive members breaks the pairing of the two lists.
  makers.adaptive->archive_makers.push_back(0);
  SearchState unknown_maker = observer.kept;
  // INITIAL_MAKER itself is a valid entry, for the random rules; the value just past it names
  // nothing.
  unknown_maker.adaptive->archive_makers[0] = INITIAL_MAKER + 1;
  for (const SearchState* bad : {&no_book, &short_genes, &makers, &unknown_maker}) {
    EXPECT_TRUE(check_state(*bad, settings));
  }
  // Here the state is intact and only the settings differ: a state of the adaptive search must not
  // be resumed by another algorithm.
  SearchSettings nsga2 = settings;
  nsga2.algorithm = Algorithm::nsga2;
  EXPECT_TRUE(check_state(observer.kept, nsga2));
}

// Rewards a rule only when it differs from a rule of an earlier batch in
// exactly one gene, by more than 0.3: what uniform mutation makes of an
// archive member, and what the other operators (small polynomial steps after
// a recombination) hardly ever make. A rewarded rule lies on the front
// f1 + f2 = 1 at the place of its changed gene, so that it enters a new box;
// every other rule sits behind the whole front.
class RewardsUniformMutation final : public BatchEvaluator {
 public:
  std::optional<std::string> refresh() override { return std::nullopt; }
  // A constant version tells the search that the data behind the objectives never changes.
  std::uint64_t data_version() const override { return 1; }
  std::optional<std::string> evaluate(GeneBatch batch, std::span<Objectives> out) override {
    for (int i = 0; i < batch.size(); ++i) out[i] = judge(batch.row(i));
    // The rules are stored only after the whole batch has been judged. Otherwise a rule could be
    // rewarded for its likeness to a neighbour in its own batch, and the result would depend on
    // the order of the rows.
    for (int i = 0; i < batch.size(); ++i) {
      earlier_.emplace_back(batch.row(i).begin(), batch.row(i).end());
    }
    return std::nullopt;
  }

 private:
  Objectives judge(std::span<const double> genes) const {
    for (const std::vector<double>& rule : earlier_) {
      int differing = 0;
      double changed = 0.0;
      bool far = false;
      // The scan ends at the second difference, since such a pair can no longer count. So changed
      // and far describe the only differing gene whenever differing ends at 1; an identical rule
      // leaves it at 0 and earns nothing.
      for (size_t j = 0; j < genes.size() && differing < 2; ++j) {
        // Exact comparison is meant: a mutation that leaves a gene alone copies its value bit for
        // bit.
        if (genes[j] == rule[j]) continue;
        ++differing;
        changed = genes[j];
        far = std::fabs(genes[j] - rule[j]) > 0.3;
      }
      // A gene changed from 0.2 to 0.8, for example, gives (0.8, 0.2, 0). With epsilons of 0.01 a
      // different value usually lands in a different box.
      if (differing == 1 && far) return {changed, 1.0 - changed, 0.0};
    }
    // Worse in every objective than any rewarded rule, whose objectives are at most 1. The first
    // batch gets this throughout, as there are no earlier rules to compare with.
    return {2.0, 2.0, 2.0};
  }

  std::vector<std::vector<double>> earlier_;
};

TEST(AdaptiveSearch, UsesMoreOftenTheOperatorThatFillsTheArchive) {
  SearchSettings settings = adaptive_settings(20, 30, 5);
  RewardsUniformMutation problem;
  SearchObserver quiet;
  AdaptiveSearch engine(settings);
  ASSERT_FALSE(engine.run(problem, quiet));
  const auto& p = engine.probabilities();
  const int um = static_cast<int>(Recombination::um);
  for (int op = 0; op < RECOMBINATION_COUNT; ++op) {
    if (op == um) continue;
    // Being twice as likely as each of the five others only forces a share above 2/7. The check
    // after the loop asks for more than all the others together.
    EXPECT_GT(p[um], 2 * p[op]) << recombination_name(ALL_RECOMBINATIONS[op]);
  }
  EXPECT_GT(p[um], 0.5);
}

TEST(Recombination, EveryOperatorMakesItsChildrenWithinTheGeneBounds) {
  // Parents at the bounds and in between; many draws of each operator.
  Random64 random(17);
  RecombinationScratch scratch;
  std::vector<std::vector<double>> parents(MULTI_PARENT_COUNT, std::vector<double>(12));
  for (int p = 0; p < MULTI_PARENT_COUNT; ++p) {
    // The pattern mixes both bounds with inner values: parent 1 has 0 at gene 2, 3/6 at gene 3 and
    // 6/6 = 1 at gene 6.
    for (int j = 0; j < 12; ++j) parents[p][j] = (p + j) % 3 == 0 ? 0.0 : (p * j % 7) / 6.0;
  }
  std::vector<const double*> genes;
  for (const std::vector<double>& p : parents) genes.push_back(p.data());
  for (Recombination op : ALL_RECOMBINATIONS) {
    // The children start at -1, outside the bounds, so a gene that an operator fails to write is
    // caught by the lower bound in the first round.
    std::vector<std::vector<double>> children(child_count(op), std::vector<double>(12, -1.0));
    int moved = 0;
    for (int round = 0; round < 300; ++round) {
      // Each operator sees just as many of the parents as it takes, beginning with the first.
      recombine(op, std::span(genes.data(), parent_count(op)), children, random, scratch);
      for (const std::vector<double>& child : children) {
        for (int j = 0; j < 12; ++j) {
          ASSERT_GE(child[j], 0.0) << recombination_name(op);
          ASSERT_LE(child[j], 1.0) << recombination_name(op);
          // Copying the first parent would satisfy the bounds too; counting the genes that differ
          // from it rules that out.
          moved += child[j] != parents[0][j];
        }
      }
    }
    EXPECT_GT(moved, 0) << recombination_name(op);
  }
}

}  // namespace
}  // namespace cascade
