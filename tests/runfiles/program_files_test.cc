// What the programs take as input and where they may write, end to end: a data
// file, rule or checkpoint that is a FIFO or a device is refused at once with
// one line, and no option that names an output may replace an input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using cascade::testing::folder_snapshot;
using cascade::testing::ProgramRun;
using cascade::testing::run_program_within;
using cascade::testing::snapshot_difference;
using cascade::testing::TempDir;
using cascade::testing::write_file;

// A run stopped by `timeout` ends with this status.
constexpr int TIMED_OUT = 124;

// A run folder holding the sample data set and its rule, xinput.txt.
void fill_run_folder(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR)) {
    if (entry.path().extension() == ".txt")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  }
}

// What stands where an input should be.
enum class Special { fifo, dev_zero, link_loop };

void make_special(const fs::path& file, Special kind) {
  fs::remove(file);
  if (kind == Special::fifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
  } else if (kind == Special::dev_zero) {
    fs::create_symlink("/dev/zero", file);
  } else {
    fs::create_symlink(file.filename(), file);  // a link to itself
  }
}

// Every program that reads the data set, a rule, a result file or a
// checkpoint: the input replaced by a FIFO (which blocked open() before) or a
// link to /dev/zero (which was read until memory ran out).
TEST(ProgramInputs, FifoOrDeviceIsRefusedAtOnceWithOneLine) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* file;  // in the run folder, made special
    Special kind;
    std::string line;  // on standard output or standard error
  };
  const std::string fifo = ": it is a FIFO, not a regular file";
  const std::string zero = ": it is a character device, not a regular file";
  const Case cases[] = {
      {RULESIM_EXE, {}, "TGRZQ.txt", Special::fifo, "The TGRZQ.txt can not be opened" + fifo},
      {RULESIM_EXE,
       {},
       "COR_PRICE.txt",
       Special::dev_zero,
       "The COR_PRICE.txt can not be opened" + zero},
      {RULESIM_EXE, {}, "xinput.txt", Special::fifo, "The xinput.txt can not be opened" + fifo},
      {RULESIM_EXE, {}, "xinput.txt", Special::dev_zero, "The xinput.txt can not be opened" + zero},
      {RULEEVAL_EXE,
       {"xinput.txt"},
       "SX.txt",
       Special::fifo,
       "The SX.txt can not be opened" + fifo},
      {RULEEVAL_EXE,
       {"xinput.txt"},
       "qintenday.txt",
       Special::dev_zero,
       "The qintenday.txt can not be opened" + zero},
      {RULEEVAL_EXE,
       {"xinput.txt"},
       "xinput.txt",
       Special::fifo,
       "The xinput.txt can not be opened" + fifo},
      {RULEPICK_EXE,
       {"--output", "picked.txt"},
       "My_NSGA2.txt",
       Special::fifo,
       "rulepick: cannot open My_NSGA2.txt" + fifo},
      {RULEPICK_EXE,
       {"--output", "picked.txt"},
       "My_NSGA2.txt",
       Special::dev_zero,
       "rulepick: cannot open My_NSGA2.txt" + zero},
      {RULEOPT_EXE,
       {"--generations", "1"},
       "GZB.txt",
       Special::fifo,
       "The GZB.txt can not be opened" + fifo},
      {RULEOPT_EXE,
       {"--generations", "1"},
       "TGRZQ_3.txt",
       Special::dev_zero,
       "The TGRZQ_3.txt can not be opened" + zero},
      {RULEOPT_EXE,
       {"--resume", "state.bin"},
       "state.bin",
       Special::fifo,
       "The checkpoint state.bin can not be read" + fifo},
      {RULEOPT_EXE,
       {"--resume", "state.bin"},
       "state.bin",
       Special::dev_zero,
       "The checkpoint state.bin can not be read" + zero},
      {RULEOPT_EXE,
       {"--resume", "/dev/zero"},
       "state.bin",
       Special::fifo,
       "The checkpoint /dev/zero can not be read" + zero},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fill_run_folder(dir.path());
    make_special(dir.path() / c.file, c.kind);
    const ProgramRun run = run_program_within(10, c.program, c.args, dir.path());
    const std::string shown = std::string(c.program) + " " + c.file;
    EXPECT_NE(run.status, TIMED_OUT) << shown << " did not end";
    EXPECT_NE(run.status, 0) << shown;
    EXPECT_EQ(run.out + run.err, c.line + "\n") << shown;
  }
}

