/*
 * Cuts the bytes of a descriptor into lines: next_line hands out text from start_ on and calls
 * fill for another block only while no line feed is buffered.
 */
#include "line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cascade {

bool LineInput::fill() {
  // Lines already handed out are dropped here, once per read, so that taking a line only has to
  // move start_.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char block[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd_, block, sizeof block);
    if (got > 0) {
      buffer_.append(block, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    ended_ = true;
    return false;
  }
}

bool LineInput::next_line(std::string& line) {
  while (true) {
    const std::size_t end = buffer_.find('\n', start_);
    if (end != std::string::npos) {
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      return true;
    }
    if (ended_ || !fill()) {
      if (start_ >= buffer_.size()) return false;
      line.assign(buffer_, start_, std::string::npos);
      start_ = buffer_.size();
      return true;
    }
  }
}

bool LineInput::more_waiting() {
  // After the end, true means that next_line returns without blocking, even when it returns false.
  if (ended_ || buffer_.find('\n', start_) != std::string::npos) return true;
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace cascade
