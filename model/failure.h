// A failure that a caller can act on: what went wrong, as a kind to branch
// on, and the words for the user.
#pragma once

#include <filesystem>
#include <string>

namespace cascade {

enum class FailureKind {
  cannot_open,    // a file to be read is missing or may not be read
  not_input,      // a file to be read is there but is no input (a FIFO, a device, too large)
  malformed,      // a file was read but does not hold what it must
  exists,         // a file that must not be replaced is there already
  cannot_create,  // a file can not be made where it must go
  cannot_write,   // writing, flushing or moving a file into place failed
};

struct Failure {
  FailureKind kind;
  // The one-line message for the user; where a function says so, only the
  // reason (the system's words), for the caller to name the file its own way.
  std::string message;
  // The file it concerns, where that matters to the caller (for a data file
  // that cannot be opened: the file as looked for); empty otherwise.
  std::filesystem::path file = {};
};

}  // namespace cascade