// An input that is a symbolic link to itself is named with the system's reason,
// not as a missing file, and ends the program with its status for a file error.
TEST(ProgramInputs, SymbolicLinkLoopIsNamedWithTheSystemsReason) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* file;  // in the run folder, made a loop
    std::string line;  // on standard output or standard error
    int status;
  };
  const std::string loop = ": Too many levels of symbolic links";
  const Case cases[] = {
      {RULESIM_EXE, {}, "TGRZQ.txt", "The TGRZQ.txt can not be opened" + loop, 2},
      {RULESIM_EXE, {}, "xinput.txt", "The xinput.txt can not be opened" + loop, 2},
      {RULEEVAL_EXE, {"xinput.txt"}, "SX.txt", "The SX.txt can not be opened" + loop, 2},
      {RULEEVAL_EXE, {"xinput.txt"}, "xinput.txt", "The xinput.txt can not be opened" + loop, 2},
      {RULEPICK_EXE,
       {"--output", "picked.txt"},
       "My_NSGA2.txt",
       "rulepick: cannot open My_NSGA2.txt" + loop,
       2},
      {RULEOPT_EXE,
       {"--generations", "1"},
       "intervalflow.txt",
       "The interval.txt can not be opened" + loop,
       2},
      {RULEOPT_EXE,
       {"--resume", "state.bin"},
       "state.bin",
       "The checkpoint state.bin can not be read" + loop,
       2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fill_run_folder(dir.path());
    make_special(dir.path() / c.file, Special::link_loop);
    const ProgramRun run = run_program_within(10, c.program, c.args, dir.path());
    const std::string shown = std::string(c.program) + " " + c.file;
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.out + run.err, c.line + "\n") << shown;
  }
}

