// ruleopt --records under mpirun on the hand-made data set: every rank makes
// the records itself, and any number of ranks writes the threaded run's
// files; a run resumed on ranks takes its records' settings from the
// checkpoint, and a rank that made other records stops the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "held_run.h"
#include "program_run.h"
#include "robustness_file.h"
#include "search_checkpoint.h"

namespace cascade {
namespace {

using testing::ProgramRun;
using testing::read_file;
using testing::run_in;
using testing::shell_quoted;

const std::string SMALL_RUN =
    " --seed 23 --population 8 --generations 2 --records 3 --method generator --records-seed 4";

// As in the other MPI tests: as root, more ranks than cores, a hang turned
// into a failure, and Open MPI's own leaks left to the runs without MPI.
std::string mpirun(const std::string& ranks_and_program) {
  return "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 OMPI_ALLOW_RUN_AS_ROOT=1 "
         "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 " MPIEXEC_PATH " --oversubscribe " +
         ranks_and_program;
}

std::string ruleopt(const std::string& arguments) {
  return shell_quoted(RULEOPT_PATH) + arguments;
}

// The generation of the checkpoint in `file`, or -1 while there is none.
int checkpoint_generation(const std::filesystem::path& file) {
  Checkpoint checkpoint;
  if (!std::filesystem::exists(file) || read_checkpoint(file, checkpoint)) return -1;
  return checkpoint.state.generation;
}

class RuleoptRobustMpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("ruleopt_robust_mpi");
    testing::write_data_set(testing::fixture_data(), dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The result file, its exact file and robustness.csv.
  std::string files() const {
    return read_file(dir_ / "My_NSGA2.txt") + read_file(dir_ / "My_NSGA2.exact.csv") +
           read_file(dir_ / ROBUSTNESS_FILE);
  }

  std::filesystem::path dir_;
};

TEST_F(RuleoptRobustMpiTest, TwoAndThreeRanksWriteTheFilesOfTheThreadedRun) {
  for (const char* search : {"", " --algorithm adaptive"}) {
    const std::string run = SMALL_RUN + search;
    ASSERT_EQ(run_in(dir_, ruleopt(run + " --threads 2")).status, 0);
    const std::string threaded = files();
    for (const char* ranks : {"2", "3"}) {
      const ProgramRun ranked =
          run_in(dir_, mpirun(std::string("-np ") + ranks + " " + ruleopt(run)));
      EXPECT_EQ(ranked.status, 0) << ranks << " ranks: " << ranked.err;
      EXPECT_EQ(files(), threaded) << search << ", " << ranks << " ranks";
    }
  }
}

// Stopped on threads after generation 1, resumed on three ranks with the
// checkpoint alone: the workers read the records' settings from it.
TEST_F(RuleoptRobustMpiTest, ARunResumedOnRanksTakesItsRecordsFromTheCheckpoint) {
  ASSERT_EQ(run_in(dir_, ruleopt(SMALL_RUN + " --threads 2")).status, 0);
  const std::string uninterrupted = files();
  for (const char* name : {"My_NSGA2.txt", "My_NSGA2.exact.csv", ROBUSTNESS_FILE})
    std::filesystem::remove(dir_ / name);
  std::vector<std::string> args{"1"};
  std::istringstream words(SMALL_RUN + " --threads 1 --checkpoint ck.bin --checkpoint-every 1");
  for (std::string word; words >> word;) args.push_back(word);
  {
    testing::BackgroundRun run(RULEOPT_HELD_PATH, args, dir_);
    ASSERT_TRUE(run.wait_until([&] { return checkpoint_generation(dir_ / "ck.bin") == 1; }))
        << run.wait().err;
    run.send(SIGTERM);
    ASSERT_EQ(run.wait().status, 3);
  }
  const ProgramRun resumed = run_in(dir_, mpirun("-np 3 " + ruleopt(" --resume ck.bin")));
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(files(), uninterrupted);
}

// The workers work in a folder without the checkpoint: they can not learn
// the records' settings, and rank 0 finds that they report other records.
TEST_F(RuleoptRobustMpiTest, ARankThatMadeOtherRecordsStopsTheRunBeforeAnyWork) {
  ASSERT_EQ(run_in(dir_, ruleopt(SMALL_RUN + " --checkpoint ck.bin")).status, 0);
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directory(other);
  testing::write_data_set(testing::fixture_data(), other);
  testing::write_file(dir_ / "r.txt", "earlier result");
  const std::string program = ruleopt(" --resume ck.bin --out " + shell_quoted(dir_ / "r.txt"));
  const ProgramRun run =
      run_in(dir_, mpirun("-np 1 --wdir " + shell_quoted(dir_) + " " + program +
                          " : -np 2 --wdir " + shell_quoted(other) + " " + program));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("ruleopt: the worker ranks made other records or measures than rank "
                         "0: give every rank the same data set, and a checkpoint to resume "
                         "where every rank reads it\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_file(dir_ / "r.txt"), "earlier result");
}

}  // namespace
}  // namespace cascade
