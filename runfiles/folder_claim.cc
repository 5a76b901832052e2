#include "folder_claim.h"

#include <system_error>

#include "message_text.h"

namespace cascade {

namespace {

using Reason = FolderRefusal::Reason;

// Why `folder` is not free for a run: it holds an entry other than
// `lock_name`, or it can not be looked into; nothing when it is empty.
std::optional<FolderRefusal> not_free(const std::filesystem::path& folder,
                                      const std::filesystem::path& lock_name) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (entries->path().filename() != lock_name) {
      return FolderRefusal{Reason::not_empty, message_name(folder.string()) + " is not empty"};
    }
  }
  if (ec)
    return FolderRefusal{Reason::cannot_create,
                         "cannot read " + message_name(folder.string()) + ": " + ec.message()};
  return std::nullopt;
}

}  // namespace

std::optional<FolderRefusal> FolderClaim::take(const std::filesystem::path& folder) {
  release();
  const std::filesystem::path lock_name = lock_file_for_folder(folder).filename();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(folder, ec);
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_directory(status)) {
      return FolderRefusal{Reason::not_a_folder,
                           message_name(folder.string()) + " is not a folder"};
    }
    // A folder that holds anything is refused before a lock file is made in it.
    if (auto refused = not_free(folder, lock_name)) return refused;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return FolderRefusal{Reason::cannot_create,
                         "cannot create " + message_name(folder.string()) + ": " + ec.message()};
  }
  if (auto refused = lock_.take_folder(folder)) {
    const char* how = refused->busy() ? " is busy: " : " can not be locked: ";
    return FolderRefusal{Reason::busy, message_name(folder.string()) + how + refused->reason()};
  }
  if (!lock_.held()) {
    return FolderRefusal{Reason::cannot_create,
                         "cannot create " + message_name(lock_file_for_folder(folder).string()) +
                             ": " + lock_.unlocked_reason()};
  }
  // Looked at again while holding the lock: a run that claimed the folder
  // between the first look and the lock has filled it and gone by now.
  if (auto refused = not_free(folder, lock_name)) {
    release();
    return refused;
  }
  return std::nullopt;
}

}  // namespace cascade