// Every option that names an output (and every default output, through a
// link at its name), pointed at a file the run reads: a data file, the
// cascade description, the rule, the result file or its exact file, the
// robustness file, a checkpoint resumed from, in another spelling or through a
// link; or at another output of the same run. Refused before any work with
// one line and status 2, the folder left exactly as it was.
TEST(ProgramOutputs, OutputNamingAnInputIsRefused) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string message;
    // A link made at this name, to `link_target`, before the run.
    const char* link = nullptr;
    const char* link_target = nullptr;
  };
  const Case cases[] = {
      {RULEOPT_EXE,
       {"--out", "qintenday.txt"},
       "ruleopt: --out \"qintenday.txt\" would replace ./qintenday.txt"},
      {RULEOPT_EXE,
       {"--history", "SX.txt"},
       "ruleopt: --history \"SX.txt\" would replace ./SX.txt"},
      {RULEOPT_EXE,
       {"--checkpoint", "GZB.txt"},
       "ruleopt: --checkpoint \"GZB.txt\" would replace ./GZB.txt"},
      {RULEOPT_EXE,
       {"--out", "old/../TGRZQ.txt"},
       "ruleopt: --out \"old/../TGRZQ.txt\" would replace ./TGRZQ.txt"},
      {RULEOPT_EXE, {"--out", "link.txt"}, "ruleopt: --out \"link.txt\" would replace ./TGRZV.txt"},
      {RULEOPT_EXE,
       {"--data", "old", "--out", "old/../old/TGRZQ.txt"},
       "ruleopt: --out \"old/../old/TGRZQ.txt\" would replace old/TGRZQ.txt"},
      {RULEOPT_EXE,
       {"--history", "cascade.toml"},
       "ruleopt: --history \"cascade.toml\" would replace ./cascade.toml"},
      {RULEOPT_EXE,
       {"--out", "cascade.toml"},
       "ruleopt: --out \"cascade.toml\" would replace ./cascade.toml"},
      {RULEOPT_EXE,
       {"--out", "xinput.txt"},
       "ruleopt: --out \"xinput.txt\" would replace ./xinput.txt"},
      {RULEOPT_EXE,
       {"--resume", "state.bin", "--out", "state.bin"},
       "ruleopt: --out \"state.bin\" would replace state.bin"},
      {RULEOPT_EXE,
       {"--resume", "state.bin", "--checkpoint", "next.bin", "--history", "./state.bin"},
       "ruleopt: --history \"./state.bin\" would replace state.bin"},
      {RULEOPT_EXE,
       {"--out", "a.txt", "--history", "./a.txt"},
       "ruleopt: --out and --history name the same file 'a.txt'"},
      {RULEOPT_EXE,
       {"--out", "a.txt", "--checkpoint", "old/../a.txt"},
       "ruleopt: --checkpoint and --out name the same file 'old/../a.txt'"},
      {RULEOPT_EXE,
       {"--out", "a.txt", "--history", "a.exact.csv"},
       "ruleopt: the exact file of --out and --history name the same file 'a.exact.csv'"},
      {RULEOPT_EXE,
       {"--checkpoint", "ck", "--history", "h.csv", "--out", "ck.history.csv"},
       "ruleopt: the history beside --checkpoint and --out name the same file "
       "'ck.history.csv'"},
      {RULESEARCH_EXE,
       {},
       "rulesearch: the result file \"My_NSGA2.txt\" would replace ./qintenday.txt",
       "My_NSGA2.txt",
       "qintenday.txt"},
      {RULESEARCH_EXE,
       {},
       "rulesearch: the exact file of the result file \"My_NSGA2.exact.csv\" would replace "
       "./cascade.toml",
       "My_NSGA2.exact.csv",
       "cascade.toml"},
      {RULEROBUST_EXE,
       {"--out", "My_NSGA2.txt"},
       "rulerobust: --out \"My_NSGA2.txt\" would replace ./My_NSGA2.txt"},
      {RULEROBUST_EXE,
       {"--out", "My_NSGA2.exact.csv"},
       "rulerobust: --out \"My_NSGA2.exact.csv\" would replace ./My_NSGA2.exact.csv"},
      {RULEROBUST_EXE,
       {"--out", "cascade.toml"},
       "rulerobust: --out \"cascade.toml\" would replace ./cascade.toml"},
      {RULEROBUST_EXE,
       {"--out", "qintenday.txt"},
       "rulerobust: --out \"qintenday.txt\" would replace ./qintenday.txt"},
      {RULEROBUST_EXE,
       {"--out", "xinput.txt"},
       "rulerobust: --out \"xinput.txt\" would replace ./xinput.txt"},
      {RULEROBUST_EXE,
       {"--data", "old", "--out", "old/TGRZQ.txt"},
       "rulerobust: --out \"old/TGRZQ.txt\" would replace old/TGRZQ.txt"},
      {RULEROBUST_EXE,
       {"--input", "old/front.txt", "--out", "old/front.exact.csv"},
       "rulerobust: --out \"old/front.exact.csv\" would replace old/front.exact.csv"},
      {RULEROBUST_EXE,
       {},
       "rulerobust: --out \"./robustness.csv\" would replace ./SX.txt",
       "robustness.csv",
       "SX.txt"},
      {RULEPICK_EXE,
       {"--force", "--output", "My_NSGA2.txt"},
       "rulepick: --output \"My_NSGA2.txt\" would replace My_NSGA2.txt"},
      {RULEPICK_EXE,
       {"--force", "--output", "./My_NSGA2.exact.csv"},
       "rulepick: --output \"./My_NSGA2.exact.csv\" would replace My_NSGA2.exact.csv"},
      {RULEPICK_EXE,
       {"--robust", "--force", "--output", "robustness.csv"},
       "rulepick: --output \"robustness.csv\" would replace robustness.csv"},
      {RULEPICK_EXE,
       {"--robust", "--robustness", "old/r.csv", "--force", "--output", "old/r.csv"},
       "rulepick: --output \"old/r.csv\" would replace old/r.csv"},
      {RULEPICK_EXE,
       {"--force", "--output", "link.txt"},
       "rulepick: --output \"link.txt\" would replace TGRZV.txt"},
      {RULEPICK_EXE,
       {"--input", "old/front.txt", "--force", "--output", "old/TGRZQ.txt"},
       "rulepick: --output \"old/TGRZQ.txt\" would replace old/TGRZQ.txt"},
      {STUDY_FRONT_EXE,
       {"--merged", "My_NSGA2.exact.csv", "My_NSGA2.txt"},
       "study_front: --merged \"My_NSGA2.exact.csv\" would replace My_NSGA2.exact.csv"},
      {STUDY_FRONT_EXE,
       {"--merged", "./old/front.txt", "My_NSGA2.txt", "old/front.txt"},
       "study_front: --merged \"./old/front.txt\" would replace old/front.txt"},
      {RULEREPORT_EXE,
       {".", "--out", "qintenday.txt"},
       "rulereport: --out \"qintenday.txt\" would replace " + std::string("<dir>/qintenday.txt")},
      {RULEREPORT_EXE,
       {".", "--out", "xinput.txt"},
       "rulereport: --out \"xinput.txt\" would replace <dir>/xinput.txt"},
      {RULEREPORT_EXE,
       {".", "--out", "cascade.toml"},
       "rulereport: --out \"cascade.toml\" would replace <dir>/cascade.toml"},
      {RULEREPORT_EXE,
       {"."},
       "rulereport: --out \"<dir>/report.html\" would replace <dir>/My_NSGA2.txt",
       "report.html",
       "My_NSGA2.txt"},
      {RULESIM_EXE, {"--csv", "link.txt"}, "rulesim: --csv \"link.txt\" would replace ./TGRZV.txt"},
      {RULESIM_EXE,
       {"--csv", "cascade.toml"},
       "rulesim: --csv \"cascade.toml\" would replace ./cascade.toml"},
      {RULESIM_EXE,
       {"--rule", "rule_curves.txt"},
       "rulesim: --out \"./rule_curves.txt\" would replace rule_curves.txt"},
      {RULESIM_EXE,
       {"--out", "old", "--rule", "old/sce1PP.txt"},
       "rulesim: --out \"old/sce1PP.txt\" would replace old/sce1PP.txt"},
      // A name that would clear the terminal and end the line reaches it escaped.
      {RULEOPT_EXE,
       {"--out", "clear\x1B[2J\nme.txt"},
       "ruleopt: --out \"clear\\x1B[2J\\nme.txt\" would replace ./TGRZV.txt",
       "clear\x1B[2J\nme.txt",
       "TGRZV.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path& d = dir.path();
    fill_run_folder(d);
    fs::copy_file(fs::path(CASCADE_SAMPLE_DIR) / "cascade.toml", d / "cascade.toml");
    for (const char* name : {"My_NSGA2.txt", "My_NSGA2.exact.csv", "robustness.csv", "state.bin"}) {
      write_file(d / name, std::string("the run's ") + name);
    }
    fs::create_directory(d / "old");
    fs::copy_file(d / "TGRZQ.txt", d / "old" / "TGRZQ.txt");
    fs::copy_file(d / "xinput.txt", d / "old" / "sce1PP.txt");
    for (const char* name : {"front.txt", "front.exact.csv", "r.csv"}) {
      write_file(d / "old" / name, std::string("the run's ") + name);
    }
    fs::create_symlink("TGRZV.txt", d / "link.txt");
    if (c.link != nullptr) {
      fs::remove(d / c.link);
      fs::create_symlink(c.link_target, d / c.link);
    }
    const auto before = folder_snapshot(d);
    const ProgramRun run = run_program_within(60, c.program, c.args, d);
    std::string message = c.message;
    for (auto at = message.find("<dir>"); at != std::string::npos; at = message.find("<dir>")) {
      message.replace(at, 5, fs::canonical(d).string());
    }
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.out + run.err, message + "\n");
    EXPECT_EQ(snapshot_difference(before, folder_snapshot(d)), "") << message;
  }
}

}  // namespace
