// One file under two names is one file: the check that keeps outputs off the
// inputs compares by identity where the file exists and by the resolved path
// where it does not yet.
#include "output_clash.h"

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using cascade::same_file;
using cascade::testing::TempDir;
using cascade::testing::write_file;

TEST(SameFile, NamesOfOneFileAgreeAndOthersDiffer) {
  TempDir temp;
  const fs::path dir = temp.path();
  write_file(dir / "SX.txt", "1 2");
  write_file(dir / "GZB.txt", "1 2");
  fs::create_directory(dir / "sub");
  fs::create_symlink("SX.txt", dir / "link.txt");
  fs::create_hard_link(dir / "SX.txt", dir / "hard.txt");
  fs::create_directory_symlink("sub", dir / "sublink");
  struct Case {
    fs::path a, b;
    bool same;
  };
  const Case cases[] = {
      {dir / "SX.txt", dir / "sub/../SX.txt", true},
      {dir / "SX.txt", dir / "link.txt", true},
      {dir / "SX.txt", dir / "hard.txt", true},
      {dir / "SX.txt", dir / "GZB.txt", false},
      {dir / "new.txt", dir / "sub/../new.txt", true},
      {dir / "sub/new.txt", dir / "sublink/new.txt", true},
      {dir / "new.txt", dir / "sub/new.txt", false},
      {dir / "new.txt", dir / "SX.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_file(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

// The gate of one run: inputs in, each output checked against every input and
// every output taken before it.
TEST(OutputGate, RefusesAnOutputThatNamesAnInputOrAnEarlierOutput) {
  TempDir temp;
  const fs::path dir = temp.path();
  write_file(dir / "SX.txt", "1 2");
  write_file(dir / "front.txt", "a front");
  write_file(dir / "ck.bin", "a checkpoint");
  fs::create_symlink("SX.txt", dir / "link.txt");
  struct Take {
    const char* option;
    fs::path output;
    std::string message;  // empty: taken
    bool replacing_checkpoint = false;
  };
  const Take takes[] = {
      {"--out", dir / "link.txt",
       "--out \"" + (dir / "link.txt").string() + "\" would replace " + (dir / "SX.txt").string()},
      {"--out", dir / "new.txt", ""},
      {"--history", dir / "sub/../new.txt",
       "--history and --out name the same file '" + (dir / "sub/../new.txt").string() + "'"},
      {"--history", dir / "front.exact.csv",
       "--history \"" + (dir / "front.exact.csv").string() + "\" would replace " +
           (dir / "front.exact.csv").string()},
      // The checkpoint a resumed run goes on writing, but no other input.
      {"--checkpoint", dir / "ck.bin", "", true},
      {"--checkpoint", dir / "front.txt",
       "--checkpoint \"" + (dir / "front.txt").string() + "\" would replace " +
           (dir / "front.txt").string(),
       true},
      {"--csv", dir / "ck.bin",
       "--csv \"" + (dir / "ck.bin").string() + "\" would replace " + (dir / "ck.bin").string()},
  };
  cascade::OutputGate gate;
  gate.add_input(dir / "SX.txt");
  gate.add_result_file(dir / "front.txt");
  gate.add_input(dir / "ck.bin");
  for (const Take& take : takes) {
    const auto message = take.replacing_checkpoint
                             ? gate.take_output_replacing(take.option, take.output, dir / "ck.bin")
                             : gate.take_output(take.option, take.output);
    EXPECT_EQ(message.value_or(""), take.message) << take.option << " " << take.output;
  }
  // A result file goes with its exact file, which is checked as an output too.
  EXPECT_EQ(gate.take_result_output("--merged", dir / "SX").value_or(""), "");
  EXPECT_EQ(gate.take_result_output("--also", dir / "SX.exact.csv").value_or(""),
            "--also and the exact file of --merged name the same file '" +
                (dir / "SX.exact.csv").string() + "'");
}

}  // namespace
