// ruleopt under mpirun on the hand-made data set: any number of ranks writes
// the threaded run's files, and a rank without the data set stops the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "history_text.h"
#include "program_run.h"
#include "search_checkpoint.h"

namespace cascade {
namespace {

using testing::history_without_timing;
using testing::ProgramRun;
using testing::read_file;
using testing::run_in;
using testing::shell_quoted;

const std::string SMALL_RUN = " --seed 4242 --population 8 --generations 3";

// mpirun as root (containers, CI), with more ranks than cores allowed. The
// timeout turns a hang into a failure (status 124) instead of a stuck test.
// Open MPI keeps memory until the process ends, in components that it unloads,
// so under the address sanitizer the ranks check everything but leaks (the
// runs without MPI check those).
std::string mpirun(const std::string& ranks_and_program) {
  return "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 OMPI_ALLOW_RUN_AS_ROOT=1 "
         "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 " MPIEXEC_PATH " --oversubscribe " +
         ranks_and_program;
}

std::string ruleopt(const std::string& arguments) {
  return std::string(RULEOPT_PATH) + arguments;
}

class RuleoptMpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("ruleopt_mpi");
    testing::write_data_set(testing::fixture_data(), dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RuleoptMpiTest, AnyNumberOfRanksWritesTheResultOfTheThreadedRun) {
  struct Case {
    std::string operators;
    std::vector<std::string> ranks;
  };
  // The operators run on rank 0 only; one rank count shows it for textbook
  // and for the adaptive search.
  const Case cases[] = {{"--operators classic", {"1", "2", "3"}},
                        {"--operators textbook", {"3"}},
                        {"--algorithm adaptive", {"3"}}};
  for (const Case& c : cases) {
    const std::string small_run = SMALL_RUN + " " + c.operators;
    ASSERT_EQ(run_in(dir_, ruleopt(small_run + " --threads 2 --out threads.txt")).status, 0);
    const std::string threaded = read_file(dir_ / "threads.txt");
    ASSERT_FALSE(threaded.empty());
    for (const std::string& ranks : c.ranks) {
      const std::string out = "ranks" + ranks + ".txt";
      const ProgramRun run =
          run_in(dir_, mpirun("-np " + ranks + " " + ruleopt(small_run + " --out " + out)));
      EXPECT_EQ(run.status, 0) << c.operators << ", " << ranks << " ranks: " << run.err;
      EXPECT_EQ(run.out, "") << c.operators << ", " << ranks << " ranks";
      EXPECT_EQ(read_file(dir_ / out), threaded) << c.operators << ", " << ranks << " ranks";
    }
  }
}

TEST_F(RuleoptMpiTest, AWorkerThatCannotReadTheDataSetStopsTheRunWithItsMessage) {
  // Rank 2 works in a folder where one data file is missing.
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directory(other);
  testing::write_data_set(testing::fixture_data(), other);
  std::filesystem::remove(other / "SX.txt");
  testing::write_file(dir_ / "r.txt", "earlier result");
  const std::string program = ruleopt(SMALL_RUN + " --out " + shell_quoted(dir_ / "r.txt"));
  const ProgramRun run =
      run_in(dir_, mpirun("-np 2 --wdir " + shell_quoted(dir_) + " " + program +
                          " : -np 1 --wdir " + shell_quoted(other) + " " + program));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, 124) << "the run hung";
  const std::string message =
      ", data folder " + other.string() + ": The SX.txt can not be opened!\n";
  EXPECT_NE(run.err.find("rank 2 on "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir_ / "r.txt"), "earlier result");
}

// The generation of the checkpoint in `file`, or -1 while there is none.
int checkpoint_generation(const std::filesystem::path& file) {
  Checkpoint checkpoint;
  if (!std::filesystem::exists(file) || read_checkpoint(file, checkpoint)) return -1;
  return checkpoint.state.generation;
}

TEST_F(RuleoptMpiTest, AJobStoppedBySigtermResumesOnOtherRanksToTheThreadedResult) {
  const std::string run = SMALL_RUN + " --generations 5 --history history.csv";
  ASSERT_EQ(run_in(dir_, ruleopt(run + " --threads 2 --out threads.txt")).status, 0);
  const std::string threaded = read_file(dir_ / "threads.txt");
  const std::string threaded_history = read_file(dir_ / "history.csv");
  struct Case {
    const char* ranks_before;
    const char* ranks_after;  // "threads": resumed without mpirun
  };
  for (const Case& c : {Case{"3", "2"}, Case{"2", "threads"}}) {
    const std::string what = std::string(c.ranks_before) + " ranks, then " + c.ranks_after;
    std::filesystem::remove(dir_ / "ck.bin");
    // Rank 0 stops the search at the end of the generation under way, here
    // the hold after generation 2.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> args{"--oversubscribe", "-np", c.ranks_before, RULEOPT_HELD_PATH, "2"};
    std::istringstream words(run + " --checkpoint ck.bin --checkpoint-every 2");
    for (std::string word; words >> word;) args.push_back(word);
    testing::BackgroundRun job(MPIEXEC_PATH, args, dir_,
                               {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0",
                                "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"});
    ASSERT_TRUE(job.wait_until([&] { return checkpoint_generation(dir_ / "ck.bin") == 2; }))
        << what << ": " << job.wait().err;
    // SIGTERM to every rank, as a batch system signals the tasks of a job:
    // rank 0 stops the search, the workers wait to be told.
    ASSERT_EQ(run_in(dir_, "pkill -TERM -P " + std::to_string(job.pid())).status, 0) << what;
    const ProgramRun stopped = job.wait();
    EXPECT_NE(stopped.status, 0) << what;
    EXPECT_NE(stopped.status, 124) << what << ": the run hung";
    EXPECT_NE(stopped.err.find("ruleopt: stopped after generation 2 of 5; to go on, run ruleopt "
                               "with the same options and --resume ck.bin\n"),
              std::string::npos)
        << what << ": " << stopped.err;
    EXPECT_EQ(checkpoint_generation(dir_ / "ck.bin"), 2) << what;

    const std::string resume = run + " --resume ck.bin --out resumed.txt";
    const ProgramRun resumed =
        std::string(c.ranks_after) == "threads"
            ? run_in(dir_, ruleopt(resume))
            : run_in(dir_, mpirun(std::string("-np ") + c.ranks_after + " " + ruleopt(resume)));
    ASSERT_EQ(resumed.status, 0) << what << ": " << resumed.err;
    EXPECT_EQ(read_file(dir_ / "resumed.txt"), threaded) << what;
    EXPECT_EQ(history_without_timing(read_file(dir_ / "history.csv")),
              history_without_timing(threaded_history))
        << what;
  }
}

TEST_F(RuleoptMpiTest, ABadOptionIsReportedOnceBeforeAnyWork) {
  const ProgramRun run = run_in(dir_, mpirun("-np 3 " + ruleopt(" --population 3")));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, 124) << "the run hung";
  const std::string message =
      "ruleopt: --population: population size 3 is out of range (4 to 32768)\n";
  const size_t first = run.err.find(message);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(message, first + 1), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "My_NSGA2.txt"));
}

}  // namespace
}  // namespace cascade
