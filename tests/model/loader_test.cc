#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cascade_data.h"
#include "fixture_data.h"

namespace cascade {
namespace {

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::fresh_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    testing::write_data_set(source, dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::optional<std::string> load(DataSetKind kind = DataSetKind::search) {
    return load_data_set(dir, kind, *loaded);
  }
  void rewrite(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  CascadeData source = testing::fixture_data();
  std::unique_ptr<CascadeData> loaded = std::make_unique<CascadeData>();
  std::filesystem::path dir;
};

TEST_F(Loader, ReadsEveryFileIntoItsField) {
  ASSERT_EQ(load(DataSetKind::simulator), std::nullopt);
  EXPECT_EQ(loaded->storage_level_2.n, 46);
  EXPECT_EQ(loaded->storage_level_2.x, source.storage_level_2.x);
  EXPECT_EQ(loaded->storage_level_2.y, source.storage_level_2.y);
  EXPECT_EQ(loaded->release_limit_3.n, 6);
  EXPECT_EQ(loaded->tailwater_1.y, source.tailwater_1.y);
  EXPECT_EQ(loaded->output_limit_1.n, 14);
  EXPECT_EQ(loaded->inflow_1, source.inflow_1);
  EXPECT_EQ(loaded->local_inflow_2, source.local_inflow_2);
  EXPECT_EQ(loaded->local_inflow_3, source.local_inflow_3);
  EXPECT_EQ(loaded->sx, source.sx);
  EXPECT_EQ(loaded->gzb, source.gzb);
  EXPECT_EQ(loaded->cor_price, source.cor_price);
}

TEST_F(Loader, BlanksServeAsWellAsTabsAndExtraValuesAreIgnored) {
  std::string text = read("TGRZV.txt");
  for (char& c : text)
    if (c == '\t') c = ' ';
  rewrite("TGRZV.txt", text + "1 2 3\n");
  ASSERT_EQ(load(), std::nullopt);
  EXPECT_EQ(loaded->storage_level_1.x, source.storage_level_1.x);
  EXPECT_EQ(loaded->storage_level_1.y, source.storage_level_1.y);
}

TEST_F(Loader, MarketSeriesMayLackTheirUnusedLastDay) {
  std::ostringstream sx;
  sx.precision(17);
  for (int s = 0; s < DAYS; ++s) sx << source.sx[s] << '\n';
  rewrite("SX.txt", sx.str());
  loaded->sx.fill(9.0);
  ASSERT_EQ(load(), std::nullopt);
  EXPECT_EQ(loaded->sx[DAYS - 1], source.sx[DAYS - 1]);
  EXPECT_EQ(loaded->sx[DAYS], 0.0);
}

struct MissingCase {
  const char* file;
  DataSetKind kind;
  const char* message;
};

TEST_F(Loader, MissingFileGivesItsClassicMessage) {
  const MissingCase cases[] = {
      {"TGRZQ.txt", DataSetKind::search, "The TGRZQ.txt can not be opened!"},
      {"intervalflow.txt", DataSetKind::search, "The interval.txt can not be opened!"},
      {"GZB.txt", DataSetKind::search, "The GZB.txt can not be opened!"},
      {"COR_PRICE.txt", DataSetKind::simulator, "The COR_PRICE.txt can not be opened!"},
  };
  for (const MissingCase& c : cases) {
    const std::string kept = read(c.file);
    std::filesystem::remove(dir / c.file);
    EXPECT_EQ(load(c.kind), std::string(c.message)) << c.file;
    rewrite(c.file, kept);
  }
  std::filesystem::remove(dir / "COR_PRICE.txt");
  EXPECT_EQ(load(DataSetKind::search), std::nullopt) << "the search does not need COR_PRICE.txt";
}

struct BadValuesCase {
  const char* file;
  std::string text;
  const char* message;
};

TEST_F(Loader, ShortOrMalformedFileIsNamed) {
  const BadValuesCase cases[] = {
      {"TGRZQ_3.txt", "50\t800\n60\t900\n", "TGRZQ_3.txt: needs 12 values (6 rows of 2), found 4"},
      {"qintenday.txt", "", "qintenday.txt: needs 4383 values (4383 rows of 1), found 0"},
      {"TGRZQDOWN.txt", "0 190\n2000 abc\n",
       "TGRZQDOWN.txt: row 2 holds \"abc\", which is not a number"},
      {"GZB.txt", "1\n2\n", "GZB.txt: needs 4384 values (4384 rows of 1), found 2"},
  };
  for (const BadValuesCase& c : cases) {
    const std::string kept = read(c.file);
    rewrite(c.file, c.text);
    EXPECT_EQ(load(), std::string(c.message)) << c.file;
    rewrite(c.file, kept);
  }
}

}  // namespace
}  // namespace cascade

#include <functional>

#include "data_set_watch.h"

namespace cascade {
namespace {

TEST_F(Loader, StampsNoticeRewrittenRemovedAndReplacedFiles) {
  const DataSetStamps first = stamp_data_set(dir, DataSetKind::search);
  EXPECT_EQ(first.count, 16);
  EXPECT_TRUE(unchanged(first, stamp_data_set(dir, DataSetKind::search)));
  std::filesystem::remove(dir / "COR_PRICE.txt");
  EXPECT_TRUE(unchanged(first, stamp_data_set(dir, DataSetKind::search)))
      << "the search does not read COR_PRICE.txt";
  EXPECT_FALSE(stamp_data_set(dir, DataSetKind::simulator).complete());

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a rewritten file", [&] { rewrite("qintenday.txt", read("qintenday.txt") + "\n"); }},
      {"a removed file", [&] { std::filesystem::remove(dir / "SX.txt"); }},
      {"changed access rights",
       [&] {
         std::filesystem::permissions(dir / "GZB.txt", std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       }},
  };
  for (const Change& c : changes) {
    testing::write_data_set(source, dir);
    const DataSetStamps before = stamp_data_set(dir, DataSetKind::search);
    c.make();
    EXPECT_FALSE(unchanged(before, stamp_data_set(dir, DataSetKind::search))) << c.what;
  }
}

}  // namespace
}  // namespace cascade
