#include "rule_curves.h"

#include <algorithm>

#include "curve_table.h"

namespace cascade {
namespace {

// The four spans written as differences in the gene table, stored as the
// doubles those subtractions give.
constexpr double SPAN_RES1_2_MID = 3.1999999999999886;  // 395 - 391.8
constexpr double SPAN_RES1_3_LOW = 11.800000000000011;  // 391.8 - 380
constexpr double SPAN_RES2_2_MID = 4.900000000000006;   // 194.9 - 190
constexpr double SPAN_RES2_3_MID = 9.900000000000006;   // 184.9 - 175

struct GeneSpec {
  double lo;
  double sp;
};

// Gene i decodes to sp * g[i] + lo. Per curve: three level genes, then (in a
// separate block) three day genes. Order: res1[1..4], res2[1..4].
constexpr GeneSpec LEVEL_GENES[24] = {
    {400, 0},
    {395, 5},
    {400, 0},  // res1[1]
    {400, 0},
    {391.8, SPAN_RES1_2_MID},
    {400, 0},  // res1[2]
    {380, SPAN_RES1_3_LOW},
    {380, SPAN_RES1_3_LOW},
    {380, 20},  // res1[3]
    {350, 20},
    {350, 20},
    {350, 20},  // res1[4]
    {200, 0},
    {195, 5},
    {200, 0},  // res2[1]
    {200, 0},
    {190, SPAN_RES2_2_MID},
    {200, 0},  // res2[2]
    {175, 15},
    {175, SPAN_RES2_3_MID},
    {175, 15},  // res2[3]
    {160, 15},
    {160, 15},
    {160, 15},  // res2[4]
};
constexpr GeneSpec DAY_GENES[24] = {
    {30, 30}, {70, 50},   {250, 110},  // res1[1]
    {1, 28},  {70, 50},   {250, 110},  // res1[2]
    {1, 119}, {122, 118}, {250, 110},  // res1[3]
    {1, 359}, {1, 359},   {1, 359},    // res1[4]
    {30, 30}, {90, 30},   {250, 110},  // res2[1]
    {1, 29},  {30, 60},   {250, 110},  // res2[2]
    {1, 364}, {1, 364},   {1, 364},    // res2[3]
    {1, 364}, {1, 364},   {1, 364},    // res2[4]
};

double decoded(const GeneSpec& spec, double gene) {
  return spec.sp * gene + spec.lo;
}

// Curve c (0..3) of reservoir block `block` (0 or 1): levels from genes
// 24*block + 3c .. +2, days from genes 24*block + 12 + 3c .. +2.
CurveAnchors decode_curve(const DecisionVector& g, int block, int c) {
  CurveAnchors a;
  for (int j = 0; j < 3; ++j) {
    const int slot = 12 * block + 3 * c + j;  // row of this curve's j-th anchor in the tables
    a.anchor_level[j] = decoded(LEVEL_GENES[slot], g[24 * block + 3 * c + j]);
    // Truncation toward zero: the top of a day range needs a gene of exactly 1.
    a.anchor_day[j] = static_cast<int>(decoded(DAY_GENES[slot], g[24 * block + 12 + 3 * c + j]));
  }
  std::sort(a.anchor_day.begin(), a.anchor_day.end());
  return a;
}

// Writes C[d] = value(d) for d = from..to, in ascending order.
template <class Value>
void fill_days(DailyCurve& c, int from, int to, Value&& value) {
  for (int d = from; d <= to; ++d) c[d] = value(d);
}

void opening_steps(DailyCurve& c, const CurveAnchors& a) {
  const double l0 = a.anchor_level[0], l1 = a.anchor_level[1], l2 = a.anchor_level[2];
  const int d0 = a.anchor_day[0], d1 = a.anchor_day[1], d2 = a.anchor_day[2];
  c[1] = ramp_value(l2, l0, static_cast<double>(d0 - d2 + 366), 367 - d2);
  fill_days(c, 1, d0, [&](int d) { return ramp_value(c[1], l0, static_cast<double>(d0), d); });
  fill_days(c, d0, d1, [&](int d) {
    return ramp_value(l0, l1, static_cast<double>(d1 - d0 + 1), d - d0 + 1);
  });
}

void closing_step(DailyCurve& c, const CurveAnchors& a) {
  const double l2 = a.anchor_level[2];
  const int d2 = a.anchor_day[2];
  fill_days(c, d2, 366,
            [&](int d) { return ramp_value(l2, c[1], static_cast<double>(367 - d2), d - d2 + 1); });
}

// Rising from `summer` to `full` over days from..to (inclusive), then from
// `full` on day `to` to L2 at D2.
void summer_rise_and_autumn(DailyCurve& c, const CurveAnchors& a, double summer, double full,
                            int from, int to) {
  const double l2 = a.anchor_level[2];
  const int d2 = a.anchor_day[2];
  const int span = to - from + 1;
  fill_days(c, from, to, [&](int d) {
    return ramp_value(summer, full, static_cast<double>(span), d - (from - 1));
  });
  fill_days(c, to, d2, [&](int d) {
    return ramp_value(full, l2, static_cast<double>(d2 - (to - 1)), d - (to - 1));
  });
}

void plain_middle(DailyCurve& c, const CurveAnchors& a) {
  const double l1 = a.anchor_level[1], l2 = a.anchor_level[2];
  const int d1 = a.anchor_day[1], d2 = a.anchor_day[2];
  fill_days(c, d1, d2, [&](int d) {
    return ramp_value(l1, l2, static_cast<double>(d2 - d1 + 1), d - d1 + 1);
  });
}

// From L1 at D1 to `level` on day `until`, ramp counted to day `until` + 1.
void spring_to(DailyCurve& c, const CurveAnchors& a, double level, int until) {
  const double l1 = a.anchor_level[1];
  const int d1 = a.anchor_day[1];
  fill_days(c, d1, until, [&](int d) {
    return ramp_value(l1, level, static_cast<double>(until + 1 - d1), d - d1 + 1);
  });
}

void hold(DailyCurve& c, int from, int to, double level) {
  fill_days(c, from, to, [&](int) { return level; });
}

void build_res1_upper(DailyCurve& c, const CurveAnchors& a) {  // res1[1], res1[2]
  spring_to(c, a, RES1_SUMMER_LEVEL, 153);
  hold(c, 153, 203, RES1_SUMMER_LEVEL);
  summer_rise_and_autumn(c, a, RES1_SUMMER_LEVEL, RES1_FULL_LEVEL, 203, 224);
}

void build_res1_3(DailyCurve& c, const CurveAnchors& a) {
  spring_to(c, a, RES1_SUMMER_LEVEL, 203);
  summer_rise_and_autumn(c, a, RES1_SUMMER_LEVEL, RES1_FULL_LEVEL, 203, 224);
}

void build_res2_1(DailyCurve& c, const CurveAnchors& a) {
  spring_to(c, a, RES2_FULL_LEVEL, 143);
  // The line down to the summer level starts from whatever day 143 holds now.
  fill_days(c, 143, 153,
            [&](int d) { return ramp_value(c[143], RES2_SUMMER_LEVEL, 11.0, d - 142); });
  hold(c, 153, 203, RES2_SUMMER_LEVEL);
  summer_rise_and_autumn(c, a, RES2_SUMMER_LEVEL, RES2_FULL_LEVEL, 203, 213);
}

void build_res2_2(DailyCurve& c, const CurveAnchors& a) {
  spring_to(c, a, RES2_SUMMER_LEVEL, 153);
  hold(c, 153, 203, RES2_SUMMER_LEVEL);
  summer_rise_and_autumn(c, a, RES2_SUMMER_LEVEL, RES2_FULL_LEVEL, 203, 213);
}

template <class Middle>
void build_curve(DailyCurve& c, const CurveAnchors& a, Middle&& middle) {
  opening_steps(c, a);
  middle(c, a);
  closing_step(c, a);
}

}  // namespace

RuleParameters decode_rule(const DecisionVector& genes) {
  RuleParameters p;
  for (int c = 0; c < 4; ++c) {
    p.res1[c + 1] = decode_curve(genes, 0, c);
    p.res2[c + 1] = decode_curve(genes, 1, c);
  }
  return p;
}

void build_rule_curves(const RuleParameters& params, RuleCurves& curves) {
  build_curve(curves.res1[1], params.res1[1], build_res1_upper);
  build_curve(curves.res1[2], params.res1[2], build_res1_upper);
  build_curve(curves.res1[3], params.res1[3], build_res1_3);
  build_curve(curves.res1[4], params.res1[4], plain_middle);
  build_curve(curves.res2[1], params.res2[1], build_res2_1);
  build_curve(curves.res2[2], params.res2[2], build_res2_2);
  build_curve(curves.res2[3], params.res2[3], plain_middle);
  build_curve(curves.res2[4], params.res2[4], plain_middle);
}

}  // namespace cascade
