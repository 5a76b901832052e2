// A discovery on records whose misses are known: which box each way of
// choosing takes, and what the planner's paragraph says of it.
#include "scenario_discovery.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cascade {
namespace {

// 400 records: the inflow scale spread over [0.6, 1.4], the season shift over
// [-20, 20] days, both unrelated; a candidate misses where the scale is below
// `scale_below` (and, when `late`, the wet season more than 5 days late).
struct Records {
  RecordTable table;
  std::vector<double> values;
};

Records records() {
  Records r;
  for (int i = 0; i < 400; ++i) {
    const double scale = 0.6 + 0.8 * ((i * 97 % 400) + 0.5) / 400.0;
    const double shift = std::round(-20.0 + 40.0 * ((i * 31 % 400) + 0.5) / 400.0);
    r.table.factors.push_back({scale, shift, 1, 1});
    r.table.features.push_back({900 * scale, 400, 200, 2, 50, 20, 4, 0.6});
  }
  r.values = discovery_values(r.table);
  return r;
}

DiscoverySettings settings_of(double density, std::optional<int> step = std::nullopt,
                              double max_p = 0.05) {
  DiscoverySettings s;
  s.density = density;
  s.step = step;
  s.max_p = max_p;
  return s;
}

std::vector<unsigned char> misses(const Records& r, double scale_below, bool late) {
  std::vector<unsigned char> missed;
  for (const auto& f : r.table.factors)
    missed.push_back(f[0] < scale_below && (!late || f[1] > 5.0) ? 1 : 0);
  return missed;
}

TEST(ScenarioDiscovery, TheBoxAndTheParagraphSayWhereTheCandidateMisses) {
  const Records r = records();
  const struct {
    const char* name;
    double scale_below;
    bool late;
    DiscoverySettings settings;
    BoxChoice choice;
    std::vector<std::string> said;
  } cases[] = {
      {"a dry future: a limit on the scale or on the mean inflow",
       0.9,
       false,
       settings_of(1.0),
       BoxChoice::holding_density,
       {"Candidate 7 misses the thresholds (revenue>=48) in 150 of 400 records (38 %). It misses "
        "them in 100 % of the ",
        "; these records hold 9", "from which on the density stays at or above 100 % (step "}},
      {"a dry future with a late wet season",
       1.0,
       true,
       settings_of(1.0, std::nullopt, 1.0),
       BoxChoice::holding_density,
       {"with the inflow scale at most 0.99", " and the season shift at least 6 days; "}},
      {"the step asked for",
       0.9,
       false,
       settings_of(0.8, 2),
       BoxChoice::step,
       {"The box is step 2 of ", "as --box asked"}},
      {"a step beyond the trajectory",
       0.9,
       false,
       settings_of(0.8, 500),
       BoxChoice::last_step,
       {"ends before step 500, which --box asked for; the box is its last one"}},
      {"no miss",
       0.0,
       false,
       settings_of(0.8),
       BoxChoice::no_miss,
       {"Candidate 7 meets the thresholds (revenue>=48) in all 400 records: there are no "
        "misses to explain."}},
      {"every record missed",
       2.0,
       false,
       settings_of(0.8),
       BoxChoice::all_missed,
       {"misses the thresholds (revenue>=48) in every one of the 400 records"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> missed = misses(r, c.scale_below, c.late);
    const Discovery d = discover(r.values, missed, 7, c.settings);
    EXPECT_EQ(d.choice, c.choice);
    const std::string text = discovery_summary(d, c.settings, "revenue>=48");
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
    if (c.choice == BoxChoice::holding_density) {
      EXPECT_EQ(d.box.density, 1.0);
      EXPECT_GT(d.box.coverage, 0.9);
      // The season shift is restricted only where it matters.
      EXPECT_EQ(d.box.restricted(1), c.late) << text;
    }
  }
}

TEST(ScenarioDiscovery, ALevelNoBoxReachesTakesTheDensestAndSaysSo) {
  const Records r = records();
  // Every other record below 0.9 misses: no box gets above one half.
  std::vector<unsigned char> missed = misses(r, 0.9, false);
  for (std::size_t i = 0; i < missed.size(); i += 2) missed[i] = 0;
  const DiscoverySettings settings = settings_of(0.9);
  const Discovery d = discover(r.values, missed, 3, settings);
  EXPECT_EQ(d.choice, BoxChoice::densest);
  const std::string text = discovery_summary(d, settings, "spill<=20");
  EXPECT_NE(text.find("No box of the trajectory"), std::string::npos) << text;
  EXPECT_NE(text.find("reaches a density of 90 %; the box is the densest one"), std::string::npos)
      << text;
}

TEST(ScenarioDiscovery, NumbersAreWrittenForAPlanner) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{4213.7, "4,210"},   {999.7, "1,000"},  {1234567.0, "1,230,000"},
               {-4213.7, "-4,210"}, {0.8734, "0.873"}, {12.0, "12"},
               {12.5, "12.5"},      {0.05, "0.05"},    {-3.0, "-3"},
               {0.0, "0"},          {0.99996, "1"}};
  for (const auto& c : cases) EXPECT_EQ(planner_number(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace cascade
