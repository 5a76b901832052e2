#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "cascade_data.h"
#include "data_text.h"
#include "fixture_data.h"

namespace cascade {
namespace {

// The source member is both what goes to disk and the expected result, so tests change the files
// and leave it alone. The loaded member lives as long as the test, so repeated loads in one test
// write into the same object.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::fresh_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    testing::write_data_set(source, dir);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so a link left by a test
  // does not lead the clean-up out of the folder.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The failure's kind is checked where it is what a caller acts on.
  std::optional<Failure> load_failure(DataSetKind kind = DataSetKind::search) {
    return load_data_set(dir, kind, *loaded);
  }
  // Reduces a failure to its text. Comparing the result with nullopt asserts success, and a
  // failing comparison then prints the loader's own message.
  std::optional<std::string> load(DataSetKind kind = DataSetKind::search) {
    auto failure = load_failure(kind);
    if (!failure) return std::nullopt;
    return failure->message;
  }
  // Replaces the whole content, or creates the file if it is missing. The stream is a temporary,
  // so it is flushed and closed at the end of the statement and a load right after it sees the
  // complete text.
  void rewrite(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  // An empty or missing file gives an empty string: copying no characters merely sets the fail bit
  // of the string stream.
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

// Loads as the simulator, because cor_price is filled from a file the search does not need. The
// doubles are compared exactly, so the text written by the fixture must hold enough digits to give
// back the same values.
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
  // The three surplus values follow the last row the table needs; they must neither fail the load
  // nor shift the values before them.
  rewrite("TGRZV.txt", text + "1 2 3\n");
  ASSERT_EQ(load(), std::nullopt);
  EXPECT_EQ(loaded->storage_level_1.x, source.storage_level_1.x);
  EXPECT_EQ(loaded->storage_level_1.y, source.storage_level_1.y);
}

TEST_F(Loader, MarketSeriesMayLackTheirUnusedLastDay) {
  std::ostringstream sx;
  // 17 significant digits are enough for any double to survive the way through text unchanged,
  // which the exact comparison below relies on.
  sx.precision(17);
  const int days = source.days;
  for (int s = 0; s < days; ++s) sx << source.sx[s] << '\n';
  rewrite("SX.txt", sx.str());
  // Filled with 9.0 beforehand, so that the 0.0 expected at index days proves the loader set that
  // entry and did not just leave it alone.
  loaded->sx.assign(days + 1, 9.0);
  ASSERT_EQ(load(), std::nullopt);
  EXPECT_EQ(loaded->sx[days - 1], source.sx[days - 1]);
  EXPECT_EQ(loaded->sx[days], 0.0);
}

struct MissingCase {
  const char* file;
  DataSetKind kind;
  const char* message;
};

// The message for intervalflow.txt says interval.txt; that difference is expected here and must
// stay.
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
    // Put back before the next case, otherwise the load could stop at this file again and report
    // the wrong name.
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

// The count in a message is of values, not rows: two rows of two are 4 of the 12 needed. A bad
// value is reported ahead of a shortage, as the TGRZQ.txt cases are too short as well. A decimal
// comma spoils the whole value; "1,5" is not read as 1. Control bytes appear as question marks, so
// the escape sequence in the last case cannot reach a terminal through the message.
TEST_F(Loader, ShortOrMalformedFileIsNamed) {
  const BadValuesCase cases[] = {
      {"TGRZQ_3.txt", "50\t800\n60\t900\n", "TGRZQ_3.txt: needs 12 values (6 rows of 2), found 4"},
      {"qintenday.txt", "", "qintenday.txt: needs 4383 values (4383 rows of 1), found 0"},
      {"TGRZQDOWN.txt", "0 190\n2000 abc\n",
       "TGRZQDOWN.txt: row 2, column 2 holds \"abc\", which is not a number"},
      // The market series need one value a day; their unused extra day may be missing.
      {"GZB.txt", "1\n2\n", "GZB.txt: needs 4383 values (4383 rows of 1), found 2"},
      {"TGRZQ.txt", "1,5 2\n", "TGRZQ.txt: row 1, column 1 holds \"1,5\", which is not a number"},
      {"TGRZQ.txt", "1 2\n\x01\x1b[2J 3\n",
       "TGRZQ.txt: row 2, column 1 holds \"??[2J\", which is not a number"},
  };
  for (const BadValuesCase& c : cases) {
    const std::string kept = read(c.file);
    rewrite(c.file, c.text);
    EXPECT_EQ(load(), std::string(c.message)) << c.file;
    rewrite(c.file, kept);
  }
}

TEST_F(Loader, ShortMarketSeriesCountsTheDaysTheModelNeeds) {
  std::string text = read("SX.txt");
  // The search starts at size - 2 to step over the final line end, finds the one before it and
  // erases what follows, which is the last line. Two passes take the 4384 lines down to 4382, one
  // below the need; a single pass would drop just the unused last day and still load.
  for (int cut = 0; cut < 2; ++cut) text.erase(text.rfind('\n', text.size() - 2) + 1);
  rewrite("SX.txt", text);
  EXPECT_EQ(load(), std::string("SX.txt: needs 4383 values (4383 rows of 1), found 4382"));
}

// A value that is not a finite number stops the load wherever it stands, named
// by its row and column, instead of leaving infinities or zeros in the data.
TEST_F(Loader, NonFiniteValueIsNamedByRowAndColumn) {
  struct Case {
    const char* file;
    int row;
    int column;
    const char* text;
  };
  // "1e999" and "-1e400" are spelled like ordinary numbers but overflow a double, while the others
  // spell out an infinity or a NaN. Row 4383 of SX.txt is the last one the model needs.
  const Case cases[] = {
      {"TGRZV.txt", 3, 2, "inf"},           {"qintenday.txt", 2000, 1, "nan"},
      {"intervalflow.txt", 17, 2, "1e999"}, {"SX.txt", 4383, 1, "-INFINITY"},
      {"COR_PRICE.txt", 5, 6, "NaN(1)"},    {"TGRXZ_3.txt", 1, 1, "-1e400"},
  };
  for (const Case& c : cases) {
    const std::string kept = read(c.file);
    std::istringstream lines(kept);
    std::ostringstream changed;
    std::string line;
    // Rows count from 1, as in the messages. Only the chosen row is taken apart and joined again
    // with tabs; the others are copied as they are.
    for (int row = 1; std::getline(lines, line); ++row) {
      if (row == c.row) {
        std::vector<std::string> values;
        std::istringstream in(line);
        for (std::string v; in >> v;) values.push_back(v);
        values[c.column - 1] = c.text;
        line.clear();
        for (const std::string& v : values) line += (line.empty() ? "" : "\t") + v;
      }
      changed << line << '\n';
    }
    rewrite(c.file, changed.str());
    std::ostringstream expected;
    expected << c.file << ": row " << c.row << ", column " << c.column << " holds \"" << c.text
             << "\", which is not a finite number";
    // Loaded as the simulator because one of the cases sits in COR_PRICE.txt, which a search would
    // not complain about.
    EXPECT_EQ(load(DataSetKind::simulator), expected.str()) << c.file;
    rewrite(c.file, kept);
  }
  // Tiny values are finite: they read as the nearest double, as they always did.
  rewrite("TGRZQDOWN_3.txt", "1e-400 48\n" + read("TGRZQDOWN_3.txt"));
  // 1e-400 lies below the smallest double and becomes 0. The added first row pushes the old rows
  // down by one, and the surplus row at the end is ignored.
  EXPECT_EQ(load(), std::nullopt);
}

// A leading mark is skipped and the carriage return counts as white space. Further down, the
// literal with the misplaced mark is split after \xBF because a hex escape swallows all hex digits
// that follow, so the 3 would become part of it.
TEST_F(Loader, ByteOrderMarkAndWindowsLineEndsReadTheSameValues) {
  std::string table = read("TGRZV_2.txt");
  std::string crlf;
  for (char c : table) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  rewrite("TGRZV_2.txt", "\xEF\xBB\xBF" + crlf);
  rewrite("qintenday.txt", "\xEF\xBB\xBF" + read("qintenday.txt"));
  ASSERT_EQ(load(), std::nullopt);
  EXPECT_EQ(loaded->storage_level_2.x, source.storage_level_2.x);
  EXPECT_EQ(loaded->storage_level_2.y, source.storage_level_2.y);
  EXPECT_EQ(loaded->inflow_1, source.inflow_1);
  // A mark anywhere but first is not white space: it belongs to the value,
  // shown in the message byte by byte rather than as an invisible character.
  rewrite("TGRZQ.txt",
          "1 2\n\xEF\xBB\xBF"
          "3 4\n");
  EXPECT_EQ(load(), std::string("TGRZQ.txt: row 2, column 1 holds \"\\xEF\\xBB\\xBF"
                                "3\", which is not a number"));
}

// A data file that is no input is refused before it is read, with one line
// and no folder hint: a FIFO blocked the loader in open(), /dev/zero was read
// until memory ran out, and a file far larger than any data set is refused
// without being read (a sparse file, so the test writes nothing of that size).
TEST_F(Loader, FileThatIsNoInputIsRefusedBeforeItIsRead) {
  // make returns void, which ASSERT_EQ inside a lambda requires. A failed assertion there leaves
  // the lambda, not the test.
  struct Case {
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
  };
  const Case cases[] = {
      {[](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
       "The TGRZQ.txt can not be opened: it is a FIFO, not a regular file"},
      {[](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
       "The TGRZQ.txt can not be opened: it is a character device, not a regular file"},
      {[](const std::filesystem::path& f) {
         // Braces are needed: with parentheses this would declare a new stream named f instead of
         // creating the file.
         std::ofstream{f};
         // One byte above the limit, the smallest size that must be refused.
         std::filesystem::resize_file(f, MAX_INPUT_FILE_BYTES + 1);
       },
       "The TGRZQ.txt can not be opened: it holds more than 256 MiB, far more than any input"},
  };
  for (const Case& c : cases) {
    // mkfifo and create_symlink fail if the name is taken, so the fixture's file, or the one the
    // previous case made, has to go first.
    std::filesystem::remove(dir / "TGRZQ.txt");
    c.make(dir / "TGRZQ.txt");
    const auto failure = load_failure();
    ASSERT_TRUE(failure) << c.message;
    EXPECT_EQ(failure->kind, FailureKind::not_input);
    EXPECT_EQ(failure->message, c.message);
    EXPECT_EQ(data_folder_hint(dir, *failure), "") << c.message;
  }
}

// The second line of a missing-file message says where the file was looked
// for; it names the file on disk, also where the classic line does not. In
// a folder that holds the rest of the data set (the user is in the data
// set's folder) it says what is missing; in one that holds none of it, how
// to name the data set's folder.
TEST_F(Loader, MissingFileHintNamesTheFolderAndTheRealFile) {
  std::filesystem::remove(dir / "intervalflow.txt");
  const auto failure = load_failure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, FailureKind::cannot_open);
  ASSERT_EQ(failure->message, "The interval.txt can not be opened!");
  const std::string folder = std::filesystem::absolute(dir).lexically_normal().string();
  EXPECT_EQ(data_folder_hint(dir, *failure),
            "No intervalflow.txt in " + folder +
                ": it holds 15 of the 16 files of a data set but not intervalflow.txt; put it "
                "there (docs/data.md says what each file holds).");
  std::filesystem::remove(dir / "SX.txt");
  EXPECT_EQ(data_folder_hint(dir, *failure, "name that folder as in rulecheck DIR"),
            "No intervalflow.txt in " + folder +
                ": it holds 14 of the 16 files of a data set but not intervalflow.txt and SX.txt; "
                "put them there (docs/data.md says what each file holds).");
  // rulesim's reference prices count with the others.
  const Failure prices{FailureKind::cannot_open, "", dir / "COR_PRICE.txt"};
  std::filesystem::remove(dir / "COR_PRICE.txt");
  EXPECT_NE(data_folder_hint(dir, prices)
                .find("14 of the 17 files of a data set but not "
                      "intervalflow.txt, SX.txt and COR_PRICE.txt;"),
            std::string::npos)
      << data_folder_hint(dir, prices);
  // A folder without any of the data set: the program's way to another.
  const std::filesystem::path empty = dir / "empty folder";
  std::filesystem::create_directory(empty);
  const Failure nothing{FailureKind::cannot_open, "", empty / "TGRZQ.txt"};
  EXPECT_EQ(data_folder_hint(empty, nothing),
            "No TGRZQ.txt in \"" + (std::filesystem::absolute(empty).lexically_normal().string()) +
                "\", nor any other file of a data set: run the program in the data set's folder, "
                "or name that folder with --data DIR.");
  EXPECT_EQ(data_folder_hint(empty, nothing, "name that folder as in rulecheck DIR"),
            "No TGRZQ.txt in \"" + (std::filesystem::absolute(empty).lexically_normal().string()) +
                "\", nor any other file of a data set: name that folder as in rulecheck DIR.");
  std::filesystem::remove_all(empty);
  testing::write_data_set(testing::fixture_data(), dir);
  std::filesystem::remove(dir / "intervalflow.txt");
  std::filesystem::create_directory(dir / "intervalflow.txt");
  EXPECT_EQ(load(), std::string("The interval.txt can not be opened!"));
  EXPECT_EQ(data_folder_hint(dir, *load_failure()),
            "intervalflow.txt in " + folder +
                " is there but cannot be read: check that it is a file you may read.");
  rewrite("TGRZQ.txt", "1 2");
  const auto too_short = load_failure();
  ASSERT_TRUE(too_short);
  EXPECT_EQ(too_short->kind, FailureKind::malformed);
  EXPECT_EQ(data_folder_hint(dir, *too_short), "") << "only a file not opened gets the hint";
}

}  // namespace
}  // namespace cascade

#include <functional>

#include "data_set_watch.h"

namespace cascade {
namespace {

// A stamp covers just the files its kind reads: losing COR_PRICE.txt leaves the search stamp equal
// but makes the simulator stamp incomplete.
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
  // The case that takes away write permission stands last, so no later round has to write over a
  // read-only file.
  const Change changes[] = {
      {"a rewritten file", [&] { rewrite("qintenday.txt", read("qintenday.txt") + "\n"); }},
      {"a removed file", [&] { std::filesystem::remove(dir / "SX.txt"); }},
      {"a cascade description added", [&] { rewrite("cascade.toml", "[period]\n"); }},
      {"changed access rights",
       [&] {
         std::filesystem::permissions(dir / "GZB.txt", std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       }},
  };
  for (const Change& c : changes) {
    // Starts the round from a full data set without a cascade.toml; removing a file that does not
    // exist is no error. The stamp is taken after this, so these writes do not count as the
    // change.
    testing::write_data_set(source, dir);
    std::filesystem::remove(dir / "cascade.toml");
    const DataSetStamps before = stamp_data_set(dir, DataSetKind::search);
    c.make();
    EXPECT_FALSE(unchanged(before, stamp_data_set(dir, DataSetKind::search))) << c.what;
  }
}

// The watch answers "changed" once for each change to a data file, whatever
// its form, and stays quiet for other files of the folder.
TEST_F(Loader, ChangeWatchReportsEveryChangeOfADataFileOnce) {
  // A sibling of the data folder, since rename works only within one file system.
  const std::filesystem::path elsewhere = dir.string() + "_elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::ofstream(elsewhere / "SX.txt") << read("SX.txt") << "\n";
  struct Change {
    const char* what;
    std::function<void()> make;
    bool seen;
  };
  const Change changes[] = {
      {"a rewritten file", [&] { rewrite("qintenday.txt", read("qintenday.txt") + "\n"); }, true},
      {"a file replaced by a rename",
       [&] { std::filesystem::rename(elsewhere / "SX.txt", dir / "SX.txt"); }, true},
      {"a removed file", [&] { std::filesystem::remove(dir / "GZB.txt"); }, true},
      {"a created file", [&] { testing::write_data_set(source, dir); }, true},
      {"changed access rights",
       [&] {
         std::filesystem::permissions(dir / "TGRZV_2.txt", std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       true},
      {"a cascade description written", [&] { rewrite("cascade.toml", "[period]\n"); }, true},
      {"the result file written", [&] { std::ofstream(dir / "My_NSGA2.txt") << "0 1 2\n"; }, false},
      {"a log written beside", [&] { std::ofstream(dir / "run.log") << "The 499 generation\n"; },
       false},
  };
  DataSetChangeWatch watch(dir, DataSetKind::search);
  ASSERT_TRUE(watch.watching());
  EXPECT_TRUE(watch.changed_since_last_look()) << "the first look knows nothing yet";
  for (const Change& c : changes) {
    // Looking once more before the next change proves that the previous answer was used up.
    // Writing the full data set touches many files, yet it too must give a single "changed".
    EXPECT_FALSE(watch.changed_since_last_look()) << "before " << c.what;
    c.make();
    EXPECT_EQ(watch.changed_since_last_look(), c.seen) << c.what;
  }
  EXPECT_FALSE(watch.changed_since_last_look());

  std::filesystem::rename(dir, elsewhere / "moved");
  EXPECT_TRUE(watch.changed_since_last_look()) << "a moved folder";
  EXPECT_TRUE(watch.changed_since_last_look()) << "and from then on every look";
  // Moved back before elsewhere is deleted, so that TearDown finds the folder at its usual place.
  std::filesystem::rename(elsewhere / "moved", dir);
  std::filesystem::remove_all(elsewhere);
}

// What a link points to can change without any change in the folder itself. The watch therefore
// reports that it is not watching and answers "changed" on each look, which costs a needless
// reload but misses nothing.
TEST_F(Loader, ChangeWatchGivesUpOnSymbolicLinks) {
  const std::filesystem::path target = dir.string() + "_target.txt";
  std::filesystem::rename(dir / "TGRXZ_3.txt", target);
  std::filesystem::create_symlink(target, dir / "TGRXZ_3.txt");
  DataSetChangeWatch watch(dir, DataSetKind::search);
  EXPECT_FALSE(watch.watching());
  for (int look = 0; look < 3; ++look) EXPECT_TRUE(watch.changed_since_last_look());
  // The target lies outside the folder, so TearDown would not remove it.
  std::filesystem::remove(target);
}

}  // namespace
}  // namespace cascade
