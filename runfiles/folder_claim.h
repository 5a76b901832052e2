// A folder that one run fills, and no other run at the same time: "a new or
// empty folder" made sure of in one step rather than looked at and then
// written, so that two runs started together can not both find it empty.
//
// The folder is made when it is not there (its parents too), then claimed:
// the folder's run lock is taken (its lock file .cascade-rules.lock, see
// run_lock.h) and, holding it, the folder is looked at again and must hold
// nothing but that lock file. A second run finds the lock held, or (once the
// first has ended) the folder no longer empty, and is refused. The lock file
// goes when the claim is let go; a run killed while it held the claim leaves
// the lock file and its records, so the folder is not empty for the next run
// either, unless nothing but the lock file was there yet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "run_lock.h"

namespace cascade {

// Why a folder could not be claimed, with the one-line message that names it.
struct FolderRefusal {
  enum class Reason {
    not_a_folder,   // something else has its name
    not_empty,      // it holds files of another run, or of anything else
    busy,           // another run has claimed it, or its lock can not be taken
    cannot_create,  // it can not be made, or no lock file can be made in it
  };
  Reason reason = Reason::cannot_create;
  // "<folder> is not a folder", "<folder> is not empty", "<folder> is busy:
  // another run (process 1234) writes there", "<folder> can not be locked:
  // ...", "cannot create <folder>: <system's reason>".
  std::string message;
};

// The claim on a folder, held until release() or the end of the object.
class FolderClaim {
 public:
  // Makes `folder` unless it is there and claims it for this run. A folder
  // that exists and is not empty is refused without making anything in it.
  std::optional<FolderRefusal> take(const std::filesystem::path& folder);

  bool held() const { return lock_.held(); }

  // Removes the lock file and lets the folder go.
  void release() { lock_.release(); }

 private:
  RunLock lock_;
};

}  // namespace cascade
