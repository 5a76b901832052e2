// Notices cheaply whether any file of the data set changed since it was read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"

namespace cascade {

// What the file system says of one data file: enough to notice a rewrite, a
// replacement, a removal or a change of access rights without reading it.
struct FileStamp {
  bool exists = false;
  long long size = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;
  unsigned long long inode = 0;
  unsigned mode = 0;
  bool operator==(const FileStamp&) const = default;
};

class DataSetWatch {
 public:
  DataSetWatch(std::filesystem::path dir, DataSetKind kind);

  // Stamps every data file now; true when any stamp differs from the one
  // taken at the last call that returned true (always true the first time).
  // Take the stamps before reading, so that a change during the read shows at
  // the next call.
  bool changed();

 private:
  std::filesystem::path dir_;
  std::vector<std::string> names_;
  std::vector<FileStamp> stamps_;
  bool first_ = true;
};

}  // namespace cascade
