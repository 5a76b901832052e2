// The factors of exploratory records: what --vary accepts, the Latin
// hypercube's strata, and each factor put on a record of the sample data set
// as its documentation says (the spread and the inflow scale exactly as the
// record maker's own stress factors).
#include "record_factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "cascade_data.h"

namespace cascade {
namespace {

const CascadeData& sample() {
  static const CascadeData data = [] {
    CascadeData d;
    if (auto failure = load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, d))
      ADD_FAILURE() << failure->message;
    return d;
  }();
  return data;
}

InflowRecord made(const RecordSettings& settings, int index) {
  std::optional<std::string> problem;
  const RecordMaker maker(sample(), settings, problem);
  EXPECT_FALSE(problem) << *problem;
  InflowRecord record;
  maker.make(index, record);
  return record;
}

// A variation of `records` records over `text`, and record `index` of the
// settings with its factors put on.
struct Varied {
  RecordVariation variation;
  InflowRecord record;
};

Varied varied(const RecordSettings& settings, const std::string& text, int records, int index) {
  std::vector<FactorRange> ranges;
  EXPECT_FALSE(parse_factor_ranges(text, ranges)) << text;
  std::optional<std::string> problem;
  Varied v{RecordVariation(sample(), settings, ranges, records, problem), made(settings, index)};
  EXPECT_FALSE(problem) << *problem;
  v.variation.apply(index, v.record);
  return v;
}

TEST(FactorRanges, ParseWhatAPlannerWritesAndRefuseTheRest) {
  std::vector<FactorRange> r;
  ASSERT_EQ(parse_factor_ranges("season-shift=-20:20, inflow-scale=0.8:1.2,market-level=1:1", r),
            std::nullopt);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].factor, Factor::season_shift);
  EXPECT_EQ(r[0].low, -20.0);
  EXPECT_EQ(factor_ranges_text(r),
            "season-shift=-20:20,inflow-scale=0.80000000000000004:1.2,"
            "market-level=1:1");
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"rain=0:1", "\"rain\" is not a factor: inflow-scale, season-shift, spread or market-level"},
      {"spread=1.2:0.8", "spread: LOW is above HIGH"},
      {"spread", "\"spread\" is not FACTOR=LOW:HIGH"},
      {"spread=1", "\"spread=1\" is not FACTOR=LOW:HIGH"},
      {"spread=a:2", "\"a\" is not a number"},
      {"spread=0:inf", "\"inf\" is not a number"},
      {"inflow-scale=0:1", "inflow-scale takes numbers above 0"},
      {"market-level=-1:1", "market-level takes numbers of at least 0"},
      {"season-shift=-200:0", "season-shift takes days from -183 to 183"},
      {"spread=1:2,spread=0:1", "spread is given twice"},
      {"spread=1:2,", "a factor is empty"},
      {"", "a factor is empty"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(parse_factor_ranges(c.text, r).value_or(""), c.message) << c.text;
    EXPECT_TRUE(r.empty()) << c.text;
  }
}

TEST(LatinHypercube, OneDrawInEveryStratumOfEveryFactor) {
  const std::vector<FactorRange> ranges = {{Factor::inflow_scale, 0.5, 1.5},
                                           {Factor::spread, 2.0, 2.0}};
  const int n = 50;
  const std::vector<double> v = latin_hypercube(ranges, n, 7);
  ASSERT_EQ(v.size(), 100u);
  std::set<int> strata;
  for (int r = 0; r < n; ++r) {
    const double x = v[r * 2];
    ASSERT_GE(x, 0.5);
    ASSERT_LT(x, 1.5);
    strata.insert(static_cast<int>(std::floor((x - 0.5) * n)));
    EXPECT_EQ(v[r * 2 + 1], 2.0);  // a range of one value
  }
  EXPECT_EQ(strata.size(), static_cast<std::size_t>(n));
  // A factor's values stay when another factor joins, and move with the seed.
  const std::vector<double> alone = latin_hypercube({&ranges[0], 1}, n, 7);
  const std::vector<double> other_seed = latin_hypercube({&ranges[0], 1}, n, 8);
  for (int r = 0; r < n; ++r) EXPECT_EQ(alone[r], v[r * 2]);
  EXPECT_NE(alone, other_seed);
  // The strata are paired at random, not in record order.
  EXPECT_FALSE(std::is_sorted(alone.begin(), alone.end()));
}

