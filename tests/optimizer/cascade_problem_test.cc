/*
 * Checks CascadeProblem against direct evaluation of the same rules, exactly and without
 * tolerance. Each fixture test gets a directory of its own with a freshly written data set; those
 * that build a problem call refresh before the first evaluate and compare the objectives with what
 * direct() computes. Several tests change or remove files between these calls, to pin down at
 * which call each reload mode notices. The rest compare whole search runs by their result file and
 * test the data comparison by itself.
 */
#include "cascade_problem.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_data.h"

namespace cascade {
namespace {

// Two rules, one after the other, as a batch.
std::vector<double> two_rules() {
  std::vector<double> genes;
  for (double base : {0.2, 0.7}) {
    // The genes climb from 0.2 to 0.388 in the first rule and from 0.7 to 0.888 in the second.
    // They stay within [0, 1] and are all different, so mixed-up genes or rules can show in the
    // objectives.
    for (int j = 0; j < GENE_COUNT; ++j) genes.push_back(base + 0.004 * j);
  }
  return genes;
}

// Gives the expected objectives of one rule. The span must hold no more than GENE_COUNT genes,
// because the copy into the fixed-size vector does not check. Each call has a new workspace, so no
// earlier rule can influence the reference.
ObjectiveVector direct(const CascadeData& data, std::span<const double> genes) {
  DecisionVector g;
  std::copy(genes.begin(), genes.end(), g.begin());
  auto ws = std::make_unique<EvaluationWorkspace>();
  return evaluate_rule(data, g, *ws);
}

class CascadeProblemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("cascade_problem");
    data_ = std::make_unique<CascadeData>(testing::fixture_data());
    testing::write_data_set(*data_, dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Literal evaluation is the default here; tests of the fast one replace the field afterwards.
  CascadeProblemSettings settings(DataReload reload, int workers) const {
    return {dir_, reload, workers, evaluate_rule_literal};
  }

  std::filesystem::path dir_;
  std::unique_ptr<CascadeData> data_;
};

TEST_F(CascadeProblemTest, EvaluatesEachRuleByPositionInEveryModeAndWorkerCount) {
  const std::vector<double> genes = two_rules();
  const GeneBatch batch{genes, GENE_COUNT};
  // The reference data is read back from the files that the problem reads, so both sides start
  // from the same stored numbers.
  CascadeData loaded;
  ASSERT_FALSE(load_data_set(dir_, DataSetKind::search, loaded));
  std::vector<ObjectiveVector> expected;
  for (int i = 0; i < 2; ++i) expected.push_back(direct(loaded, batch.row(i)));

  struct Case {
    DataReload reload;
    int workers;
  };
  for (const Case c : {Case{DataReload::every_evaluation, 1}, Case{DataReload::every_evaluation, 2},
                       Case{DataReload::when_changed, 2}, Case{DataReload::once, 1}}) {
    CascadeProblem problem(settings(c.reload, c.workers));
    ASSERT_FALSE(problem.refresh());
    std::vector<Objectives> out(2);
    ASSERT_FALSE(problem.evaluate(batch, out));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(out[i], expected[i]) << static_cast<int>(c.reload) << " " << c.workers << " " << i;
    }
  }
}

TEST_F(CascadeProblemTest, StopsWithTheLoadersMessageWhenAFileIsRemovedDuringTheSearch) {
  const std::vector<double> genes = two_rules();
  const GeneBatch first_rule{std::span<const double>(genes).first(GENE_COUNT), GENE_COUNT};
  std::vector<Objectives> out(2);
  CascadeProblem per_evaluation(settings(DataReload::every_evaluation, 2));
  CascadeProblem per_batch(settings(DataReload::when_changed, 1));
  ASSERT_FALSE(per_evaluation.refresh());
  ASSERT_FALSE(per_evaluation.evaluate(first_rule, out));
  ASSERT_FALSE(per_batch.refresh());

  std::filesystem::remove(dir_ / "SX.txt");
  // With every_evaluation the missing file does not trouble refresh; it comes to light when
  // evaluate reads the data. With when_changed refresh itself already reports it.
  ASSERT_FALSE(per_evaluation.refresh());
  EXPECT_EQ(per_evaluation.evaluate({genes, GENE_COUNT}, out), "The SX.txt can not be opened!");
  EXPECT_EQ(per_batch.refresh(), "The SX.txt can not be opened!");
}

TEST_F(CascadeProblemTest, ReadsAChangedFileAtTheNextEvaluation) {
  const std::vector<double> genes = two_rules();
  const GeneBatch first_rule{std::span<const double>(genes).first(GENE_COUNT), GENE_COUNT};
  for (DataReload reload : {DataReload::every_evaluation, DataReload::when_changed}) {
    // Restores the full set, because the pass before left changed prices behind and one file
    // missing.
    testing::write_data_set(*data_, dir_);
    std::vector<Objectives> before(1), after(1);
    CascadeProblem problem(settings(reload, 1));
    ASSERT_FALSE(problem.refresh());
    ASSERT_FALSE(problem.evaluate(first_rule, before));
    const std::uint64_t version = problem.data_version();

    CascadeData dearer = *data_;
    dearer.sx.assign(dearer.sx.size(), 9.0);
    testing::write_data_set(dearer, dir_);
    // No refresh in between: the change counts from the next evaluation on.
    ASSERT_FALSE(problem.evaluate(first_rule, after));
    // Shows that the change matters to this rule at all. Without that, objectives from stale data
    // could pass the next check.
    EXPECT_NE(after[0][0], before[0][0]);
    EXPECT_EQ(after[0], direct(dearer, first_rule.row(0)));
    // The evaluation has already read the new data, yet the version after this refresh must still
    // differ from the one noted before the change.
    ASSERT_FALSE(problem.refresh());
    EXPECT_NE(problem.data_version(), version) << "objectives of the old data are not reused";

    std::filesystem::remove(dir_ / "TGRZQ_3.txt");
    EXPECT_EQ(problem.evaluate(first_rule, after), "The TGRZQ_3.txt can not be opened!");
  }
}

TEST_F(CascadeProblemTest, FastAndLiteralEvaluationsAgree) {
  const std::vector<double> genes = two_rules();
  std::vector<Objectives> literal(2), fast(2);
  CascadeProblem reference(settings(DataReload::every_evaluation, 1));
  // The two problems differ in reload mode and worker count as well as in evaluation, and none of
  // that may alter a single bit.
  CascadeProblemSettings quick = settings(DataReload::when_changed, 2);
  quick.evaluation = evaluate_rule_fast;
  CascadeProblem problem(quick);
  ASSERT_FALSE(reference.refresh());
  ASSERT_FALSE(problem.refresh());
  ASSERT_FALSE(reference.evaluate({genes, GENE_COUNT}, literal));
  ASSERT_FALSE(problem.evaluate({genes, GENE_COUNT}, fast));
  EXPECT_EQ(fast, literal);
}

TEST_F(CascadeProblemTest, ChangesTheDataVersionOnlyWhenTheDataChanged) {
  CascadeProblem problem(settings(DataReload::when_changed, 1));
  ASSERT_FALSE(problem.refresh());
  const std::uint64_t first = problem.data_version();
  ASSERT_FALSE(problem.refresh());
  EXPECT_EQ(problem.data_version(), first);

  // One number changes, on the last day, so a comparison that stopped short of the end would miss
  // it.
  data_->local_inflow_3[data_->days - 1] += 1.0;
  testing::write_data_set(*data_, dir_);
  ASSERT_FALSE(problem.refresh());
  const std::uint64_t second = problem.data_version();
  EXPECT_NE(second, first);

  const std::vector<double> genes = two_rules();
  // A batch of one holding the second rule: its row 0 starts at gene 48 of the vector.
  const GeneBatch second_rule{std::span<const double>(genes).last(GENE_COUNT), GENE_COUNT};
  std::vector<Objectives> out(1);
  ASSERT_FALSE(problem.evaluate(second_rule, out));
  EXPECT_EQ(out[0], direct(*data_, second_rule.row(0)));

  CascadeProblem once(settings(DataReload::once, 1));
  ASSERT_FALSE(once.refresh());
  const std::uint64_t loaded = once.data_version();
  std::filesystem::remove(dir_ / "GZB.txt");
  EXPECT_FALSE(once.refresh());  // read once, never again
  EXPECT_EQ(once.data_version(), loaded);
}

TEST_F(CascadeProblemTest, GroupsGiveEachRuleItsOwnObjectives) {
  // Seven rules: groups fill, refill and end part full.
  std::vector<double> genes;
  for (int r = 0; r < 7; ++r) {
    // The remainder keeps every gene in [0, 1): rule 6, gene 47 gives 0.78 + 1.457 = 2.237, which
    // becomes 0.237.
    for (int j = 0; j < GENE_COUNT; ++j) genes.push_back(std::fmod(0.13 * r + 0.031 * j, 1.0));
  }
  const GeneBatch batch{genes, GENE_COUNT};
  CascadeData loaded;
  ASSERT_FALSE(load_data_set(dir_, DataSetKind::search, loaded));
  std::vector<ObjectiveVector> expected;
  for (int i = 0; i < batch.size(); ++i) expected.push_back(direct(loaded, batch.row(i)));
  for (DataReload reload : {DataReload::when_changed, DataReload::once}) {
    for (int workers : {1, 2}) {
      // With one worker, groups of 2 and of 3 both leave one of the seven rules over for a last,
      // part-filled group.
      for (int group_size : {1, 2, 3, GROUP_SIZE}) {
        CascadeProblemSettings s = settings(reload, workers);
        s.evaluation = evaluate_rule_fast;
        s.group_size = group_size;
        CascadeProblem problem(s);
        ASSERT_FALSE(problem.refresh());
        std::vector<Objectives> out(batch.size());
        ASSERT_FALSE(problem.evaluate(batch, out));
        EXPECT_EQ(out, expected) << workers << " workers, groups of " << group_size;
      }
    }
  }
}

TEST_F(CascadeProblemTest, GroupsReadAChangedFileAtTheNextEvaluation) {
  const std::vector<double> genes = two_rules();
  const GeneBatch batch{genes, GENE_COUNT};
  CascadeData dearer = *data_;
  dearer.sx.assign(dearer.sx.size(), 9.0);
  // A sibling of the test directory, so the rename can stay within one file system. TearDown
  // removes only dir_, which is why the test deletes this one itself.
  const std::filesystem::path beside = dir_.string() + "_beside";
  // Written in place, or written beside and renamed over the old file (as
  // editors save): the workers read the changed data for their next rules.
  const std::function<void()> changes[] = {
      [&] { testing::write_data_set(dearer, dir_); },
      [&] {
        std::filesystem::create_directories(beside);
        testing::write_data_set(dearer, beside);
        // Moving this one file is enough, since the dearer data differs from the original in sx
        // alone.
        std::filesystem::rename(beside / "SX.txt", dir_ / "SX.txt");
      },
  };
  for (int change = 0; change < 2; ++change) {
    for (int workers : {1, 2}) {
      // Each round starts again from the original data, written before the problem is built, as
      // the round before left the dearer prices in place.
      testing::write_data_set(*data_, dir_);
      CascadeProblemSettings s = settings(DataReload::when_changed, workers);
      s.evaluation = evaluate_rule_fast;
      CascadeProblem problem(s);
      ASSERT_FALSE(problem.refresh());
      std::vector<Objectives> out(2);
      ASSERT_FALSE(problem.evaluate(batch, out));
      for (int i = 0; i < 2; ++i) ASSERT_EQ(out[i], direct(*data_, batch.row(i)));
      changes[change]();
      // No refresh in between.
      ASSERT_FALSE(problem.evaluate(batch, out));
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i], direct(dearer, batch.row(i))) << change << " " << workers << " " << i;
      }
    }
  }
  std::filesystem::remove_all(beside);
}

