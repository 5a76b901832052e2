// ruleopt's checkpoints: a run stopped by a signal or killed goes on from its
// checkpoint to the result of a run that never stopped, on any number of
// threads; a checkpoint that does not belong to the run, or is broken, is
// refused before anything is touched. The runs are stopped at a fixed point:
// the tests' build of ruleopt (ruleopt_held) holds after the checkpoint of a
// chosen generation until the test's signal arrives.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_data.h"
#include "folder_snapshot.h"
#include "held_run.h"
#include "history_text.h"
#include "program_run.h"
#include "search_checkpoint.h"

namespace cascade {
namespace {

using testing::BackgroundRun;
using testing::history_without_timing;
using testing::ProgramRun;
using testing::read_file;
using testing::run_in;
using testing::run_program;
using testing::write_file;

const std::vector<std::string> SMALL_RUN{"--seed",        "31", "--population", "8",
                                         "--generations", "5",  "--history",    "history.csv"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The generation of the checkpoint in `file`, or -1 while there is none.
int checkpoint_generation(const std::filesystem::path& file) {
  Checkpoint checkpoint;
  if (!std::filesystem::exists(file) || read_checkpoint(file, checkpoint)) return -1;
  return checkpoint.state.generation;
}

// The action on `signal` that the programs started during its lifetime
// inherit (an ignored signal stays ignored across exec), restored at its end.
class InheritedSignalAction {
 public:
  InheritedSignalAction(int signal, void (*action)(int)) : signal_(signal) {
    struct sigaction wanted {};
    wanted.sa_handler = action;
    sigemptyset(&wanted.sa_mask);
    sigaction(signal_, &wanted, &previous_);
  }
  ~InheritedSignalAction() { sigaction(signal_, &previous_, nullptr); }
  InheritedSignalAction(const InheritedSignalAction&) = delete;
  InheritedSignalAction& operator=(const InheritedSignalAction&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

class RuleoptCheckpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fresh_temp_dir("ruleopt_checkpoint");
    testing::write_data_set(testing::fixture_data(), dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ProgramRun ruleopt(const std::vector<std::string>& args) {
    return run_program(RULEOPT_PATH, args, dir_);
  }
  // The files of the run that never stopped.
  void run_uninterrupted(const std::vector<std::string>& search = {}) {
    const ProgramRun run = ruleopt(with(with(SMALL_RUN, search), {"--threads", "2"}));
    ASSERT_EQ(run.status, 0) << run.err;
    result_ = read_file(dir_ / "My_NSGA2.txt");
    history_ = read_file(dir_ / "history.csv");
    ASSERT_FALSE(result_.empty());
  }
  void leave_earlier_files() {
    write_file(dir_ / "My_NSGA2.txt", "earlier result");
    write_file(dir_ / "history.csv", "earlier history");
  }

  std::filesystem::path dir_;
  std::string result_;
  std::string history_;
  // The runs see a hang-up as from a terminal, also when the tests run under nohup.
  InheritedSignalAction hang_up_{SIGHUP, SIG_DFL};
};

TEST_F(RuleoptCheckpointTest, AStoppedOrKilledRunResumesToTheResultOfARunThatNeverStopped) {
  struct Case {
    int signal;
    int hold;  // the generation after whose checkpoint the signal comes
    int every;
    std::string threads_before;
    std::string threads_after;
    std::vector<std::string> search;
  };
  const std::vector<std::string> adaptive{"--algorithm", "adaptive"};
  const Case cases[] = {
      {SIGKILL, 2, 2, "2", "1", {}},       {SIGTERM, 2, 2, "1", "2", {}},
      {SIGINT, 3, 1, "2", "2", {}},        {SIGHUP, 2, 1, "2", "1", {}},
      {SIGKILL, 2, 1, "1", "2", adaptive}, {SIGTERM, 3, 1, "2", "1", adaptive},
  };
  for (const Case& c : cases) {
    const std::string what =
        "signal " + std::to_string(c.signal) + (c.search.empty() ? "" : " " + c.search.back());
    ASSERT_NO_FATAL_FAILURE(run_uninterrupted(c.search));
    const std::vector<std::string> small_run = with(SMALL_RUN, c.search);
    std::filesystem::remove(dir_ / "ck.bin");
    std::filesystem::remove(dir_ / "ck.bin.history.csv");
    leave_earlier_files();
    {
      BackgroundRun run(RULEOPT_HELD_PATH,
                        with(with({std::to_string(c.hold)}, small_run),
                             {"--threads", c.threads_before, "--checkpoint", "ck.bin",
                              "--checkpoint-every", std::to_string(c.every)}),
                        dir_);
      ASSERT_TRUE(run.wait_until([&] { return checkpoint_generation(dir_ / "ck.bin") == c.hold; }))
          << what << ": " << run.wait().err;
      run.send(c.signal);
      const ProgramRun stopped = run.wait();
      if (c.signal == SIGKILL) {
        EXPECT_EQ(stopped.status, 128 + SIGKILL) << what;
        // The killed run's history lies in its temporary file, named after it.
        const std::string leftover = "history.csv.partial-" + std::to_string(run.pid()) + "-";
        const std::set<std::string> names = testing::entry_names(dir_);
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
          return name.starts_with(leftover);
        })) << what;
      } else {
        EXPECT_EQ(stopped.status, 3) << what << ": " << stopped.err;
        EXPECT_EQ(stopped.out, "") << what;
        const std::string line = "ruleopt: stopped after generation " + std::to_string(c.hold) +
                                 " of 5; to go on, run ruleopt with the same options and "
                                 "--resume ck.bin\n";
        ASSERT_GE(stopped.err.size(), line.size()) << stopped.err;
        EXPECT_EQ(stopped.err.substr(stopped.err.size() - line.size()), line) << stopped.err;
        // The history so far lies beside the checkpoint: its rows are the
        // first rows of the uninterrupted run's.
        const std::string so_far = history_without_timing(read_file(dir_ / "ck.bin.history.csv"));
        const std::string full = history_without_timing(history_);
        EXPECT_EQ(std::count(so_far.begin(), so_far.end(), '\n') + 5 - c.hold,
                  std::count(full.begin(), full.end(), '\n'))
            << so_far;
        EXPECT_EQ(full.rfind(so_far, 0), 0u) << so_far;
      }
    }
    // Neither a stop nor a kill touches the files of the earlier run or leaves
    // temporary files of the result.
    EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), "earlier result") << what;
    EXPECT_EQ(read_file(dir_ / "history.csv"), "earlier history") << what;
    for (const std::string& name : testing::entry_names(dir_)) {
      EXPECT_EQ(name.rfind("My_NSGA2.txt.", 0), std::string::npos) << what << ": " << name;
    }

