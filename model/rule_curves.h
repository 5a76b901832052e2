// The decision vector of a rule, its decoding into curve anchors, and the eight
// daily rule curves drawn through them.
#pragma once

#include <array>

#include "cascade_description.h"

namespace cascade {

constexpr int GENE_COUNT = 48;
using DecisionVector = std::array<double, GENE_COUNT>;

// Three levels (m, in gene order) and three days of the year (sorted) of one curve.
struct CurveAnchors {
  std::array<double, 3> anchor_level{};
  std::array<int, 3> anchor_day{};
};

// Anchors of the four curves of reservoirs 1 and 2; index 1 is the topmost
// curve, 4 the lowest; index 0 is unused.
struct RuleParameters {
  std::array<CurveAnchors, 5> res1{};
  std::array<CurveAnchors, 5> res2{};
};

constexpr int CURVE_DAYS = 367;  // index = day of the year 1..366; 0 unused
using DailyCurve = std::array<double, CURVE_DAYS>;

struct RuleCurves {
  std::array<DailyCurve, 5> res1{};  // 1..4
  std::array<DailyCurve, 5> res2{};  // 1..4
};

// Maps genes in [0, 1] linearly onto anchor levels and days by the
// description's gene table (days truncated, then sorted per curve without
// moving the levels). Genes 0..11 are the levels of reservoir 1's curves 1..4,
// 12..23 their days; 24..47 the same for reservoir 2.
RuleParameters decode_rule(const DecisionVector& genes, const CascadeDescription& description);

// Draws all eight daily curves (days 1..366) through their anchors and the
// reservoirs' summer and full levels.
void build_rule_curves(const RuleParameters& params, const CascadeDescription& description,
                       RuleCurves& curves);

}  // namespace cascade
