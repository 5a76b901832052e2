// robustness.csv: written and read back to the bit, names of any spelling kept
// on their comment line, and a file that is not one named with its line.
#include "robustness_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fixture_data.h"

namespace cascade {
namespace {

// Binary mode keeps each newline a single byte on every platform. The stream is a temporary,
// destroyed at the end of its statement, so the text is flushed and closed before the path is
// returned.
std::filesystem::path write(const std::string& name, const std::string& text) {
  const auto path = testing::fresh_temp_dir("robustness_file") / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

RobustnessRun a_run() {
  return {.version = "1.0.0",
          .front = "My_NSGA2.txt",
          .records = 3,
          .method = "generator",
          .seed = 42,
          .inflow_scale = 0.9,
          .spread = 1.2,
          .require = "revenue>=95",
          .fingerprint = 0x1a2b3c4d,
          .front_values = {},
          .front_genes = {},
          .sample = {},
          .vary = {}};
}

TEST(RobustnessFile, ReadsBackWhatWasWritten) {
  std::vector<RobustnessRow> rows(2);
  rows[0].position = 3;
  rows[0].value[0].p10 = 0.1 + 0.2;
  rows[0].value[2].max_regret = 1e-300;
  rows[0].share_meeting = 2.0 / 3.0;
  rows[1].position = 7;
  rows[1].value[1].historical = 99.123456789012345;
  rows[1].share_meeting = 0.0;
  const auto path = write("robustness.csv", robustness_text(a_run(), rows));
  RobustnessRun run;
  std::vector<RobustnessRow> back;
  ASSERT_EQ(read_robustness_file(path, run, back), std::nullopt);
  EXPECT_EQ(run.records, 3);
  EXPECT_EQ(run.method, "generator");
  EXPECT_EQ(run.seed, 42u);
  EXPECT_EQ(run.inflow_scale, 0.9);
  EXPECT_EQ(run.require, "revenue>=95");
  EXPECT_EQ(run.fingerprint, 0x1a2b3c4du);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].value[0].p10, 0.1 + 0.2);
  EXPECT_EQ(back[0].value[2].max_regret, 1e-300);
  EXPECT_EQ(back[0].share_meeting, 2.0 / 3.0);
  EXPECT_EQ(back[1].position, 7);
  EXPECT_EQ(back[1].value[1].historical, 99.123456789012345);
  EXPECT_EQ(back[1].share_meeting, 0.0);
}

// A robust search's front: the lines that say which measures its values are
// and whether the records are the search's own, written only when there is
// something to say, so that other files stay as they were.
TEST(RobustnessFile, TheLinesOfARobustSearchsFrontComeBack) {
  std::vector<RobustnessRow> rows(1);
  rows[0].share_meeting = 0.5;
  const std::string plain = robustness_text(a_run(), rows);
  EXPECT_EQ(plain.find("# front values"), std::string::npos);
  EXPECT_EQ(plain.find("# sample"), std::string::npos);
  for (const char* sample : {"in-sample", "partly in-sample", ""}) {
    RobustnessRun written = a_run();
    written.front_values = "p10_revenue,share_meeting,p90_spill";
    written.front_genes = 0x5e6f7a8b;
    written.sample = sample;
    RobustnessRun run;
    std::vector<RobustnessRow> back;
    const std::string text = robustness_text(written, rows);
    ASSERT_EQ(read_robustness_file(write("robustness.csv", text), run, back), std::nullopt);
    EXPECT_EQ(run.front_values, written.front_values);
    EXPECT_EQ(run.front_genes, 0x5e6f7a8bu);
    EXPECT_EQ(run.sample, sample);
  }
  RobustnessRun odd = a_run();
  odd.sample = "sampled";
  RobustnessRun run;
  std::vector<RobustnessRow> back;
  const auto path = write("robustness.csv", robustness_text(odd, rows));
  EXPECT_EQ(read_robustness_file(path, run, back).value_or(""),
            path.string() + ": line 10: \"sampled\" is not a valid sample");
}

// The result file's name on the "# front:" line: a line feed or another
// control character in it once ended the line and left the rest of the name
// where the header belongs, so that the file rulerobust wrote was refused.
// Written escaped, it reads back as it was; files written before, without
// escapes, read as they did.
TEST(RobustnessFile, FrontNameOfAnySpellingStaysOnItsLine) {
  struct Case {
    std::string front;
    std::string line;  // as written
  };
  const Case cases[] = {
      {"My_NSGA2.txt", "# front: My_NSGA2.txt"},
      {"wet\nrun.txt", "# front: wet\\nrun.txt"},
      {"two\nlines.txt", "# front: two\\nlines.txt"},
      {"cr\r.txt", "# front: cr\\r.txt"},
      {"tab\there.txt", "# front: tab\\there.txt"},
      {"back\\slash.txt", "# front: back\\\\slash.txt"},
      {std::string("bell\x07") + "del\x7f.txt", "# front: bell\\x07del\\x7F.txt"},
      {"\xC3\xA9t\xC3\xA9.txt", "# front: \xC3\xA9t\xC3\xA9.txt"},
  };
  std::vector<RobustnessRow> rows(1);
  rows[0].share_meeting = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RobustnessRun written = a_run();
    written.front = c.front;
    const std::string text = robustness_text(written, rows);
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < 2; ++i) std::getline(lines, line);
    EXPECT_EQ(line, c.line);
    RobustnessRun run;
    std::vector<RobustnessRow> back;
    ASSERT_EQ(read_robustness_file(write("robustness.csv", text), run, back), std::nullopt);
    EXPECT_EQ(run.front, c.front);
    EXPECT_EQ(back.size(), 1u);
  }
  // Written before names were escaped: a backslash that begins no escape
  // stays as it is.
  std::string old = robustness_text(a_run(), rows);
  old.replace(old.find("My_NSGA2.txt"), 12, "dry\\ run\\q.txt");
  RobustnessRun run;
  std::vector<RobustnessRow> back;
  ASSERT_EQ(read_robustness_file(write("robustness.csv", old), run, back), std::nullopt);
  EXPECT_EQ(run.front, "dry\\ run\\q.txt");
}

