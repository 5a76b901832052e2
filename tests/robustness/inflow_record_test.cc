// A record written as a data folder reads back as the very record, beside
// the data set's own station files.
#include "inflow_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixture_data.h"
#include "synthetic_records.h"

namespace cascade {
namespace {

// The record comes from the generator, not from the sample's own history, so a folder that merely
// repeated the sample's flows would fail the comparisons. The path runs from the loaded sample
// through the maker and the writer to a second load, and historical_record then takes the series
// out again.
TEST(InflowRecordFolder, ReadsBackAsTheVeryRecord) {
  CascadeData data;
  ASSERT_FALSE(load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::simulator, data));
  std::optional<std::string> problem;
  const RecordMaker generator(data, {.method = RecordMethod::generator, .seed = 2}, problem);
  ASSERT_FALSE(problem);
  InflowRecord record;
  generator.make(0, record);
  ASSERT_FALSE(record_problem(data, record, "record 1"));
  const std::filesystem::path folder = testing::fresh_temp_dir("record_folder") / "record_001";
  ASSERT_EQ(write_record_folder(CASCADE_SAMPLE_DIR, record, folder), std::nullopt);
  CascadeData back;
  ASSERT_FALSE(load_data_set(folder, DataSetKind::simulator, back));
  const InflowRecord read = historical_record(back);
  // Whole series are compared with ==, so the folder has to restore each double exactly and not
  // just to a rounding.
  EXPECT_EQ(read.inflow_1, record.inflow_1);
  EXPECT_EQ(read.local_inflow_2, record.local_inflow_2);
  EXPECT_EQ(read.local_inflow_3, record.local_inflow_3);
  EXPECT_EQ(read.sx, record.sx);
  EXPECT_EQ(read.gzb, record.gzb);
  // Prices and storage curves are no part of the record; they can only match because the writer
  // was given the sample folder too.
  EXPECT_EQ(back.cor_price, data.cor_price);
  EXPECT_EQ(back.storage_level_2.x, data.storage_level_2.x);
  EXPECT_TRUE(std::filesystem::exists(folder / "cascade.toml"));
}

TEST(InflowRecordCheck, NamesWhatDoesNotFit) {
  const CascadeData data = testing::fixture_data();
  const InflowRecord good = historical_record(data);
  InflowRecord short_one = good, negative = good, not_finite = good;
  short_one.local_inflow_3.pop_back();
  // Index 9 is reported as day 10, since the messages count days from 1.
  negative.inflow_1[9] = -1.0;
  // NaN compares false with every number, so a test for negative flows alone would let it through.
  not_finite.gzb[0] = std::nan("");
  const std::string days = std::to_string(data.days);
  EXPECT_EQ(record_problem(data, short_one, "r").value_or(""),
            "r: local_inflow_3 holds " + std::to_string(data.days - 1) +
                " values, the period needs " + days);
  EXPECT_EQ(record_problem(data, negative, "r").value_or(""),
            "r: inflow_1 day 10 is a negative flow (-1)");
  EXPECT_EQ(record_problem(data, not_finite, "r").value_or(""),
            "r: gzb day 1 is not a finite number");
  EXPECT_FALSE(record_problem(data, good, "r"));
}

}  // namespace
}  // namespace cascade
