#include "folder_snapshot.h"

#include "program_run.h"

namespace cascade::testing {

FolderSnapshot folder_snapshot(const std::filesystem::path& dir) {
  FolderSnapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    EntryState state;
    std::error_code ec;
    state.is_folder = entry.is_directory(ec);
    state.kind = entry.symlink_status(ec).type();
    const bool link = state.kind == std::filesystem::file_type::symlink;
    if (link) state.link_target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (entry.is_regular_file(ec)) state.content = read_file(entry.path());
    if (!link) state.modified = entry.last_write_time(ec);
    snapshot[std::filesystem::relative(entry.path(), dir).string()] = state;
  }
  return snapshot;
}

std::string snapshot_difference(const FolderSnapshot& before, const FolderSnapshot& after) {
  for (const auto& [name, state] : before) {
    const auto found = after.find(name);
    if (found == after.end()) return name + " is gone";
    if (found->second.is_folder != state.is_folder || found->second.kind != state.kind)
      return name + " changed its kind";
    if (found->second.link_target != state.link_target) return name + " links elsewhere";
    if (found->second.content != state.content) return name + " changed its content";
    if (found->second.modified != state.modified) return name + " was written";
  }
  for (const auto& [name, state] : after) {
    if (!before.contains(name)) return name + " appeared";
  }
  return "";
}

}  // namespace cascade::testing
