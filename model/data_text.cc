#include "data_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cascade {

bool read_whole_file(const std::filesystem::path& path, std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  content.clear();
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, got);
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  errno = read_errno;
  return !failed;
}

std::string_view without_byte_order_mark(std::string_view content) {
  constexpr std::string_view BOM = "\xEF\xBB\xBF";
  return content.substr(0, BOM.size()) == BOM ? content.substr(BOM.size()) : content;
}

TokenValue read_token_value(std::string_view token, double& value) {
  // strtod needs a terminated string; numbers are short, so a local copy does.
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
  value = std::strtod(text, &end);
  if (token.empty() || end != text + token.size()) return TokenValue::not_a_number;
  return std::isfinite(value) ? TokenValue::finite : TokenValue::not_finite;
}

std::string printable_token(std::string_view token) {
  constexpr std::size_t LIMIT = 40;
  std::string shown;
  for (std::size_t i = 0; i < token.size() && i < LIMIT; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    shown += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (token.size() > LIMIT) shown += "...";
  return shown;
}

}  // namespace cascade
