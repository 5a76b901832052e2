// The search history: the fixed normalisation, the first front's size, ideal
// point and hypervolume, and the file layout that reports read.
#include "search_history.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "fixture_data.h"
#include "program_run.h"

namespace cascade {
namespace {

TEST(HistoryNormalisation, MapsTheFixedBoundsOntoZeroOneAndTheReference) {
  struct Case {
    Objectives stored;
    Objectives expected;
  };
  const Case cases[] = {
      {{0, 100, 0}, {0, 0, 0}},
      {{200, 200, 100}, {1, 1, 1}},
      {{100, 150, 50}, {0.5, 0.5, 0.5}},
      // The reference point in the objectives as stored.
      {{220, 210, 110}, HISTORY_REFERENCE},
      // A revenue above 200 stays below 0: the map is one fixed scaling.
      {{-20, 125, 25}, {-0.1, 0.25, 0.25}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalised(c.stored), c.expected) << c.stored[0];
}

std::vector<Individual> parents_with(const std::vector<Objectives>& objectives) {
  std::vector<Individual> parents(objectives.size());
  for (size_t i = 0; i < objectives.size(); ++i) parents[i].objectives = objectives[i];
  return parents;
}

TEST(FrontMeasure, OfHandCheckedParentSets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every volume below is that of the normalised points against (1.1, 1.1, 1.1).
  struct Case {
    const char* what;
    std::vector<Objectives> parents;
    int size;
    Objectives ideal;
    double hypervolume;
  };
  const Case cases[] = {
      {"one parent in the middle", {{100, 150, 50}}, 1, {100, 150, 50}, 0.6 * 0.6 * 0.6},
      {"a dominated parent is not on the front",
       {{120, 160, 60}, {100, 150, 50}},
       1,
       {100, 150, 50},
       0.6 * 0.6 * 0.6},
      {"equal parents are both on the front",
       {{100, 150, 50}, {100, 150, 50}},
       2,
       {100, 150, 50},
       0.6 * 0.6 * 0.6},
      // Two slabs, (0.5, 0, 0) and (0, 0.5, 0): 1.1 * (1.1 * 1.1 - 0.5 * 0.5).
      {"two slabs", {{100, 100, 0}, {0, 150, 0}}, 2, {0, 100, 0}, 1.1 * (1.21 - 0.25)},
      // A spill of 110 lies on the reference: on the front, but no volume.
      {"a point on the reference adds nothing",
       {{100, 150, 50}, {0, 100, 110}},
       2,
       {0, 100, 50},
       0.6 * 0.6 * 0.6},
      {"a revenue above 200 counts beyond 1", {{-20, 150, 50}}, 1, {-20, 150, 50}, 1.2 * 0.6 * 0.6},
      {"a parent with a NaN ranks behind",
       {{nan, 0, 0}, {100, 150, 50}},
       1,
       {100, 150, 50},
       0.6 * 0.6 * 0.6},
  };
  FrontMeasure measure;
  for (const Case& c : cases) {
    const std::vector<Individual> parents = parents_with(c.parents);
    const FrontSummary front = measure.measure(parents);
    EXPECT_EQ(front.size, c.size) << c.what;
    EXPECT_EQ(front.ideal, c.ideal) << c.what;
    EXPECT_DOUBLE_EQ(front.hypervolume, c.hypervolume) << c.what;
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::fresh_temp_dir("history"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(HistoryFileTest, WritesNotesCommentsHeaderAndOneRowPerCall) {
  HistoryFile file;
  const std::vector<std::string> notes{"seed 7, population 8, generations 1"};
  ASSERT_EQ(file.open(dir_ / "history.csv", notes), std::nullopt);
  file.append(history_row(0, 8, 0.0644, {3, {149.517771, 101.293922, 20.916904}, 0.341258977}));
  file.append(history_row(1, 24, 12.5, {4, {-1.5, 100, 0}, 1.25}));
  ASSERT_EQ(file.commit(), std::nullopt);

  const std::string text = testing::read_file(dir_ / "history.csv");
  EXPECT_EQ(text, file.text());
  EXPECT_EQ(testing::entry_names(dir_), std::set<std::string>{"history.csv"});
  const std::string header =
      "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
      "hypervolume\n";
  const size_t header_at = text.find(header);
  ASSERT_NE(header_at, std::string::npos) << text;
  EXPECT_EQ(text.substr(header_at + header.size()),
            "0,8,0.064,3,50.482229,98.706078,20.916904,0.341258977\n"
            "1,24,12.500,4,201.500000,100.000000,0.000000,1.250000000\n");
  // The ideal point in the planner's terms, as My_NSGA2.txt shows it: 200 less
  // the first two minimised objectives, the spill rate as it is.
  // Before the header only comment lines: the notes first, then what the
  // columns mean, among them the normalisation and the reference point.
  const std::string comments = text.substr(0, header_at);
  EXPECT_EQ(comments.rfind("# seed 7, population 8, generations 1\n", 0), 0u) << comments;
  size_t start = 0;
  while (start < comments.size()) {
    EXPECT_EQ(comments[start], '#') << comments.substr(start);
    start = comments.find('\n', start) + 1;
  }
  EXPECT_NE(comments.find("# normalisation: n1 = f1 / 200, n2 = (f2 - 100) / 100, n3 = f3 / 100"),
            std::string::npos);
  EXPECT_NE(comments.find("# reference point (after normalisation): 1.1 1.1 1.1"),
            std::string::npos);
}

// A note names the data folder, the description or the checkpoint: a line
// feed in such a name once ended the comment line and put the rest of the
// name where readers expect the header. Notes are written escaped, one line
// each, in the documented escapes of comment_text.h.
TEST_F(HistoryFileTest, NoteNamingAFolderOfAnySpellingStaysOnOneLine) {
  struct Case {
    std::string note;
    std::string line;  // as written
  };
  const Case cases[] = {
      {"data set read once from /runs/plain", "# data set read once from /runs/plain"},
      {"data set read once from /runs/wet\nrun", "# data set read once from /runs/wet\\nrun"},
      {"from the checkpoint a\r\nb", "# from the checkpoint a\\r\\nb"},
      {"folder 'tab\there'", "# folder 'tab\\there'"},
      {"back\\slash\\n", "# back\\\\slash\\\\n"},
      {std::string("nul\0and\x1b", 8), "# nul\\x00and\\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HistoryFile file;
    ASSERT_EQ(file.open(dir_ / "history.csv", std::vector<std::string>{c.note}), std::nullopt);
    ASSERT_EQ(file.commit(), std::nullopt);
    const std::string text = testing::read_file(dir_ / "history.csv");
    EXPECT_EQ(text.substr(0, text.find('\n')), c.line);
    // Every line before the header is a comment line.
    const std::size_t header_at = text.find("generation,evaluations");
    ASSERT_NE(header_at, std::string::npos);
    for (std::size_t start = 0; start < header_at; start = text.find('\n', start) + 1) {
      EXPECT_EQ(text[start], '#') << text.substr(start, 40);
    }
  }
}

TEST_F(HistoryFileTest, LeavesThePreviousHistoryUntilCommittedAndWritesRowsBesideIt) {
  testing::write_file(dir_ / "history.csv", "previous run\n");
  {
    HistoryFile file;
    ASSERT_EQ(
        file.open(dir_ / "history.csv", {}, std::vector<std::string>{"0,8,0.000,1,1,1,1,1\n"}),
        std::nullopt);
    file.append("1,9,0.000,1,1,1,1,1\n");
    // The rows so far are in the one file beside the history, flushed.
    const std::set<std::string> names = testing::entry_names(dir_);
    ASSERT_EQ(names.size(), 2u);
    const std::string beside = *std::next(names.begin());
    EXPECT_EQ(beside.rfind("history.csv.", 0), 0u) << beside;
    const std::string running = testing::read_file(dir_ / beside);
    EXPECT_EQ(running, file.text());
    EXPECT_NE(running.find("hypervolume\n0,8,0.000,1,1,1,1,1\n1,9,0.000,1,1,1,1,1\n"),
              std::string::npos)
        << running;
    EXPECT_EQ(testing::read_file(dir_ / "history.csv"), "previous run\n");
  }
  // Never committed: the temporary file is gone, the history untouched.
  EXPECT_EQ(testing::entry_names(dir_), std::set<std::string>{"history.csv"});
  EXPECT_EQ(testing::read_file(dir_ / "history.csv"), "previous run\n");
}

TEST_F(HistoryFileTest, NamesTheFileThatCannotBeCreated) {
  HistoryFile file;
  const auto failure = file.open(dir_ / "missing" / "history.csv", {});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->rfind("The history file " + (dir_ / "missing" / "history.csv").string() +
                               " can not be created: ",
                           0),
            0u)
      << *failure;
}

}  // namespace
}  // namespace cascade
