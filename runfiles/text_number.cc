#include "text_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cascade {

std::optional<double> parse_finite_number(std::string_view text) {
  // from_chars takes no leading '+', so one is dropped. "+-5" keeps its sign and a lone "+" stays,
  // and both then fail.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which only the isfinite test turns away.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> parse_count(std::string_view text) {
  // Refuses "-0" as well, which from_chars would read as 0.
  if (text.empty() || text.front() == '-') return std::nullopt;
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// to_chars with a precision prints as printf does in the "C" locale, whatever
// locale the process is in: the same text the search has always written.
std::string exact_text(double value) {
  char text[40];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, result.ptr);
}

std::string six_decimal_text(double value) {
  char text[400];  // room for the largest double in full
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

std::vector<std::string> comma_items(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ') compact += c;
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= compact.size()) {
    const std::size_t end = std::min(compact.find(',', start), compact.size());
    items.push_back(compact.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

}  // namespace cascade
