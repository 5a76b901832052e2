/*
 * Follows a rule from genes to daily levels. decode_rule scales genes between 0 and 1 to three
 * anchor levels and three anchor days per curve, and build_rule_curves joins these anchors to
 * values for days 1 to 366, with a closing line that runs over the year's end back to the first
 * anchor. Genes of all 0 and all 1 check the ends of the ranges; the random genes use fixed seeds,
 * so a failure can be repeated.
 */
#include "rule_curves.h"

#include <gtest/gtest.h>

#include <random>

#include "curve_table.h"

namespace cascade {
namespace {

DecisionVector all_genes(double g) {
  DecisionVector v;
  v.fill(g);
  return v;
}

// Holds a reference, so the decoded parameters must outlive the case; the tests keep them in a
// local variable.
struct AnchorCase {
  const char* curve;
  const CurveAnchors& anchors;
  std::array<double, 3> levels;
  std::array<int, 3> days;
};

void expect_anchors(const std::vector<AnchorCase>& cases) {
  for (const AnchorCase& c : cases) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(c.anchors.anchor_level[j], c.levels[j]) << c.curve << " level " << j;
      EXPECT_EQ(c.anchors.anchor_day[j], c.days[j]) << c.curve << " day " << j;
    }
  }
}

TEST(DecodeRule, AllGenesZero) {
  const RuleParameters p = decode_rule(all_genes(0.0), built_in_description());
  expect_anchors({{"res1[1]", p.res1[1], {400, 395, 400}, {30, 70, 250}},
                  {"res1[2]", p.res1[2], {400, 391.8, 400}, {1, 70, 250}},
                  {"res1[3]", p.res1[3], {380, 380, 380}, {1, 122, 250}},
                  {"res1[4]", p.res1[4], {350, 350, 350}, {1, 1, 1}},
                  {"res2[1]", p.res2[1], {200, 195, 200}, {30, 90, 250}},
                  {"res2[2]", p.res2[2], {200, 190, 200}, {1, 30, 250}},
                  {"res2[3]", p.res2[3], {175, 175, 175}, {1, 1, 1}},
                  {"res2[4]", p.res2[4], {160, 160, 160}, {1, 1, 1}}});
}

TEST(DecodeRule, AllGenesOneReachTheTopOfEveryRange) {
  const RuleParameters p = decode_rule(all_genes(1.0), built_in_description());
  expect_anchors({{"res1[1]", p.res1[1], {400, 400, 400}, {60, 120, 360}},
                  {"res1[2]", p.res1[2], {400, 395, 400}, {29, 120, 360}},
                  {"res1[3]", p.res1[3], {391.8, 391.8, 400}, {120, 240, 360}},
                  {"res1[4]", p.res1[4], {370, 370, 370}, {360, 360, 360}},
                  {"res2[1]", p.res2[1], {200, 200, 200}, {60, 120, 360}},
                  {"res2[2]", p.res2[2], {200, 194.9, 200}, {30, 90, 360}},
                  {"res2[3]", p.res2[3], {190, 184.9, 190}, {365, 365, 365}},
                  {"res2[4]", p.res2[4], {175, 175, 175}, {365, 365, 365}}});
}

// Gene 12 spans days 30 to 60: 0.5 gives 45, and 0.999999 gives 59.99997, which is cut to 59, not
// rounded to 60. Genes 21 to 23 span days 1 to 360 and give 324, 36 and 180. The days are then
// sorted, but the levels 352, 354 and 356 stay in gene order, so a level may end up with another
// gene's day.
TEST(DecodeRule, DaysTruncateAndSortWithoutMovingLevels) {
  DecisionVector g = all_genes(0.0);
  g[12] = 0.5;
  EXPECT_EQ(decode_rule(g, built_in_description()).res1[1].anchor_day[0], 45);
  g[12] = 0.999999;
  EXPECT_EQ(decode_rule(g, built_in_description()).res1[1].anchor_day[0], 59);

  g[9] = 0.1, g[10] = 0.2, g[11] = 0.3;
  g[21] = 0.9, g[22] = 0.1, g[23] = 0.5;
  const CurveAnchors a = decode_rule(g, built_in_description()).res1[4];
  EXPECT_EQ(a.anchor_day, (std::array<int, 3>{36, 180, 324}));
  EXPECT_EQ(a.anchor_level,
            (std::array<double, 3>{20 * 0.1 + 350, 20 * 0.2 + 350, 20 * 0.3 + 350}));
}

TEST(DecodeRule, ConstantGenesChangeNothing) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  DecisionVector g;
  for (double& x : g) x = u(rng);
  RuleCurves base, changed;
  build_rule_curves(decode_rule(g, built_in_description()), built_in_description(), base);
  // These genes set the outer levels of curves 1 and 2 of both reservoirs. Their ranges have no
  // width (400 to 400, 200 to 200), so even a different gene must give exactly the same curves.
  for (int i : {0, 2, 3, 5, 24, 26, 27, 29}) g[i] = 1.0 - g[i];
  build_rule_curves(decode_rule(g, built_in_description()), built_in_description(), changed);
  EXPECT_EQ(base.res1, changed.res1);
  EXPECT_EQ(base.res2, changed.res2);
}

// Both from and to are included. The curve is held by reference and must outlive the case.
struct DayValue {
  const char* curve;
  const DailyCurve& c;
  int from, to;
  double value;
  double tolerance;  // 0: exact
};

void expect_values(const std::vector<DayValue>& cases) {
  for (const DayValue& v : cases) {
    for (int d = v.from; d <= v.to; ++d) {
      if (v.tolerance == 0) {
        EXPECT_EQ(v.c[d], v.value) << v.curve << " day " << d;
      } else {
        EXPECT_NEAR(v.c[d], v.value, v.tolerance) << v.curve << " day " << d;
      }
    }
  }
}

