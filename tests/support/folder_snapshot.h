// What a folder holds, to show that a program run left it alone: every entry
// below it with its kind, content and modification time. A FIFO, a device or
// a symbolic link is looked at, never opened or followed: its kind (and a
// link's target) is what a run must leave as it was.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace cascade::testing {

struct EntryState {
  bool is_folder = false;
  std::string content;                       // regular files, and links to them, only
  std::filesystem::file_time_type modified;  // not of a link
  std::filesystem::file_type kind = std::filesystem::file_type::none;  // of the entry itself
  std::string link_target;                                             // links only

  bool operator==(const EntryState&) const = default;
};

// Entries by path relative to `dir`, the whole tree.
using FolderSnapshot = std::map<std::string, EntryState>;

FolderSnapshot folder_snapshot(const std::filesystem::path& dir);

// The first difference between two snapshots, in words; empty when they agree.
std::string snapshot_difference(const FolderSnapshot& before, const FolderSnapshot& after);

}  // namespace cascade::testing