    const ProgramRun resumed =
        ruleopt(with(small_run, {"--threads", c.threads_after, "--resume", "ck.bin"}));
    ASSERT_EQ(resumed.status, 0) << what << ": " << resumed.err;
    EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), result_) << what;
    const std::string history = read_file(dir_ / "history.csv");
    EXPECT_EQ(history_without_timing(history), history_without_timing(history_)) << what;
    EXPECT_NE(history.find("# resumed after generation " + std::to_string(c.hold) +
                           " from the checkpoint ck.bin\n"),
              std::string::npos)
        << history;
    // The resumed run removed what the killed one left.
    for (const std::string& name : testing::entry_names(dir_)) {
      EXPECT_EQ(name.find(".partial-"), std::string::npos) << what << ": " << name;
    }
  }
}

// Before the search starts nothing is written yet, so SIGINT, SIGTERM or SIGHUP ends
// ruleopt at once, as the signal's default action does, wherever the run is
// (here held once its outputs are locked, where it goes on to read the
// checkpoint and the data set): no stop line, and the folder as it was, with
// no lock file left.
TEST_F(RuleoptCheckpointTest, ASignalBeforeTheSearchEndsTheRunAtOnceAndTouchesNothing) {
  ASSERT_EQ(ruleopt(with(SMALL_RUN, {"--checkpoint", "ck.bin"})).status, 0);
  leave_earlier_files();
  const testing::FolderSnapshot before = testing::folder_snapshot(dir_);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string what = "signal " + std::to_string(signal);
    BackgroundRun run(RULEOPT_HELD_PATH, with(with({"locked"}, SMALL_RUN), {"--resume", "ck.bin"}),
                      dir_);
    ASSERT_TRUE(run.wait_until([&] { return run.out_so_far() == testing::HELD_LINE; }))
        << what << ": " << run.wait().err;
    run.send(signal);
    // The safety net only: the run ends as soon as the signal arrives.
    const ProgramRun ended = run.wait_within(60);
    EXPECT_EQ(ended.status, 128 + signal) << what << ": " << ended.err;
    EXPECT_EQ(ended.err, "") << what;
    EXPECT_EQ(testing::snapshot_difference(before, testing::folder_snapshot(dir_)), "") << what;
  }
}

