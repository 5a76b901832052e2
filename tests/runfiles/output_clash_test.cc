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

}  // namespace
