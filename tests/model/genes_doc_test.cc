// docs/genes.md tells planners what each gene controls; this keeps its table
// true to decode_rule: for every gene, the reservoir, curve and anchor it
// moves and the anchor's value at gene 0 and at gene 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "rule_curves.h"

namespace cascade {
namespace {

struct DocRow {
  int gene;
  int reservoir;
  int curve;
  int level;  // 1..3, or 0 for a day
  double at_zero;
  double at_one;
};

std::vector<DocRow> documented_genes() {
  std::ifstream in(GENES_DOC);
  const std::regex row(
      R"(^\| (\d+) \| ([12]) \| ([1-4]) \| (level ([123])|day) \| ([0-9.]+) \| ([0-9.]+) \|.*)");
  std::vector<DocRow> rows;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    rows.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),
                    m[5].matched ? std::stoi(m[5]) : 0, std::stod(m[6]), std::stod(m[7])});
  }
  return rows;
}

const CurveAnchors& curve_of(const RuleParameters& p, int reservoir, int curve) {
  return reservoir == 1 ? p.res1[curve] : p.res2[curve];
}

std::multiset<int> days(const CurveAnchors& a) {
  return {a.anchor_day.begin(), a.anchor_day.end()};
}

// Decoding with every gene 0 except `gene`, which is `value`.
RuleParameters decode_with(int gene, double value) {
  DecisionVector g{};
  g[gene] = value;
  return decode_rule(g, built_in_description());
}

bool same_curve(const CurveAnchors& a, const CurveAnchors& b) {
  return a.anchor_level == b.anchor_level && a.anchor_day == b.anchor_day;
}

TEST(GenesDoc, EveryGeneIsDocumentedOnceInOrder) {
  const std::vector<DocRow> rows = documented_genes();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(GENE_COUNT));
  for (int i = 0; i < GENE_COUNT; ++i) EXPECT_EQ(rows[i].gene, i);
}

TEST(GenesDoc, EachRowNamesTheAnchorTheGeneMovesAndItsRange) {
  const RuleParameters base = decode_rule(DecisionVector{}, built_in_description());
  for (const DocRow& r : documented_genes()) {
    SCOPED_TRACE("gene " + std::to_string(r.gene));
    const RuleParameters top = decode_with(r.gene, 1.0);
    // No other curve moves.
    for (int res = 1; res <= 2; ++res) {
      for (int c = 1; c <= 4; ++c) {
        if (res == r.reservoir && c == r.curve) continue;
        EXPECT_TRUE(same_curve(curve_of(top, res, c), curve_of(base, res, c)))
            << "reservoir " << res << " curve " << c << " moved";
      }
    }
    const CurveAnchors& low = curve_of(base, r.reservoir, r.curve);
    const CurveAnchors& high = curve_of(top, r.reservoir, r.curve);
    if (r.level > 0) {
      EXPECT_EQ(low.anchor_level[r.level - 1], r.at_zero);
      EXPECT_EQ(high.anchor_level[r.level - 1], r.at_one);
      EXPECT_EQ(low.anchor_day, high.anchor_day);
    } else {
      // Days are sorted within the curve: the gene's day replaces one of the
      // curve's days, whichever place it then takes.
      EXPECT_EQ(low.anchor_level, high.anchor_level);
      std::multiset<int> moved = days(low);
      moved.erase(moved.find(static_cast<int>(r.at_zero)));
      moved.insert(static_cast<int>(r.at_one));
      EXPECT_EQ(days(high), moved);
      EXPECT_EQ(r.at_zero, static_cast<int>(r.at_zero));
      EXPECT_EQ(r.at_one, static_cast<int>(r.at_one));
    }
  }
}

TEST(GenesDoc, DaysAreCutDownwardsAsTheDocumentSays) {
  // "gene 12 = 0.999 gives day 59, not 60"
  EXPECT_EQ(decode_with(12, 0.999).res1[1].anchor_day[0], 59);
  EXPECT_EQ(decode_with(12, 1.0).res1[1].anchor_day[0], 60);
  // "day 45 of gene 12: 0.5"
  EXPECT_EQ(decode_with(12, 0.5).res1[1].anchor_day[0], 45);
}

}  // namespace
}  // namespace cascade
