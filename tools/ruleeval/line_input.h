// Standard input read a line at a time, with a way to ask whether more input
// is already waiting: a process that writes one rule and waits for its answer
// gets it at once, while rules that arrive together are evaluated together.
#pragma once

#include <string>

namespace cascade {

class LineInput {
 public:
  explicit LineInput(int fd) : fd_(fd) {}

  // The next line without its line feed; blocks until one is complete or the
  // input ends (a last line without line feed counts). False at the end, or
  // when reading fails (then failed() is true).
  bool next_line(std::string& line);

  // True when a complete line is buffered or the input has more to read now
  // (or has ended): reading on would not wait for the writer.
  bool more_waiting();

  bool failed() const { return failed_; }

 private:
  bool fill();  // one read(2) into the buffer; false at the end or on failure

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace cascade
