// Notices cheaply whether any file of the data set changed since it was read.
#pragma once

#include <array>
#include <filesystem>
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

// The stamps of every file of a data set, in the order of loading.
struct DataSetStamps {
  std::array<FileStamp, 17> files{};
  int count = 0;
  // The cascade description, read with the data files; a folder may have none.
  FileStamp description{};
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

// Tells with one system call whether any file of a data set may have changed
// since the previous look, so that a search need not stamp all its files
// before every evaluation. The kernel notes every write, replacement,
// removal, creation or change of rights of the data files (and a move or
// removal of the folder itself) at the moment it happens, so a change made
// before a look is seen by that look. Other files of the folder (a log, the
// result file) are ignored.
//
// Where the kernel cannot watch (no watches left, a data file that is a
// symbolic link, whose target may be replaced elsewhere), every look answers
// "may have changed" and the caller stamps the files as before. A folder
// reached through a symbolic link or a parent that is re-pointed or renamed is
// not seen here: stamps taken at other moments (before every batch) notice it.
class DataSetChangeWatch {
 public:
  DataSetChangeWatch(const std::filesystem::path& dir, DataSetKind kind);
  ~DataSetChangeWatch();
  DataSetChangeWatch(const DataSetChangeWatch&) = delete;
  DataSetChangeWatch& operator=(const DataSetChangeWatch&) = delete;

  // True when a data file may have changed since the previous call; the first
  // call answers true.
  bool changed_since_last_look();
  // False when every look answers true.
  bool watching() const { return fd_ >= 0; }

 private:
  bool drain_events();
  void stop_watching();

  int fd_ = -1;
  bool first_look_ = true;
  std::vector<std::string> names_;
};

}  // namespace cascade
