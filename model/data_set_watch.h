// Notices cheaply whether any file of the data set changed since it was read.
#pragma once

#include <array>
#include <filesystem>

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

// The stamps of every file of a data set, in the order of loading.
struct DataSetStamps {
  std::array<FileStamp, 17> files{};
  int count = 0;
  bool operator==(const DataSetStamps&) const = default;
  // A missing file makes a set of stamps that never matches, so that the next
  // read reports it.
  bool complete() const;
};

// Stamps every file of the data set now: about a microsecond a file. Take the
// stamps before reading, so that a change during the read shows next time.
DataSetStamps stamp_data_set(const std::filesystem::path& dir, DataSetKind kind);

// True when `now` proves nothing changed since `read` was taken.
inline bool unchanged(const DataSetStamps& read, const DataSetStamps& now) {
  return now.complete() && now == read;
}

}  // namespace cascade
