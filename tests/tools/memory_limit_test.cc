// The programs under a memory limit (ulimit -v), end to end: a run that needs
// more than the process may use is refused with one line before it starts,
// and a refusal by the system during the run (a worker thread that cannot be
// started) ends the program with one line and its failure status, never an
// abort or a hang, and leaves the run folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "folder_snapshot.h"
#include "population_text.h"
#include "program_run.h"

namespace tools_test {
namespace {

using namespace cascade::testing;
namespace fs = std::filesystem;

// A run stopped by `timeout` ends with this status.
constexpr int TIMED_OUT = 124;

// The sample data set and a front of `members` hand-made candidates.
void fill_run_folder(const fs::path& dir, int members) {
  for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR))
    if (entry.path().filename() != "xinput.txt") fs::copy(entry.path(), dir);
  std::vector<Values> values;
  for (int m = 0; m < members; ++m) values.push_back({50.0 + m * 1e-3, 99.0, 1.0});
  write_file(dir / "My_NSGA2.txt", population_text(values));
}

TEST(MemoryLimit, RefusedWithOneLineAndNothingChanged) {
  const struct {
    const char* program;
    std::string args;
    int stack_kilobytes;  // ulimit -s: the stack of every worker thread
    int kilobytes;        // ulimit -v
    std::string line;     // the start of the one line on standard error
  } cases[] = {
      // 4000 candidates x 100,001 records of three values: 9.6 GB.
      {RULEROBUST_EXE, "--records 100000 --threads 1 --keep-records kept", 8192, 2'000'000,
       "rulerobust: 4000 candidates on 100000 records would need 9.60 GB of memory, more than "
       "the 2.05 GB this process may use: use fewer records (--records) or a part of the front"},
      // Fifteen worker threads of 8 MB stack each do not fit in 100 MB.
      {RULEOPT_EXE, "--threads 15 --generations 1 --population 8 --out front.txt", 8192, 100'000,
       "ruleopt: the system refused: cannot start worker thread "},
      // A worker thread of 2 GB stack does not fit in 1.5 GB: refused before
      // My_NSGA2.txt is emptied (a search with one thread has no worker to
      // refuse, and would run to its end, see below).
      {RULESEARCH_EXE, "", 2'000'000, 1'500'000,
       "rulesearch: the system refused: cannot start worker thread "},
  };
  for (const auto& c : cases) {
    if (c.program == std::string(RULESEARCH_EXE) && std::thread::hardware_concurrency() < 2) {
      continue;
    }
    TempDir dir;
    fill_run_folder(dir.path(), 4000);
    const FolderSnapshot before = folder_snapshot(dir.path());
    const std::string command = "ulimit -s " + std::to_string(c.stack_kilobytes) +
                                " && ulimit -v " + std::to_string(c.kilobytes) +
                                " && exec timeout 60 " + shell_quoted(c.program) + " " + c.args;
    const ProgramRun run = run_in(dir.path(), command);
    EXPECT_NE(run.status, TIMED_OUT) << c.program << " did not end";
    EXPECT_EQ(run.status, 2) << c.program << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(dir.path())), "") << c.program;
  }
}

}  // namespace
}  // namespace tools_test