// Started under nohup, with SIGHUP ignored, ruleopt leaves it ignored: a
// hang-up while it prepares neither ends nor stops the run.
TEST_F(RuleoptCheckpointTest, UnderNohupAHangUpIsIgnored) {
  std::optional<BackgroundRun> run;
  {
    const InheritedSignalAction nohup(SIGHUP, SIG_IGN);
    run.emplace(RULEOPT_HELD_PATH, with({"locked"}, SMALL_RUN), dir_);
  }
  ASSERT_TRUE(run->wait_until([&] { return run->out_so_far() == testing::HELD_LINE; }))
      << run->wait().err;
  run->send(SIGHUP);
  run->send(SIGUSR1);
  const ProgramRun ended = run->wait_within(60);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(read_file(dir_ / "My_NSGA2.txt").empty());
}

TEST_F(RuleoptCheckpointTest, ResumingAFinishedRunWritesItsResultAgain) {
  ASSERT_NO_FATAL_FAILURE(run_uninterrupted());
  ASSERT_EQ(ruleopt(with(SMALL_RUN, {"--checkpoint", "ck.bin", "--out", "first.txt"})).status, 0);
  EXPECT_EQ(read_file(dir_ / "first.txt"), result_);
  // Without --seed, the checkpoint's seed is taken.
  std::vector<std::string> no_seed(SMALL_RUN.begin() + 2, SMALL_RUN.end());
  const ProgramRun again = ruleopt(with(no_seed, {"--resume", "ck.bin", "--out", "again.txt"}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(dir_ / "again.txt"), result_);
  EXPECT_EQ(history_without_timing(read_file(dir_ / "history.csv")),
            history_without_timing(history_));
}

// --resume alone: the checkpoint's seed and sizes are the run's; an option
// given beside it that says otherwise is refused with one line.
TEST_F(RuleoptCheckpointTest, ResumeAloneGoesOnWithTheCheckpointsSettings) {
  ASSERT_NO_FATAL_FAILURE(run_uninterrupted());
  std::filesystem::remove(dir_ / "My_NSGA2.txt");
  {
    BackgroundRun run(
        RULEOPT_HELD_PATH,
        with(with({"2"}, SMALL_RUN), {"--checkpoint", "ck.bin", "--checkpoint-every", "2"}), dir_);
    ASSERT_TRUE(run.wait_until([&] { return checkpoint_generation(dir_ / "ck.bin") == 2; }))
        << run.wait().err;
    run.send(SIGTERM);
    const ProgramRun stopped = run.wait();
    ASSERT_EQ(stopped.status, 3) << stopped.err;
  }
  ASSERT_FALSE(std::filesystem::exists(dir_ / "My_NSGA2.txt"));
  const std::string stopped_checkpoint = read_file(dir_ / "ck.bin");

  struct Case {
    std::vector<std::string> more;  // beside --resume ck.bin
    std::string message;            // empty: the run goes on
  };
  const Case cases[] = {
      {{"--population", "40"},
       "The checkpoint ck.bin is of another search: population 8 in it, 40 here\n"},
      {{"--seed", "32", "--threads", "2"},
       "The checkpoint ck.bin is of another search: seed 31 in it, 32 here\n"},
      {{"--operators", "textbook"},
       "The checkpoint ck.bin is of another search: operators classic in it, textbook here\n"},
      {{"--crossover-index", "5"},
       "ruleopt: --crossover-index applies to --operators textbook only\n"},
      {{"--algorithm", "adaptive"},
       "The checkpoint ck.bin is of another search: algorithm not in it, adaptive here\n"},
      {{"--evaluations", "48"},
       "The checkpoint ck.bin is of another search: generations 5 in it, 4 here\n"},
      {{}, ""},
      {{"--evaluations", "56"}, ""},  // the same length as the checkpoint's
  };
  for (const Case& c : cases) {
    const std::string what = c.more.empty() ? "alone" : c.more[0];
    const ProgramRun run = ruleopt(with({"--resume", "ck.bin"}, c.more));
    if (c.message.empty()) {
      ASSERT_EQ(run.status, 0) << what << ": " << run.err;
      EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), result_);
      continue;
    }
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.err, c.message) << what;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "My_NSGA2.txt")) << what;
    EXPECT_EQ(read_file(dir_ / "ck.bin"), stopped_checkpoint) << what;
  }
}