TEST(RecordVariation, EachFactorChangesWhatItsDocumentationSays) {
  const RecordSettings plain{.method = RecordMethod::bootstrap, .seed = 4};
  const InflowRecord base = made(plain, 2);
  {
    SCOPED_TRACE("inflow-scale: as the maker's --inflow-scale");
    const Varied v = varied(plain, "inflow-scale=0.9:0.9", 5, 2);
    EXPECT_EQ(v.variation.factors(2).inflow_scale, 0.9);
    const InflowRecord scaled = made({.seed = 4, .inflow_scale = 0.9}, 2);
    EXPECT_EQ(v.record.inflow_1, scaled.inflow_1);
    EXPECT_EQ(v.record.local_inflow_3, scaled.local_inflow_3);
    EXPECT_EQ(v.record.sx, base.sx);
  }
  {
    SCOPED_TRACE("spread: as the maker's --spread on the bootstrap's years");
    const Varied v = varied(plain, "spread=1.3:1.3", 5, 2);
    const InflowRecord stressed = made({.seed = 4, .spread = 1.3}, 2);
    EXPECT_EQ(v.record.inflow_1, stressed.inflow_1);
    EXPECT_EQ(v.record.local_inflow_2, stressed.local_inflow_2);
    EXPECT_EQ(v.record.gzb, base.gzb);
  }
  {
    SCOPED_TRACE("spread on top of --spread and --inflow-scale: the distances multiply");
    const RecordSettings stressed{.seed = 4, .inflow_scale = 0.8, .spread = 1.2};
    const Varied v = varied(stressed, "spread=1.5:1.5", 5, 2);
    const InflowRecord both = made({.seed = 4, .inflow_scale = 0.8, .spread = 1.8}, 2);
    for (std::size_t t = 0; t < both.inflow_1.size(); t += 97)
      EXPECT_NEAR(v.record.inflow_1[t], both.inflow_1[t], 1e-9 * both.inflow_1[t]) << t;
    EXPECT_EQ(v.variation.applied(2)[2], 1.2 * 1.5);
    EXPECT_EQ(v.variation.applied(2)[0], 0.8);
  }
  {
    SCOPED_TRACE("season-shift: the inflows later by whole days, around the record");
    const Varied v = varied(plain, "season-shift=12.4:12.4", 5, 2);
    EXPECT_EQ(v.variation.factors(2).season_shift, 12);
    const std::size_t days = base.inflow_1.size();
    for (std::size_t t : {std::size_t{0}, std::size_t{11}, std::size_t{12}, days - 1}) {
      const std::size_t from = (t + days - 12) % days;
      EXPECT_EQ(v.record.inflow_1[t], base.inflow_1[from]) << t;
      EXPECT_EQ(v.record.local_inflow_2[t], base.local_inflow_2[from]) << t;
    }
    EXPECT_EQ(v.record.sx, base.sx);  // the market keeps its days
    const Varied earlier = varied(plain, "season-shift=-3:-3", 5, 2);
    EXPECT_EQ(earlier.record.inflow_1[0], base.inflow_1[3]);
    EXPECT_EQ(earlier.record.inflow_1[days - 1], base.inflow_1[2]);
  }
  {
    SCOPED_TRACE("market-level: both market series times the level, the inflows kept");
    const Varied v = varied(plain, "market-level=1.25:1.25", 5, 2);
    for (std::size_t t = 0; t < base.sx.size(); t += 101) {
      EXPECT_EQ(v.record.sx[t], base.sx[t] * 1.25);
      EXPECT_EQ(v.record.gzb[t], base.gzb[t] * 1.25);
    }
    EXPECT_EQ(v.record.sx.back(), base.sx.back() * 1.25);
    EXPECT_EQ(v.record.inflow_1, base.inflow_1);
  }
  {
    SCOPED_TRACE("nothing varied: the record as made");
    const Varied v = varied(plain, "market-level=1:1,season-shift=0:0", 5, 2);
    EXPECT_EQ(v.record.inflow_1, base.inflow_1);
    EXPECT_EQ(v.record.gzb, base.gzb);
  }
}

}  // namespace
}  // namespace cascade
