// A new or empty folder claimed by one run: two claims of one folder, as two
// runs started together make them, and only one wins; the other is refused
// with the folder named, and a refusal makes nothing in the folder. Two
// FolderClaim objects of one process contend as two runs do.
#include "folder_claim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "program_run.h"

namespace cascade {
namespace {

using Reason = FolderRefusal::Reason;
using testing::entry_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string LOCK = ".cascade-rules.lock";

// Where the claimed folder starts from, and what the first claim finds.
TEST(FolderClaim, ANewOrEmptyFolderIsClaimedAndAnythingElseRefused) {
  struct Case {
    const char* what;
    const char* folder;  // below the test's folder
    void (*prepare)(const std::filesystem::path& dir);
    std::optional<Reason> refused;
    std::string message;  // "<folder>" for the folder's path
  };
  const Case cases[] = {
      {"a new folder and its parents", "runs/kept", [](const auto&) {}, std::nullopt, ""},
      {"an empty folder", "kept",
       [](const auto& dir) { std::filesystem::create_directory(dir / "kept"); }, std::nullopt, ""},
      {"the lock file of a run killed at once", "kept",
       [](const auto& dir) {
         std::filesystem::create_directory(dir / "kept");
         write_file(dir / "kept" / LOCK, "99999999\n");
       },
       std::nullopt, ""},
      {"a folder with a file", "kept",
       [](const auto& dir) {
         std::filesystem::create_directory(dir / "kept");
         write_file(dir / "kept" / "notes.txt", "mine");
       },
       Reason::not_empty, "<folder> is not empty"},
      {"a folder with records and the lock file of a killed run", "kept",
       [](const auto& dir) {
         std::filesystem::create_directories(dir / "kept" / "record_001");
         write_file(dir / "kept" / LOCK, "99999999\n");
       },
       Reason::not_empty, "<folder> is not empty"},
      {"a file of that name", "kept", [](const auto& dir) { write_file(dir / "kept", "mine"); },
       Reason::not_a_folder, "<folder> is not a folder"},
      {"a folder at the lock file's name", "kept",
       [](const auto& dir) { std::filesystem::create_directories(dir / "kept" / LOCK); },
       Reason::busy,
       "<folder> can not be locked: its lock file \"<folder>/" + LOCK +
           "\" is a folder, not a lock file; remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.prepare(dir.path());
    const std::filesystem::path folder = dir.path() / c.folder;
    const std::set<std::string> before =
        std::filesystem::is_directory(folder) ? entry_names(folder) : std::set<std::string>{};
    FolderClaim claim;
    const std::optional<FolderRefusal> refused = claim.take(folder);
    ASSERT_EQ(refused.has_value(), c.refused.has_value()) << (refused ? refused->message : "");
    if (refused) {
      EXPECT_EQ(refused->reason, *c.refused);
      std::string message = c.message;
      for (auto at = message.find("<folder>"); at != std::string::npos;
           at = message.find("<folder>")) {
        message.replace(at, 8, folder.string());
      }
      EXPECT_EQ(refused->message, message);
      EXPECT_FALSE(claim.held());
      if (std::filesystem::is_directory(folder)) {
        EXPECT_EQ(entry_names(folder), before) << "nothing is made in it";
      }
      continue;
    }
    EXPECT_TRUE(claim.held());
    EXPECT_EQ(entry_names(folder), std::set<std::string>{LOCK});
    EXPECT_EQ(read_file(folder / LOCK), std::to_string(getpid()) + "\n");
    claim.release();
    EXPECT_EQ(entry_names(folder), std::set<std::string>{}) << "the lock file goes with the claim";
  }
}

// Two runs into one folder: whichever claims first fills it; the other is
// refused while the first holds it, and after it, by the records it left.
TEST(FolderClaim, OfTwoClaimsOfOneFolderOnlyOneWins) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "kept";
  FolderClaim first;
  FolderClaim second;
  ASSERT_EQ(first.take(folder), std::nullopt);
  const std::optional<FolderRefusal> busy = second.take(folder);
  ASSERT_TRUE(busy.has_value());
  EXPECT_EQ(busy->reason, Reason::busy);
  EXPECT_EQ(busy->message, folder.string() + " is busy: another run (process " +
                               std::to_string(getpid()) + ") writes there");
  EXPECT_FALSE(second.held());

  std::filesystem::create_directory(folder / "record_001");
  first.release();
  const std::optional<FolderRefusal> filled = second.take(folder);
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(filled->reason, Reason::not_empty);
  EXPECT_EQ(entry_names(folder), std::set<std::string>{"record_001"});

  // A run that claimed the folder and ended before writing leaves it free.
  const std::filesystem::path other = dir.path() / "other";
  ASSERT_EQ(first.take(other), std::nullopt);
  first.release();
  EXPECT_EQ(second.take(other), std::nullopt);
  EXPECT_TRUE(second.held());
}

}  // namespace
}  // namespace cascade