TEST_F(CascadeProblemTest, GroupsReportARuleOfTheWrongLength) {
  std::vector<double> genes = two_rules();
  genes.pop_back();
  CascadeProblemSettings s = settings(DataReload::when_changed, 1);
  s.evaluation = evaluate_rule_fast;
  CascadeProblem problem(s);
  ASSERT_FALSE(problem.refresh());
  std::vector<Objectives> out(1);
  // Of the 95 genes left, the last 47 start at index 48: the second rule without its final gene.
  const GeneBatch short_rule{std::span<const double>(genes).last(GENE_COUNT - 1), GENE_COUNT - 1};
  EXPECT_EQ(problem.evaluate(short_rule, out), "a rule has 47 genes, the cascade takes 48");
}

// Reads bytes unchanged for an exact comparison. A file that cannot be opened gives an empty
// string, so callers have to check for that.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A small search in `dir` with the arguments of rulesearch_small; its exit status.
int small_search(const std::filesystem::path& dir, const std::string& arguments) {
  const std::string line = "cd '" + dir.string() + "' && " + RULESEARCH_SMALL_PATH + " " +
                           arguments + " > /dev/null 2>&1";
  const int raw = std::system(line.c_str());
  // std::system returns a wait status, from which the exit code must be extracted; -1 stands for a
  // shell that did not exit normally.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(CascadeProblemTest, SearchWritesTheSameResultWithGroupsAndWithout) {
  // Status 1, not 0, is what this test expects of a search that ran through.
  ASSERT_EQ(small_search(dir_, "10 3 2468 1 single"), 1);
  const std::string one_at_a_time = read_file(dir_ / "My_NSGA2.txt");
  // Without this check, runs that wrote no file at all would compare equal as empty strings.
  ASSERT_FALSE(one_at_a_time.empty());
  for (const char* run : {"10 3 2468 1 fast", "10 3 2468 2 fast", "10 3 2468 2 single"}) {
    ASSERT_EQ(small_search(dir_, run), 1) << run;
    EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), one_at_a_time) << run;
  }
}

TEST(SameData, ComparesEveryFieldBitForBit) {
  const CascadeData base = testing::fixture_data();
  auto other = std::make_unique<CascadeData>(base);
  EXPECT_TRUE(same_data(base, *other));
  // The smallest possible step of a double, at index days, one place beyond the last day counted
  // from 0. A comparison with a tolerance, or one that covered only the first days entries, would
  // overlook it.
  other->gzb[base.days] = std::nextafter(base.gzb[base.days], 1e9);
  EXPECT_FALSE(same_data(base, *other));
  // A new copy undoes the previous change, so each check rests on one difference alone.
  other = std::make_unique<CascadeData>(base);
  // Only the count n changes while the table's values stay, so the count has to be compared too.
  other->storage_level_2.n = 45;
  EXPECT_FALSE(same_data(base, *other));
  other = std::make_unique<CascadeData>(base);
  other->cor_price[6][0] = 1.0;
  EXPECT_FALSE(same_data(base, *other));
}

}  // namespace
}  // namespace cascade
