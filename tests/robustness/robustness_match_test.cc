// Whether robustness.csv is of the front at hand when the front is a robust
// search's: its values are measures over records, not values on the
// historical record, and the file says which records it was made on.
#include "robustness_match.h"

#include <gtest/gtest.h>

namespace cascade {
namespace {

constexpr std::uint32_t DATA = 0x1a2b3c4d;

// Two candidates; their rows hold p10 revenue, p10 guarantee and p90 spill
// apart from their historical values.
struct RobustFront {
  std::vector<Candidate> candidates;
  std::vector<RobustnessRow> rows;
  RobustnessRun run;

  RobustFront() {
    for (int c = 0; c < 2; ++c) {
      Candidate candidate;
      candidate.position = c;
      candidate.values = {48.0 + c, 93.0 + c, 21.0 - c};
      candidates.push_back(candidate);
      RobustnessRow row;
      row.position = c;
      row.value[0].historical = 50.0 + c;
      row.value[0].p10 = candidate.values[0];
      row.value[1].historical = 98.0;
      row.value[1].p10 = candidate.values[1];
      row.value[2].historical = 20.0;
      row.value[2].p90 = candidate.values[2];
      rows.push_back(row);
    }
    run.front = "My_NSGA2.txt";
    run.records = 3;
    run.method = "bootstrap";
    run.fingerprint = DATA;
    run.front_values = "p10_revenue,p10_guarantee,p90_spill";
    run.sample = "in-sample";
  }

  std::optional<std::string> mismatch() const {
    return match_robustness(run, rows, "robustness.csv", {candidates, "My_NSGA2.txt", DATA})
        .mismatch;
  }
};

TEST(RobustnessMatch, ARobustFrontIsComparedByItsMeasuresOnItsOwnRecords) {
  RobustFront front;
  EXPECT_EQ(front.mismatch(), std::nullopt);
  // Another front's file on the same records: its measures differ.
  front.rows[1].value[1].p10 = 90.0;
  EXPECT_EQ(front.mismatch().value_or(""),
            "robustness.csv gives candidate 1 a p10_guarantee of 90.000000 on the records it "
            "was searched on, My_NSGA2.txt 94.000000");
  // On other records the front's values are not known: nothing to compare
  // but its genes.
  front.run.sample = "partly in-sample";
  EXPECT_EQ(front.mismatch(), std::nullopt);
  front.run.sample = "";
  EXPECT_EQ(front.mismatch(), std::nullopt);
  front.run.front_genes = front_genes_checksum(front.candidates);
  EXPECT_EQ(front.mismatch(), std::nullopt);
  front.candidates[0].genes[47] = 0.5;
  EXPECT_EQ(front.mismatch().value_or(""),
            "robustness.csv was made for other candidates than those of My_NSGA2.txt (its "
            "\"# front genes:\" line)");
  front.run.front_genes.reset();
  // Without "front values" the historical values must be the front's.
  front.run.front_values = "";
  EXPECT_NE(front.mismatch().value_or("").find("on the historical record"), std::string::npos);
  front.run.front_values = "p10_revenue,p10_x,p90_spill";
  EXPECT_EQ(front.mismatch().value_or(""),
            "robustness.csv names front values \"p10_revenue,p10_x,p90_spill\" that are no "
            "measures of its columns");
}

TEST(RobustnessMatch, RecordsOfTheSearchAreMarkedInSample) {
  const std::vector<std::pair<std::string, std::string>> search = {
      {"objectives", "p10_revenue,p10_guarantee,p90_spill"},
      {"records", "20"},
      {"method", "bootstrap"},
      {"records seed", "1"},
      {"inflow scale", "1"},
      {"spread", "1"},
      {"require", "none"}};
  const struct {
    int records;
    std::uint64_t seed;
    const char* method;
    double spread;
    const char* sample;
  } cases[] = {
      {20, 1, "bootstrap", 1.0, "in-sample"},
      {100, 1, "bootstrap", 1.0, "partly in-sample"},
      {5, 1, "bootstrap", 1.0, "partly in-sample"},
      {20, 2, "bootstrap", 1.0, ""},
      {20, 1, "generator", 1.0, ""},
      {20, 1, "bootstrap", 1.2, ""},
  };
  for (const auto& c : cases) {
    RobustnessRun run;
    run.records = c.records;
    run.seed = c.seed;
    run.method = c.method;
    run.spread = c.spread;
    mark_search_front(search, 0x5e6f7a8b, run);
    EXPECT_EQ(run.front_values, "p10_revenue,p10_guarantee,p90_spill");
    EXPECT_EQ(run.front_genes, 0x5e6f7a8bu);
    EXPECT_EQ(run.sample, c.sample) << c.records << " " << c.seed << " " << c.method;
  }
  // Records with factors drawn per record are not the search's, however the
  // rest agrees.
  RobustnessRun varied;
  varied.records = 20;
  varied.method = "bootstrap";
  varied.vary = "season-shift=-5:5";
  mark_search_front(search, 0x5e6f7a8b, varied);
  EXPECT_EQ(varied.front_values, "p10_revenue,p10_guarantee,p90_spill");
  EXPECT_EQ(varied.sample, "");
  // A classic search's exact file has no notes: nothing is marked.
  RobustnessRun run;
  run.records = 20;
  run.method = "bootstrap";
  mark_search_front({}, 0x5e6f7a8b, run);
  EXPECT_EQ(run.front_values, "");
  EXPECT_EQ(run.front_genes, std::nullopt);
  EXPECT_EQ(run.sample, "");
}

}  // namespace
}  // namespace cascade
