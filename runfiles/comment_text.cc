#include "comment_text.h"

#include <cstdio>

namespace cascade {

namespace {

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that the escape at `escaped[i]` (a backslash) stands for, and how
// many characters it takes; nothing taken when it is no escape.
std::size_t take_escape(std::string_view escaped, std::size_t i, char& byte) {
  if (i + 1 >= escaped.size()) return 0;
  switch (escaped[i + 1]) {
    case '\\':
      byte = '\\';
      return 2;
    case 'n':
      byte = '\n';
      return 2;
    case 'r':
      byte = '\r';
      return 2;
    case 't':
      byte = '\t';
      return 2;
    case 'x': {
      if (i + 3 >= escaped.size()) return 0;
      const int high = hex_digit(escaped[i + 2]);
      const int low = hex_digit(escaped[i + 3]);
      if (high < 0 || low < 0) return 0;
      byte = static_cast<char>(high * 16 + low);
      return 4;
    }
    default:
      return 0;
  }
}

}  // namespace

std::string comment_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (is_control(byte)) {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string comment_unescaped(std::string_view escaped) {
  std::string text;
  text.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size();) {
    char byte = 0;
    const std::size_t taken = escaped[i] == '\\' ? take_escape(escaped, i, byte) : 0;
    if (taken == 0) {
      text += escaped[i];
      ++i;
    } else {
      text += byte;
      i += taken;
    }
  }
  return text;
}

}  // namespace cascade
