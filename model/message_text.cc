#include "message_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "shortest_number.h"

namespace cascade {
namespace {

// One piece of the text: a character of valid UTF-8 (its code point and its
// bytes), or a single byte that is not.
struct Piece {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
};

// The UTF-8 character at the start of `text`: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
Piece piece_at(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return {};
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length, true};
}

// Characters beyond ASCII that show nothing or turn the text around: the C1
// controls, the zero-width characters and marks, the bidirectional
// embeddings, overrides and isolates, the line and paragraph separators and
// the zero-width no-break space.
bool invisible_control(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

std::string hex_byte(unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string code_point(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u{%04X}", static_cast<unsigned>(code));
  return text;
}

// The escape of one piece, or nothing when it stands as it is.
std::string escape_of(std::string_view text, const Piece& piece) {
  if (!piece.valid) return hex_byte(static_cast<unsigned char>(text[0]));
  switch (piece.code) {
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (piece.code < 0x20 || piece.code == 0x7F)
    return hex_byte(static_cast<unsigned char>(piece.code));
  if (invisible_control(piece.code)) return code_point(piece.code);
  return "";
}

// `text` with every piece that must not reach the terminal escaped; with
// `quoting`, quotes and backslashes too.
std::string escaped(std::string_view text, bool quoting) {
  std::string shown;
  while (!text.empty()) {
    const Piece piece = piece_at(text);
    const std::string escape = escape_of(text, piece);
    if (!escape.empty()) {
      shown += escape;
    } else if (quoting && (piece.code == '"' || piece.code == '\\')) {
      shown += '\\';
      shown += static_cast<char>(piece.code);
    } else {
      shown.append(text.substr(0, piece.length));
    }
    text.remove_prefix(piece.length);
  }
  return shown;
}

bool plain(std::string_view name) {
  if (name.empty()) return false;
  while (!name.empty()) {
    const Piece piece = piece_at(name);
    if (!escape_of(name, piece).empty()) return false;
    if (piece.code == ' ' || piece.code == '"' || piece.code == '\\') return false;
    name.remove_prefix(piece.length);
  }
  return true;
}

}  // namespace

std::string quoted_name(std::string_view name) {
  std::string quoted = "\"";
  quoted += escaped(name, true);
  quoted += '"';
  return quoted;
}

std::string message_name(std::string_view name) {
  if (plain(name)) return std::string(name);
  return quoted_name(name);
}

std::string printable_text(std::string_view text) {
  return escaped(text, false);
}

// Between these magnitudes a number reads best in plain decimals ("2000000",
// "0.0001"); beyond them its decimals would run long, and it is written with
// an exponent ("1e+308", "-1e-300").
constexpr double SMALLEST_PLAIN = 1e-4;
constexpr double LARGEST_PLAIN = 1e15;

std::string message_number(double value) {
  const double size = std::fabs(value);
  const bool plain_decimals = size == 0.0 || (size >= SMALLEST_PLAIN && size < LARGEST_PLAIN);
  // Both forms are the shortest that read back as the same double.
  return plain_decimals ? shortest_fixed_text(value) : shortest_text(value);
}

}  // namespace cascade
