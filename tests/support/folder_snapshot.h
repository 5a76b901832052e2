// What a folder holds, to show that a program run left it alone: every entry
// below it with its kind, content and modification time.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace cascade::testing {

struct EntryState {
  bool is_folder = false;
  std::string content;  // files only
  std::filesystem::file_time_type modified;

  bool operator==(const EntryState&) const = default;
};

// Entries by path relative to `dir`, the whole tree.
using FolderSnapshot = std::map<std::string, EntryState>;

FolderSnapshot folder_snapshot(const std::filesystem::path& dir);

// The first difference between two snapshots, in words; empty when they agree.
std::string snapshot_difference(const FolderSnapshot& before, const FolderSnapshot& after);

}  // namespace cascade::testing
