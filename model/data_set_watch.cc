#include "data_set_watch.h"

#include <sys/stat.h>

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

DataSetWatch::DataSetWatch(std::filesystem::path dir, DataSetKind kind)
    : dir_(std::move(dir)), names_(data_file_names(kind)), stamps_(names_.size()) {}

bool DataSetWatch::changed() {
  bool any = first_;
  first_ = false;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const FileStamp now = stamp(dir_ / names_[i]);
    // A missing file always counts as changed, so that the next read reports it.
    if (!now.exists || now != stamps_[i]) any = true;
    stamps_[i] = now;
  }
  return any;
}

}  // namespace cascade
