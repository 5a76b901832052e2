/*
 * Strict readers and fixed-format writers for single numbers. Both readers use std::from_chars and
 * accept its result only when it stopped at the very end of the text, so "12 " and "12x" are
 * refused.
 */
#include "text_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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

std::string exact_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string six_decimal_text(double value) {
  char text[400];  // room for the largest double in full
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

}  // namespace cascade
