// Fronts of several runs on one scale: first fronts, joint ideal and nadir,
// hypervolumes, the merged front and its file.
#include "study_front.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population_text.h"

namespace cascade {
namespace {

using tools_test::Values;

// Candidates as read back from a hand-made result file.
std::vector<Candidate> candidates(const std::vector<Values>& values) {
  std::vector<Candidate> read;
  const auto failure = parse_population_text(tools_test::population_text(values), "run.txt", read);
  EXPECT_EQ(failure, std::nullopt);
  return read;
}

std::vector<Values> values_of(const std::vector<Candidate>& members) {
  std::vector<Values> v;
  for (const Candidate& c : members) v.push_back({c.values[0], c.values[1], c.values[2]});
  return v;
}

TEST(StudyFront, FirstFrontDropsDominatedMembersAndKeepsEqualOnes) {
  // Revenue and guarantee rate higher is better, spill lower is better.
  const auto front = first_front(candidates({{50, 99, 20},
                                             {49, 99, 20},  // dominated by the first
                                             {50, 99, 20},  // equal to the first: kept
                                             {48, 99.5, 21},
                                             {50, 99, 21}}));  // dominated by the first
  EXPECT_EQ(values_of(front), (std::vector<Values>{{50, 99, 20}, {50, 99, 20}, {48, 99.5, 21}}));
}

TEST(StudyFront, ScalesEveryFrontByTheJointIdealAndNadir) {
  // Two runs: the ideal takes the best of each objective from either front,
  // the nadir the worst.
  const std::vector<std::vector<Candidate>> fronts{
      first_front(candidates({{50, 99, 20}, {48, 99.5, 21}})),
      first_front(candidates({{49, 100, 22}}))};
  const JointBounds bounds = joint_bounds(fronts);
  EXPECT_EQ(bounds.ideal, (Objectives{200 - 50.0, 200 - 100.0, 20}));
  EXPECT_EQ(bounds.nadir, (Objectives{200 - 48.0, 200 - 99.0, 22}));

  struct Case {
    Values v;
    Objectives scaled;
  };
  const Case cases[] = {
      {{50, 100, 20}, {0, 0, 0}},  // the ideal
      {{48, 99, 22}, {1, 1, 1}},   // the nadir
      {{49, 99.5, 21}, {0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    const Candidate member = candidates({c.v})[0];
    EXPECT_EQ(common_scale(minimised_objectives(member), bounds), c.scaled) << c.v[0];
  }

  // A lone point at the ideal dominates the whole box, one at the nadir a
  // cube of side 0.1.
  Hypervolume3 hv;
  EXPECT_NEAR(common_scale_hypervolume(candidates({{50, 100, 20}}), bounds, hv), 1.331, 1e-12);
  EXPECT_NEAR(common_scale_hypervolume(candidates({{48, 99, 22}}), bounds, hv), 0.001, 1e-12);
  EXPECT_NEAR(common_scale_hypervolume(fronts[1], bounds, hv), 0.1 * 1.1 * 0.6, 1e-12);
}

TEST(StudyFront, AnObjectiveWithOneValueOnAllFrontsScalesToZero) {
  const std::vector<std::vector<Candidate>> fronts{first_front(candidates({{50, 99, 0}})),
                                                   first_front(candidates({{49, 99.5, 0}}))};
  const JointBounds bounds = joint_bounds(fronts);
  const Objectives scaled = common_scale(minimised_objectives(fronts[1][0]), bounds);
  EXPECT_EQ(scaled, (Objectives{1, 0, 0}));
  Hypervolume3 hv;
  EXPECT_NEAR(common_scale_hypervolume(fronts[1], bounds, hv), 0.1 * 1.1 * 1.1, 1e-12);
}

TEST(StudyFront, MergesTheFrontsIntoOneFileThatReadsBackAlike) {
  // Run A's first member is written alike in run B (the same rule found
  // twice): it is kept once. B's second member dominates A's second.
  const std::vector<Candidate> a = candidates({{50, 99, 20}, {48, 99.5, 21}});
  std::vector<Candidate> b = candidates({{50, 99, 20}, {48, 99.6, 21}, {47, 100, 22}});
  const std::vector<Candidate> merged = merged_front({a, b});
  EXPECT_EQ(values_of(merged), (std::vector<Values>{{50, 99, 20}, {48, 99.6, 21}, {47, 100, 22}}));

  const std::string text = population_text(merged);
  EXPECT_EQ(text.rfind("Problem ZDT1\n\n\nThe 0 generation situation:\n", 0), 0u);
  EXPECT_NE(text.back(), '\n');  // no line break after the last objective line
  std::vector<Candidate> read;
  ASSERT_EQ(parse_population_text(text, "merged.txt", read), std::nullopt);
  ASSERT_EQ(read.size(), merged.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].position, static_cast<int>(i));
    EXPECT_EQ(read[i].gene_text, merged[i].gene_text);
    EXPECT_EQ(read[i].value_text, merged[i].value_text);
  }
  // The same values with other genes are another rule: both stay.
  b[0].gene_text[0] = "0.999999";
  EXPECT_EQ(merged_front({a, b}).size(), 4u);
}

}  // namespace
}  // namespace cascade
