#include "data_text.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace cascade {

namespace {

// The words for what a file that is not a regular file is; empty for a folder.
std::string what_it_is(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "";
  return "a special file";
}

// Why an open file is no input, or empty when it may be read.
WholeFileRead refusal_of(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
    return {false, "it is " + what_it_is(status.st_mode) + ", not a regular file"};
  }
  if (static_cast<std::uintmax_t>(status.st_size) > MAX_INPUT_FILE_BYTES) {
    errno = EFBIG;
    return {false, "it holds more than 256 MiB, far more than any input"};
  }
  return {true, ""};
}

// Why a file that could not be opened is no input, or no refusal when it may
// simply be missing or unreadable. errno is kept.
WholeFileRead refusal_of_open(int open_errno) {
  WholeFileRead result;
  if (open_errno == ELOOP) result.refusal = std::strerror(ELOOP);
  errno = open_errno;
  return result;
}

// The "C" locale, made once and never changed: numbers in the files are read
// with a decimal point whatever locale the process is in (a Python program that
// loads the module may have set one that writes a decimal comma).
locale_t c_locale() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool read_all(int fd, std::string& content) {
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.append(block, static_cast<std::size_t>(got));
    if (content.size() > MAX_INPUT_FILE_BYTES) {
      errno = EFBIG;
      return false;
    }
  }
}

}  // namespace

WholeFileRead read_whole_file(const std::filesystem::path& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refusal_of_open(errno);
  struct stat status {};
  WholeFileRead result;
  if (::fstat(fd, &status) != 0) {
    result = {};
  } else {
    result = refusal_of(status);
    if (result.read) {
      content.reserve(static_cast<std::size_t>(status.st_size));
      result.read = read_all(fd, content);
    }
  }
  const int read_errno = errno;
  ::close(fd);
  errno = read_errno;
  return result;
}

WholeFileRead read_whole_text(const std::filesystem::path& path, std::string& content) {
  const WholeFileRead result = read_whole_file(path, content);
  const std::size_t mark = content.size() - without_byte_order_mark(content).size();
  content.erase(0, mark);
  return result;
}

std::string_view without_byte_order_mark(std::string_view content) {
  constexpr std::string_view BOM = "\xEF\xBB\xBF";
  return content.substr(0, BOM.size()) == BOM ? content.substr(BOM.size()) : content;
}

bool something_is_at(const std::filesystem::path& path) {
  // A status that cannot be told has the type none, not not_found.
  std::error_code ec;
  return std::filesystem::status(path, ec).type() != std::filesystem::file_type::not_found;
}

TokenValue read_token_value(std::string_view token, double& value) {
  // strtod_l needs a terminated string; numbers are short, so a local copy does.
  char small[64];
  std::string large;
  const char* text = small;
  if (token.size() < sizeof small) {
    token.copy(small, token.size());
    small[token.size()] = '\0';
  } else {
    large.assign(token);
    text = large.c_str();
  }
  char* end = nullptr;
  value = strtod_l(text, &end, c_locale());
  if (token.empty() || end != text + token.size()) return TokenValue::not_a_number;
  return std::isfinite(value) ? TokenValue::finite : TokenValue::not_finite;
}

std::string printable_token(std::string_view token) {
  constexpr std::size_t LIMIT = 40;
  std::string shown;
  for (std::size_t i = 0; i < token.size() && i < LIMIT; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c < 0x20 || c == 0x7f) {
      shown += '?';
    } else if (c >= 0x80) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (token.size() > LIMIT) shown += "...";
  return shown;
}

std::string quoted_token(std::string_view token) {
  std::string quoted(1, '"');
  quoted += printable_token(token);
  quoted += '"';
  return quoted;
}

}  // namespace cascade
