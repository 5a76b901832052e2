// Files that replace their targets together: all of them once every one is
// complete, or none, with each failed file named and no temporary file left.
#include "replacing_file_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"

namespace cascade {
namespace {

using testing::entry_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ReplacingFileSet, ReplacesEveryTargetOrNone) {
  struct Case {
    const char* what;
    bool folder_at_b;                        // b.txt cannot be created
    std::optional<Failure> write_failure_c;  // writing c.txt failed
    // Empty means the commit must succeed; this also selects which set of checks runs after it.
    std::vector<std::string> failed;         // names, in order
  };
  const Failure full{FailureKind::cannot_write, "No space left on device"};
  const Case cases[] = {
      {"every file complete", false, std::nullopt, {}},
      {"a folder in place of one", true, std::nullopt, {"b.txt"}},
      {"a failed write to one", false, full, {"c.txt"}},
      {"both", true, full, {"b.txt", "c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.path() / "a.txt", "old a");
    write_file(dir.path() / "c.txt", "old c");
    if (c.folder_at_b) std::filesystem::create_directory(dir.path() / "b.txt");
    // Taken once the folder is in place, so b.txt belongs to the set only in the folder cases.
    // When just c.txt fails, a b.txt found afterwards would mean a complete file was put in place
    // despite the failure.
    const std::set<std::string> before = entry_names(dir.path());

    ReplacingFileSet files;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      std::FILE* out = files.start(dir.path() / name, name);
      // The stream is null when the file could not be started; finish() is still called for that
      // name, so every start() has its finish().
      if (out != nullptr) std::fprintf(out, "new %s", name);
      // The text for c.txt is really written and the failure only reported here, so the case needs
      // no full disk.
      files.finish(std::string(name) == "c.txt" ? c.write_failure_c : std::nullopt);
    }
    std::vector<std::string> failed;
    for (const FileSetFailure& f : files.commit()) {
      failed.push_back(f.name);
      EXPECT_FALSE(f.failure.message.empty()) << f.name;
    }
    EXPECT_EQ(failed, c.failed);
    if (c.failed.empty()) {
      for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        EXPECT_EQ(read_file(dir.path() / name), std::string("new ") + name);
      }
      EXPECT_EQ(entry_names(dir.path()), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
    } else {
      // a.txt has no failure of its own in any case, so its old text shows that another file's
      // failure held it back.
      EXPECT_EQ(read_file(dir.path() / "a.txt"), "old a");
      EXPECT_EQ(read_file(dir.path() / "c.txt"), "old c");
      EXPECT_EQ(entry_names(dir.path()), before) << "no temporary file is left";
    }
  }
}

}  // namespace
}  // namespace cascade
