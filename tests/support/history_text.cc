/*
 * Copies a history text line by line, dropping the lines that start with one of two note prefixes
 * and cutting the third field out of rows that look like generation rows.
 */
#include "history_text.h"

#include <sstream>

namespace cascade::testing {

namespace {

bool is_digits(const std::string& text, std::size_t begin, std::size_t end, bool point) {
  if (end <= begin) return false;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (!(c >= '0' && c <= '9') && !(point && c == '.')) return false;
  }
  return true;
}

// A generation row "generation,evaluations,seconds,..." without its seconds.
std::string without_seconds(const std::string& line) {
  const std::size_t first = line.find(',');
  const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
  const std::size_t third = second == std::string::npos ? second : line.find(',', second + 1);
  // The column line and other text fail these digit checks and stay as they are; "3,24,0.51,7"
  // becomes "3,24,7".
  if (third == std::string::npos || !is_digits(line, 0, first, false) ||
      !is_digits(line, first + 1, second, false) || !is_digits(line, second + 1, third, true)) {
    return line;
  }
  return line.substr(0, second + 1) + line.substr(third + 1);
}

}  // namespace

std::string history_without_timing(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# evaluated", 0) == 0 || line.rfind("# resumed", 0) == 0) continue;
    // getline takes the newline off, so it is put back; a last line without one gains it.
    kept += without_seconds(line) + "\n";
  }
  return kept;
}

}  // namespace cascade::testing
