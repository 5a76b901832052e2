#include "data_set_watch.h"

#include <sys/stat.h>

#include <algorithm>

namespace cascade {
namespace {

FileStamp stamp(const std::filesystem::path& path) {
  struct stat st {};
  FileStamp s;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.modified_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  s.changed_ns = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  s.inode = st.st_ino;
  s.mode = st.st_mode;
  return s;
}

}  // namespace

bool DataSetStamps::complete() const {
  return std::all_of(files.begin(), files.begin() + count,
                     [](const FileStamp& f) { return f.exists; });
}

DataSetStamps stamp_data_set(const std::filesystem::path& dir, DataSetKind kind) {
  static const std::vector<std::string> search_names = data_file_names(DataSetKind::search);
  static const std::vector<std::string> simulator_names = data_file_names(DataSetKind::simulator);
  const std::vector<std::string>& names =
      kind == DataSetKind::search ? search_names : simulator_names;
  DataSetStamps stamps;
  for (const std::string& name : names) stamps.files[stamps.count++] = stamp(dir / name);
  return stamps;
}

}  // namespace cascade
