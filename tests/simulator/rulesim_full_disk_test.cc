// rulesim on a full disk: the 28 result files and the CSV file replace those
// of the run before together, once every one is complete, or not at all. Each
// case runs on a small tmpfs of its own, filled up to a few pages before the
// run, so that the disk fills at a known point of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "folder_snapshot.h"
#include "rulesim_harness.h"
#include "small_file_system.h"

namespace rulesim_test {
namespace {

using cascade::testing::folder_snapshot;
using cascade::testing::SmallFileSystem;
using cascade::testing::snapshot_difference;

constexpr std::uintmax_t FILE_SYSTEM_BYTES = 8 << 20;

std::uintmax_t page_bytes() {
  return static_cast<std::uintmax_t>(sysconf(_SC_PAGESIZE));
}

// Another rule than the fixture's, so that the new run's files differ.
std::vector<double> other_genes() {
  std::vector<double> genes = fixture_genes();
  for (std::size_t i = 1; i + 1 < genes.size(); i += 3) genes[i] = 1.0 - genes[i];
  return genes;
}

// The pages that the 28 result files of `rule` take, from a run on the
// ordinary temporary folder.
std::uintmax_t result_pages(const fs::path& data, const std::string& rule) {
  TempDir out;
  const ProgramRun run = run_rulesim(data, {"--rule", rule, "--out", out.path().string()});
  EXPECT_EQ(run.status, 0) << run.out;
  std::uintmax_t pages = 0;
  for (const std::string& name : result_file_names()) {
    pages += (fs::file_size(out.path() / name) + page_bytes() - 1) / page_bytes();
  }
  return pages;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RulesimFullDisk, LeavesThePreviousFilesAsTheyWereAndNamesEachFileThatFailed) {
  {
    SmallFileSystem probe(FILE_SYSTEM_BYTES);
    if (!probe.mounted()) GTEST_SKIP() << probe.why_not();
  }
  TempDir data;
  write_files(data.path(), fixture_data_set());
  write_file(data.path() / "earlier.txt", rule_text(fixture_genes(), "\n"));
  write_file(data.path() / "new.txt", rule_text(other_genes(), "\n"));
  const std::uintmax_t new_result_pages = result_pages(data.path(), "new.txt");

  struct Case {
    const char* what;
    bool earlier_run;           // a complete run of earlier.txt, with its CSV file
    std::uintmax_t free_pages;  // left free before the new run
    bool only_the_csv_fails;    // else sce1PP.txt, the first and largest file, fails too
  };
  const Case cases[] = {
      {"an earlier run, the disk fills during the new run", true, 2, false},
      {"an earlier run, the 28 files fit but the CSV file does not", true, new_result_pages + 16,
       true},
      {"an empty folder, the disk fills at the first file", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallFileSystem disk(FILE_SYSTEM_BYTES);
    ASSERT_TRUE(disk.mounted()) << disk.why_not();
    const fs::path out = disk.path() / "out";
    fs::create_directory(out);
    const std::string csv = (out / "daily.csv").string();
    if (c.earlier_run) {
      const ProgramRun earlier =
          run_rulesim(data.path(), {"--rule", "earlier.txt", "--out", out.string(), "--csv", csv});
      ASSERT_EQ(earlier.status, 0) << earlier.out;
    }
    ASSERT_TRUE(disk.leave_free(c.free_pages * page_bytes()));
    const auto before = folder_snapshot(out);

    const ProgramRun run =
        run_rulesim(data.path(), {"--rule", "new.txt", "--out", out.string(), "--csv", csv});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(out)), "")
        << "the previous files stay byte for byte, and no temporary file is left";

    const std::vector<std::string> results = result_file_names();
    std::set<std::string> writable(results.begin(), results.end());
    writable.insert(csv);
    std::set<std::string> named;
    const std::string head = "The ";
    const std::string tail = " can not be written: No space left on device";
    for (const std::string& line : lines_of(run.out)) {
      ASSERT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
      const std::string name = line.substr(head.size(), line.size() - head.size() - tail.size());
      EXPECT_TRUE(writable.contains(name)) << line;
      EXPECT_TRUE(named.insert(name).second) << "named twice: " << line;
    }
    if (c.only_the_csv_fails) {
      EXPECT_EQ(named, std::set<std::string>{csv});
    } else {
      EXPECT_TRUE(named.contains("sce1PP.txt")) << run.out;
    }
  }
}

}  // namespace
}  // namespace rulesim_test
