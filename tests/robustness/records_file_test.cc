// A record's summary features on a hand-made record, and the records file
// read back as written.
#include "records_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "program_run.h"

namespace cascade {
namespace {

// Five years of 365 days; each year's inflow to reservoir 1 one value, but
// the first year's dry season (1 December to 30 April, its last 151 days).
InflowRecord five_years(HydroYears& years) {
  const double yearly[] = {100.0, 50.0, 60.0, 300.0, 200.0};
  InflowRecord record;
  for (int y = 0; y < 5; ++y) {
    years.first_day.push_back(y * 365);
    years.length.push_back(365);
    for (int t = 0; t < 365; ++t) record.inflow_1.push_back(y == 0 && t >= 214 ? 40.0 : yearly[y]);
  }
  record.local_inflow_2.assign(5 * 365, 7.0);
  record.local_inflow_3.assign(5 * 365, 3.0);
  record.local_inflow_3[0] = 3.0 + 5 * 365;
  record.sx.assign(5 * 365 + 1, 4.0);
  record.sx.back() = 1000.0;  // the unused day after the period
  record.gzb.assign(5 * 365 + 1, -1.0);
  return record;
}

TEST(RecordFeatures, OfAHandMadeRecord) {
  HydroYears years;
  const InflowRecord record = five_years(years);
  const RecordFeatures f = record_features(record, years);
  const double first = (214 * 100.0 + 151 * 40.0) / 365;
  EXPECT_DOUBLE_EQ(f[0], (first + 50 + 60 + 300 + 200) / 5);
  EXPECT_DOUBLE_EQ(f[1], 50.0);
  EXPECT_DOUBLE_EQ(f[2], (40.0 + 50 + 60 + 300 + 200) / 5);
  EXPECT_EQ(f[3], 2.0);  // 50 and 60 below the median (the first year's 75.2)
  EXPECT_EQ(f[4], 7.0);
  EXPECT_DOUBLE_EQ(f[5], 4.0);
  EXPECT_EQ(f[6], 4.0);  // the day after the period left out
  EXPECT_EQ(f[7], -1.0);
}

TEST(RecordsFile, ReadsBackAsWrittenAndRefusesAnotherFile) {
  testing::TempDir dir;
  RecordsRun run{.version = "1.0",
                 .front = "My_NSGA2.txt",
                 .records = 2,
                 .method = "generator",
                 .seed = 12,
                 .inflow_scale = 0.9,
                 .spread = 1.1,
                 .vary = "spread=0.5:1.5",
                 .require = "guarantee>=95",
                 .fingerprint = 0xabcdef12};
  RecordTable table;
  table.factors = {{0.9, -3, 0.55, 1}, {0.9, 7, 1.65, 1}};
  table.features = {{1, 2, 3, 4, 5, 6, 7, 8}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 1.0 / 3}};
  table.met_positions = {3, 11};
  table.met = {{1, 0}, {0, 0}};
  const std::string text = records_text(run, table);
  EXPECT_NE(text.find("\nrecord,inflow_scale,season_shift,spread,market_level,"
                      "mean_annual_inflow_1,driest_year_inflow_1,dry_season_mean_1,"
                      "longest_dry_run,mean_local_inflow_2,mean_local_inflow_3,mean_sx,mean_gzb,"
                      "met_3,met_11\n1,0.90000000000000002,-3,"),
            std::string::npos)
      << text;
  const auto path = dir.path() / "records.csv";
  std::ofstream(path) << text;
  RecordsRun back;
  RecordTable read;
  ASSERT_EQ(read_records_file(path, back, read), std::nullopt);
  EXPECT_EQ(back.vary, run.vary);
  EXPECT_EQ(back.seed, 12u);
  EXPECT_EQ(back.fingerprint, run.fingerprint);
  EXPECT_EQ(read.factors, table.factors);
  EXPECT_EQ(read.features, table.features);
  EXPECT_EQ(read.met_positions, table.met_positions);
  EXPECT_EQ(read.met, table.met);
  const struct {
    std::string text;
    std::string message;
  } bad[] = {
      {"position,x\n", ": line 1: not a records file of rulerobust"},
      {text.substr(0, text.rfind("\n2,") + 1), ": holds 1 records, its \"# records:\" 2"},
      {text.substr(0, text.size() - 2) + "2\n", ": line 13: \"2\" is neither 1 nor 0"},
      {text + "7,1\n", ": line 14: 2 values where the header has 15"},
  };
  for (const auto& c : bad) {
    std::ofstream(path) << c.text;
    EXPECT_EQ(read_records_file(path, back, read).value_or(""), path.string() + c.message);
  }
}

}  // namespace
}  // namespace cascade
