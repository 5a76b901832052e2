/*
 * Detects changes to a data set in two ways: stamps taken with stat and compared by the caller,
 * and an inotify watch on the folder whose queued events each look drains. A descriptor of -1
 * stands for "no watch", and every look then reports a change, so a failure costs extra stamping
 * rather than a missed edit.
 */
#include "data_set_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cascade_description_file.h"

namespace cascade {
namespace {

FileStamp stamp(const std::filesystem::path& path) {
  struct stat st {};
  FileStamp s;
  // Whatever the reason for the failure, the stamp keeps exists == false, which makes complete()
  // fail for a data file.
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
  // Slots past count are never filled and would count as missing files.
  return std::all_of(files.begin(), files.begin() + count,
                     [](const FileStamp& f) { return f.exists; });
}

DataSetStamps stamp_data_set(const std::filesystem::path& dir, DataSetKind kind) {
  // Built on the first call only, so frequent stamping does not rebuild the lists.
  static const std::vector<std::string> search_names = data_file_names(DataSetKind::search);
  static const std::vector<std::string> simulator_names = data_file_names(DataSetKind::simulator);
  const std::vector<std::string>& names =
      kind == DataSetKind::search ? search_names : simulator_names;
  DataSetStamps stamps;
  for (const std::string& name : names) stamps.files[stamps.count++] = stamp(dir / name);
  stamps.description = stamp(dir / CASCADE_DESCRIPTION_FILE);
  return stamps;
}

namespace {

// What the kernel reports for the folder: any change to an entry, and the
// folder itself moved or removed.
constexpr std::uint32_t FOLDER_EVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF;

bool is_symbolic_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

DataSetChangeWatch::DataSetChangeWatch(const std::filesystem::path& dir, DataSetKind kind)
    : names_(data_file_names(kind)) {
  // The description is read with the data files, so a change to it counts too.
  names_.emplace_back(CASCADE_DESCRIPTION_FILE);
  for (const std::string& name : names_) {
    if (is_symbolic_link(dir / name)) return;
  }
  // Non-blocking, because drain_events recognises an empty queue by EAGAIN; a blocking read would
  // stall the look.
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  if (::inotify_add_watch(fd_, dir.c_str(), FOLDER_EVENTS) < 0) stop_watching();
}

DataSetChangeWatch::~DataSetChangeWatch() {
  stop_watching();
}

void DataSetChangeWatch::stop_watching() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool DataSetChangeWatch::changed_since_last_look() {
  if (fd_ < 0) return true;
  // Drained even on the first look, or the second would report the same events again.
  const bool changed = drain_events();
  if (first_look_) {
    first_look_ = false;
    return true;
  }
  return changed;
}

// Reads every event queued so far; true when one concerns a data file or the
// folder itself, or when events were lost.
bool DataSetChangeWatch::drain_events() {
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return changed;
    if (length <= 0) {
      stop_watching();  // a watch that fails can no longer vouch for anything
      return true;
    }
    // One read can return several events of varying size: a 16-byte header with len 16 moves the
    // position by 32.
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) stop_watching();
        // Events still unread stay for the next look, which may then report a change once more.
        // After an overflow alone the watch goes on.
        return true;
      }
      // An event without a name concerns the folder itself, such as a change of its rights.
      if (event.len == 0 ||
          std::find(names_.begin(), names_.end(), std::string_view(name)) != names_.end()) {
        changed = true;
      }
    }
  }
}

}  // namespace cascade