// One byte of the file changed.
void flip_byte(const std::filesystem::path& file, size_t at) {
  std::string bytes = read_file(file);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  write_file(file, bytes);
}

TEST_F(RuleoptCheckpointTest, RefusesACheckpointOfAnotherRunOrABrokenOneBeforeTouchingAnything) {
  ASSERT_EQ(ruleopt(with(SMALL_RUN, {"--checkpoint", "good.bin"})).status, 0);
  const std::string good = read_file(dir_ / "good.bin");
  const std::filesystem::path other_data = dir_ / "other_data";
  std::filesystem::create_directory(other_data);
  CascadeData data = testing::fixture_data();
  data.sx[100] += 1.0;
  testing::write_data_set(data, other_data);
  // The same data files with a description that raises the firm output.
  const std::filesystem::path other_description = dir_ / "other_description";
  std::filesystem::create_directory(other_description);
  testing::write_data_set(testing::fixture_data(), other_description);
  std::string description = read_file(std::filesystem::path(SAMPLE_DATA_DIR) / "cascade.toml");
  description.replace(description.find("firm_output = 617.5"), 19, "firm_output = 700.0");
  write_file(other_description / "cascade.toml", description);

  struct Case {
    std::string what;
    std::vector<std::string> more;  // options besides SMALL_RUN and --resume ck.bin
    std::string message;            // after "The checkpoint ck.bin "
  };
  const Case cases[] = {
      {"other population",
       {"--population", "10"},
       "is of another search: population 8 in it, 10 here"},
      {"other seed", {"--seed", "32"}, "is of another search: seed 31 in it, 32 here"},
      {"other generations",
       {"--generations", "6"},
       "is of another search: generations 5 in it, 6 here"},
      {"other data set",
       {"--data", "other_data"},
       "is of another data set: the data files or the cascade description differ from those it "
       "was written with"},
      {"other cascade description",
       {"--data", "other_description"},
       "is of another data set: the data files or the cascade description differ from those it "
       "was written with"},
      {"truncated", {}, "is truncated: "},
      {"flipped byte", {}, "is damaged: its checksum does not match its content"},
      {"not a checkpoint", {}, "is not a ruleopt checkpoint"},
      {"missing", {}, "can not be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    write_file(dir_ / "ck.bin", good);
    if (c.what == "truncated") write_file(dir_ / "ck.bin", good.substr(0, good.size() / 2));
    if (c.what == "flipped byte") flip_byte(dir_ / "ck.bin", good.size() / 2);
    if (c.what == "not a checkpoint") write_file(dir_ / "ck.bin", "My_NSGA2.txt\n");
    if (c.what == "missing") std::filesystem::remove(dir_ / "ck.bin");
    leave_earlier_files();
    const std::string checkpoint = read_file(dir_ / "ck.bin");
    const std::set<std::string> before = testing::entry_names(dir_);

    const ProgramRun run = ruleopt(with(with(SMALL_RUN, c.more), {"--resume", "ck.bin"}));
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    const std::string start = "The checkpoint ck.bin " + c.message;
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    EXPECT_EQ(read_file(dir_ / "My_NSGA2.txt"), "earlier result") << c.what;
    EXPECT_EQ(read_file(dir_ / "history.csv"), "earlier history") << c.what;
    EXPECT_EQ(read_file(dir_ / "ck.bin"), checkpoint) << c.what;
    EXPECT_EQ(testing::entry_names(dir_), before) << c.what;
  }
}

// Writes the checkpoint, reads it back and compares; then every changed byte
// and every shorter file must be refused.
void expect_read_back_bit_for_bit(const Checkpoint& written);

TEST(CheckpointFile, KeepsEveryBitAndFindsAnyChangedByteOrMissingEnd) {
  Checkpoint written;
  written.settings = {{"population", "4"}, {"seed", "7"}};
  written.data_fingerprint = 0xDEADBEEF;
  written.state.generation = 3;
  written.state.random_state = 0x89ABCDEF;
  written.state.evaluations = 44;
  written.seconds = 1.0 / 3.0;
  for (int i = 0; i < 4; ++i) {
    Individual m;
    m.genes = {0.1 * i, 1.0 / (i + 3), -0.0};
    m.objectives = {150.0 + 1.0 / 7.0 * i, std::nan(""), 1e-300};
    m.rank = i;
    m.crowding = i == 0 ? 16777215.0 : 0.5 / i;
    written.state.parents.push_back(m);
    m.genes[0] = 0.9;
    written.state.offspring.push_back(m);
  }
  written.history_rows = {"0,4,0.000,1,1,1,1,1\n", "1,8,0.100,2,1,1,1,1\n"};
  // The adaptive search's: the archive as the parents, no children, and its book.
  Checkpoint adaptive = written;
  adaptive.state.offspring.clear();
  AdaptiveBook& book = adaptive.state.adaptive.emplace();
  book.random = 0xFEDCBA9876543210ull;
  // A population larger than the archive, as it is after a restart, and the
  // last block of members in the file.
  for (int copy = 0; copy < 3; ++copy) {
    book.population.insert(book.population.end(), written.state.offspring.begin(),
                           written.state.offspring.end());
  }
  book.archive_makers = {0, 5, 6, 2};
  book.progress = 17;
  book.progress_checked = 12;
  book.next_check = 1000;
  book.population_target = 16;
  book.tournament_size = 2;
  book.pending_mutants = 9;
  book.restarts = 3;
  // The textbook operators': their 64-bit generator's state beside.
  Checkpoint textbook = written;
  textbook.state.wide_random_state = 0x0123456789ABCDEFull;
  for (const Checkpoint* kept : {&written, &adaptive, &textbook}) {
    expect_read_back_bit_for_bit(*kept);
  }
}

void expect_read_back_bit_for_bit(const Checkpoint& written) {
  const std::string bytes = checkpoint_bytes(written);

  const testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "ck.bin";
  write_file(file, bytes);
  Checkpoint read;
  ASSERT_EQ(read_checkpoint(file, read), std::nullopt);
  EXPECT_EQ(checkpoint_bytes(read), bytes);
  EXPECT_EQ(read.state.random_state, written.state.random_state);
  EXPECT_EQ(read.seconds, written.seconds);
  for (size_t i = 0; i < written.state.parents.size(); ++i) {
    EXPECT_EQ(read.state.parents[i].genes, written.state.parents[i].genes);
    EXPECT_TRUE(std::isnan(read.state.parents[i].objectives[1]));
    EXPECT_TRUE(std::signbit(read.state.parents[i].genes[2]));
  }
  ASSERT_EQ(read.state.offspring.size(), written.state.offspring.size());
  for (size_t i = 0; i < written.state.offspring.size(); ++i) {
    EXPECT_EQ(read.state.offspring[i].crowding, written.state.offspring[i].crowding);
  }
  EXPECT_EQ(read.history_rows, written.history_rows);
  EXPECT_EQ(read.state.wide_random_state, written.state.wide_random_state);
  ASSERT_EQ(read.state.adaptive.has_value(), written.state.adaptive.has_value());
  if (written.state.adaptive) {
    const AdaptiveBook& a = *read.state.adaptive;
    const AdaptiveBook& b = *written.state.adaptive;
    EXPECT_EQ(a.random, b.random);
    ASSERT_EQ(a.population.size(), b.population.size());
    for (size_t i = 0; i < a.population.size(); ++i) {
      EXPECT_EQ(a.population[i].genes, b.population[i].genes);
    }
    EXPECT_EQ(a.archive_makers, b.archive_makers);
    EXPECT_EQ(
        std::vector<long long>({a.progress, a.progress_checked, a.next_check, a.population_target,
                                a.tournament_size, a.pending_mutants, a.restarts}),
        std::vector<long long>({b.progress, b.progress_checked, b.next_check, b.population_target,
                                b.tournament_size, b.pending_mutants, b.restarts}));
  }

  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    write_file(file, changed);
    EXPECT_TRUE(read_checkpoint(file, read).has_value()) << "byte " << at;
  }
  for (size_t size = 0; size < bytes.size(); ++size) {
    write_file(file, bytes.substr(0, size));
    EXPECT_TRUE(read_checkpoint(file, read).has_value()) << size << " bytes";
  }
}

}  // namespace
}  // namespace cascade
