#include "rule_curves.h"

#include <algorithm>

#include "curve_table.h"

namespace cascade {
namespace {

// Gene g decodes to (high - low) * g + low.
double decoded(const GeneRange& range, double gene) {
  return (range.high - range.low) * gene + range.low;
}

// A curve's anchors from its six genes: levels from genes[0..2], days from
// genes[12..14] of its reservoir's block of 24.
CurveAnchors decode_curve(const double* level_genes, const double* day_genes,
                          const CurveGenes& table) {
  CurveAnchors a;
  for (int j = 0; j < 3; ++j) {
    a.anchor_level[j] = decoded(table.level[j], level_genes[j]);
    // Truncation toward zero: the top of a day range needs a gene of exactly 1.
    a.anchor_day[j] = static_cast<int>(decoded(table.day[j], day_genes[j]));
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

// The summer and full levels of the reservoir whose curve is being drawn.
struct CurveLevels {
  double summer;
  double full;
};

void build_res1_upper(DailyCurve& c, const CurveAnchors& a, CurveLevels r) {  // res1[1], res1[2]
  spring_to(c, a, r.summer, 153);
  hold(c, 153, 203, r.summer);
  summer_rise_and_autumn(c, a, r.summer, r.full, 203, 224);
}

void build_res1_3(DailyCurve& c, const CurveAnchors& a, CurveLevels r) {
  spring_to(c, a, r.summer, 203);
  summer_rise_and_autumn(c, a, r.summer, r.full, 203, 224);
}

void build_res2_1(DailyCurve& c, const CurveAnchors& a, CurveLevels r) {
  spring_to(c, a, r.full, 143);
  // The line down to the summer level starts from whatever day 143 holds now.
  fill_days(c, 143, 153, [&](int d) { return ramp_value(c[143], r.summer, 11.0, d - 142); });
  hold(c, 153, 203, r.summer);
  summer_rise_and_autumn(c, a, r.summer, r.full, 203, 213);
}

void build_res2_2(DailyCurve& c, const CurveAnchors& a, CurveLevels r) {
  spring_to(c, a, r.summer, 153);
  hold(c, 153, 203, r.summer);
  summer_rise_and_autumn(c, a, r.summer, r.full, 203, 213);
}

void plain_middle_of(DailyCurve& c, const CurveAnchors& a, CurveLevels) {
  plain_middle(c, a);
}

template <class Middle>
void build_curve(DailyCurve& c, const CurveAnchors& a, CurveLevels levels, Middle&& middle) {
  opening_steps(c, a);
  middle(c, a, levels);
  closing_step(c, a);
}

}  // namespace

RuleParameters decode_rule(const DecisionVector& genes, const CascadeDescription& description) {
  RuleParameters p;
  for (int c = 0; c < 4; ++c) {
    p.res1[c + 1] =
        decode_curve(&genes[3 * c], &genes[12 + 3 * c], description.reservoir[1].curve[c]);
    p.res2[c + 1] =
        decode_curve(&genes[24 + 3 * c], &genes[36 + 3 * c], description.reservoir[2].curve[c]);
  }
  return p;
}

void build_rule_curves(const RuleParameters& params, const CascadeDescription& description,
                       RuleCurves& curves) {
  const ReservoirDescription& r1 = description.reservoir[1];
  const ReservoirDescription& r2 = description.reservoir[2];
  const CurveLevels l1{r1.summer_level, r1.full_level}, l2{r2.summer_level, r2.full_level};
  build_curve(curves.res1[1], params.res1[1], l1, build_res1_upper);
  build_curve(curves.res1[2], params.res1[2], l1, build_res1_upper);
  build_curve(curves.res1[3], params.res1[3], l1, build_res1_3);
  build_curve(curves.res1[4], params.res1[4], l1, plain_middle_of);
  build_curve(curves.res2[1], params.res2[1], l2, build_res2_1);
  build_curve(curves.res2[2], params.res2[2], l2, build_res2_2);
  build_curve(curves.res2[3], params.res2[3], l2, plain_middle_of);
  build_curve(curves.res2[4], params.res2[4], l2, plain_middle_of);
}

}  // namespace cascade
