// The text of a data file as the loader sees it: white-space separated numbers
// in rows, read as one stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cascade {

// One white-space separated piece of a data file and where it stands: `row` is
// the line of the file (1 = first), `column` its place on that line (1 = first).
struct DataToken {
  std::string_view text;
  int row = 0;
  int column = 0;
};

// The largest input file read: far above any data set, rule or result file
// (the largest data file holds some hundred kilobytes, a checkpoint a few
// megabytes), small enough that a wrong file is refused before memory runs out.
inline constexpr std::uintmax_t MAX_INPUT_FILE_BYTES = 256u << 20;  // 256 MiB

// What became of reading a whole file. `read` is false when it could not be
// opened or read, with errno saying why; `refusal` then holds the reason when
// the file is there but is no input: not a regular file ("it is a FIFO, not a
// regular file"), larger than MAX_INPUT_FILE_BYTES, or a loop of symbolic
// links (the system's words, "Too many levels of symbolic links"), which is
// not a missing file. A folder is not read either but has no refusal: it
// stays "can not be opened" as it always was.
struct WholeFileRead {
  bool read = false;
  std::string refusal;
};

// The whole content of a file, in bytes as they are. The file is opened
// without waiting, so that a FIFO or a device is refused at once instead of
// blocking or being read without end. The checkpoint reader reads through it;
// every text file is read through read_whole_text.
WholeFileRead read_whole_file(const std::filesystem::path& path, std::string& content);

// As read_whole_file, for a text file: the data files, rule files, result
// and history files and rulesim's outputs. A UTF-8 byte-order mark that some
// editors put first is dropped, so that every reader sees the same text.
WholeFileRead read_whole_text(const std::filesystem::path& path, std::string& content);

// The content without the UTF-8 byte-order mark that some editors put first.
std::string_view without_byte_order_mark(std::string_view content);

// Whether anything stands at `path`. True also when the system cannot tell
// (a loop of symbolic links, a folder that may not be searched), so that the
// reader that follows names the system's reason rather than a missing file.
bool something_is_at(const std::filesystem::path& path);

// Calls visit(token) for every token of `content` in file order; a token ends
// at any white space (blank, tab, line feed, carriage return, form feed,
// vertical tab), as the formatted reader takes it. Stops early when visit
// returns false.
template <class Visit>
void for_each_token(std::string_view content, Visit&& visit) {
  int row = 1;
  int column = 0;
  std::size_t i = 0;
  const std::size_t n = content.size();
  while (i < n) {
    const char c = content[i];
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < n && content[end] != ' ' && content[end] != '\t' && content[end] != '\n' &&
             content[end] != '\r' && content[end] != '\f' && content[end] != '\v') {
        ++end;
      }
      if (!visit(DataToken{content.substr(i, end - i), row, ++column})) return;
      i = end;
    }
  }
}

// How a token reads as a value of the data set.
enum class TokenValue { finite, not_a_number, not_finite };

// Reads the whole token as a double the way "%lf" does in the "C" locale
// (decimal or hexadecimal forms, "inf" and "nan" included), whatever locale
// the process is in, and says whether it is a finite number.
TokenValue read_token_value(std::string_view token, double& value);

// The token for a message: at most 40 bytes of it, control characters shown
// as '?' and bytes beyond ASCII as \xHH (a byte-order mark reads \xEF\xBB\xBF),
// so that a binary file cannot garble the terminal and no character in the
// message is invisible.
std::string printable_token(std::string_view token);

// The token as printable_token shows it, in double quotes: how every reader
// quotes what it found in a file.
std::string quoted_token(std::string_view token);

}  // namespace cascade