// Something other than a regular file at the name is refused at once, as every
// input is: a FIFO with no writer once blocked the reader for good.
TEST(RobustnessFile, FifoOrFolderIsRefusedAtOnce) {
  const auto dir = testing::fresh_temp_dir("robustness_special");
  const auto fifo = dir / "robustness.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder.csv");
  const struct {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {fifo, "cannot open " + fifo.string() + ": it is a FIFO, not a regular file"},
      {"/dev/zero", "cannot open /dev/zero: it is a character device, not a regular file"},
      {dir / "folder.csv", (dir / "folder.csv").string() + " is a folder, not a robustness file"},
  };
  for (const auto& c : cases) {
    RobustnessRun run;
    std::vector<RobustnessRow> back;
    EXPECT_EQ(read_robustness_file(c.path, run, back).value_or(""), c.message);
  }
  std::filesystem::remove_all(dir);
}

TEST(RobustnessFile, NamesTheLineOfAFileThatIsNotOne) {
  std::vector<RobustnessRow> rows(1);
  const std::string good = robustness_text(a_run(), rows);
  const std::string header_end = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
  RobustnessRun plain = a_run();
  plain.require = "";
  const std::string no_thresholds = robustness_text(plain, rows);
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"position,mean\n", "line 1: not a robustness file of rulerobust"},
      {header_end + "0,1,2\n", "line 11: 3 values where the header has 26"},
      {header_end + "x" + good.substr(header_end.size() + 1), "line 11: \"x\" is not a position"},
      {header_end + "0" + std::string(25, ',') + "\n", "line 11: \"\" is not a number"},
      {"# rulerobust 1.0.0\n# records: many\n", "line 2: \"many\" is not a valid records"},
      {"# rulerobust 1.0.0\n# records: 3\n", "has no header line"},
      // Thresholds give every row a share of records meeting them, and only then.
      {good, "line 11: candidate 0 has no share_meeting, but the file gives thresholds"},
      {no_thresholds.substr(0, no_thresholds.size() - 1) + "0.5\n",
       "line 11: candidate 0 has a share_meeting, but the file gives no thresholds"},
  };
  for (const auto& c : cases) {
    RobustnessRun run;
    std::vector<RobustnessRow> back;
    const auto path = write("bad.csv", c.text);
    EXPECT_EQ(read_robustness_file(path, run, back).value_or(""), path.string() + ": " + c.message);
  }
}

}  // namespace
}  // namespace cascade