// Curve 1 of res1 falls from 400 on day 30 to 395 on day 70, so day 45 holds 400 - 5 * 15 / 40 =
// 398.125. It goes on to 391.8 on day 153, stays there until day 203 and climbs to 400 on day 224;
// day 213 is 391.8 + 8.2 * 10 / 21 = 395.7048. Curve 1 of res2 drops from 200 to 193.6 between
// days 143 and 153, which puts day 148 halfway at 196.8.
TEST(BuildRuleCurves, AllGenesZero) {
  RuleCurves rc;
  build_rule_curves(decode_rule(all_genes(0.0), built_in_description()), built_in_description(),
                    rc);
  expect_values({
      {"res1[1]", rc.res1[1], 1, 30, 400, 0},
      {"res1[1]", rc.res1[1], 45, 45, 398.125, 1e-9},
      {"res1[1]", rc.res1[1], 70, 70, 395, 1e-9},
      {"res1[1]", rc.res1[1], 95, 95, 394.036145, 1e-6},
      {"res1[1]", rc.res1[1], 153, 203, 391.8, 0},
      {"res1[1]", rc.res1[1], 213, 213, 395.704762, 1e-6},
      {"res1[1]", rc.res1[1], 224, 366, 400, 1e-9},
      {"res1[2]", rc.res1[2], 30, 30, 396.553623, 1e-6},
      {"res1[2]", rc.res1[2], 70, 203, 391.8, 1e-9},
      {"res2[1]", rc.res2[1], 95, 95, 195.471698, 1e-6},
      {"res2[1]", rc.res2[1], 143, 143, 200, 1e-9},
      {"res2[1]", rc.res2[1], 148, 148, 196.8, 1e-9},
      {"res2[1]", rc.res2[1], 153, 203, 193.6, 0},
      {"res1[4] flat", rc.res1[4], 1, 366, 350, 0},
      {"res2[3] flat", rc.res2[3], 1, 366, 175, 0},
      {"res2[4] flat", rc.res2[4], 1, 366, 160, 0},
  });
}

// The climb covers days 203 to 224, which are 22 points with both ends, hence d - 202 as the
// position. The closing line falls from 400 on day 360 to 391.8 on day 120 of the next year, 125
// days later. Day 366 is 6 days along it: 400 - 8.2 * 6 / 125 = 399.6064, and day 1 has the same
// value.
TEST(BuildRuleCurves, AllGenesOneCutsTheSpringLineOfCurveThree) {
  RuleCurves rc;
  build_rule_curves(decode_rule(all_genes(1.0), built_in_description()), built_in_description(),
                    rc);
  for (int d = 203; d <= 224; ++d) EXPECT_EQ(rc.res1[3][d], ramp_value(391.8, 400, 22, d - 202));
  expect_values({{"res1[3]", rc.res1[3], 224, 360, 400, 0},
                 {"res1[3]", rc.res1[3], 1, 1, 399.6064, 1e-9},
                 {"res1[3]", rc.res1[3], 366, 366, 399.6064, 1e-9}});
}

TEST(BuildRuleCurves, PlainCurveSpecialDays) {
  RuleParameters p = decode_rule(all_genes(0.0), built_in_description());
  // All three days equal to d > 1: day d ends on L2, days 1 and 366 on the wrap value.
  p.res1[4] = {{351, 352, 353}, {100, 100, 100}};
  // D0 = D1 = 1 < D2: the closing line runs from L2 down to L1.
  p.res2[4] = {{161, 162, 170}, {1, 1, 200}};
  RuleCurves rc;
  build_rule_curves(p, built_in_description(), rc);
  EXPECT_EQ(rc.res1[4][100], 353);
  // The closing line runs from day 100 to day 100 of the next year, 366 points with both ends. Day
  // 366 is point 267, so the value is 353 - 2 * 266 / 365, about 351.54.
  const double wrap = ramp_value(353, 351, 366, 267);
  EXPECT_EQ(rc.res1[4][1], wrap);
  EXPECT_NEAR(rc.res1[4][366], wrap, 1e-9);
  EXPECT_EQ(rc.res2[4][1], 162);
  EXPECT_EQ(rc.res2[4][200], 170);
  EXPECT_NEAR(rc.res2[4][366], 162, 1e-9);
}

TEST(BuildRuleCurves, DayThreeSixtySixEqualsDayOneAndEverythingIsRewritten) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  RuleCurves rc;
  // -1 lies below both lower bounds checked further down, so a day the first build left unwritten
  // would show up.
  for (auto& curve : rc.res1) curve.fill(-1);
  for (auto& curve : rc.res2) curve.fill(-1);
  for (int trial = 0; trial < 200; ++trial) {
    DecisionVector g;
    for (double& x : g) x = u(rng);
    build_rule_curves(decode_rule(g, built_in_description()), built_in_description(), rc);
    for (int c = 1; c <= 4; ++c) {
      // The closing line ends on day 1's value up to the rounding of its step.
      EXPECT_NEAR(rc.res1[c][366], rc.res1[c][1], 1e-9);
      EXPECT_NEAR(rc.res2[c][366], rc.res2[c][1], 1e-9);
      for (int d = 1; d <= 366; ++d) {
        // 350 and 160 are the lowest anchor levels in either reservoir, reached by curve 4 at gene
        // 0. The small margin allows for rounding along the lines. ASSERT ends the test at the
        // first bad day, which avoids a flood of messages from 200 trials.
        ASSERT_GE(rc.res1[c][d], 350 - 1e-9);
        ASSERT_GE(rc.res2[c][d], 160 - 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace cascade
