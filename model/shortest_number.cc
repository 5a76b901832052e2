#include "shortest_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data_text.h"

namespace cascade {
namespace {

// The significant digits of a finite, non-zero double and where the decimal
// point stands: |value| = 0.d1 d2 ... dn x 10^point.
struct ShortestDigits {
  std::string digits;
  int point = 0;
};

// %.*e of |value| split into its digits (whatever character the locale puts
// between them) and its exponent.
ShortestDigits split_exponent_form(const char* text) {
  ShortestDigits out;
  const char* c = text;
  for (; *c != '\0' && *c != 'e'; ++c) {
    if (*c >= '0' && *c <= '9') out.digits += *c;
  }
  out.point = (*c == 'e' ? std::atoi(c + 1) : 0) + 1;
  return out;
}

// The same digits in the C form, for reading back.
std::string exponent_form(const ShortestDigits& d) {
  return "0." + d.digits + "e" + std::to_string(d.point);
}

// The fewest significant digits, 1 to 17, whose correctly rounded decimal
// reads back as |value|: the closest decimal of that length, as std::to_chars
// finds it.
ShortestDigits shortest_digits(double value) {
  const double size = std::fabs(value);
  char text[64];
  ShortestDigits found;
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, size);
    found = split_exponent_form(text);
    double back = 0.0;
    if (read_token_value(exponent_form(found), back) == TokenValue::finite && back == size) break;
  }
  while (found.digits.size() > 1 && found.digits.back() == '0') found.digits.pop_back();
  return found;
}

// Plain decimals of |value| with the digits `d`. A whole number is written
// with all its digits exactly, as std::to_chars does (99999999999999984, not
// ...80): no decimal point, so the locale plays no part.
std::string fixed_from(double value, const ShortestDigits& d) {
  const int count = static_cast<int>(d.digits.size());
  if (d.point <= 0) return "0." + std::string(-d.point, '0') + d.digits;
  if (d.point >= count) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::fabs(value));
    return text;
  }
  return d.digits.substr(0, d.point) + "." + d.digits.substr(d.point);
}

std::string scientific_from(const ShortestDigits& d) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  const int size = exponent < 0 ? -exponent : exponent;
  text += exponent < 0 ? "e-" : "e+";
  if (size < 10) text += '0';
  return text + std::to_string(size);
}

std::string sign_of(double value) {
  return std::signbit(value) ? "-" : "";
}

}  // namespace

std::string shortest_fixed_text(double value) {
  if (!std::isfinite(value)) return shortest_text(value);
  if (value == 0.0) return sign_of(value) + "0";
  return sign_of(value) + fixed_from(value, shortest_digits(value));
}

std::string shortest_text(double value) {
  if (std::isnan(value)) return sign_of(value) + "nan";
  if (std::isinf(value)) return sign_of(value) + "inf";
  if (value == 0.0) return sign_of(value) + "0";
  const ShortestDigits d = shortest_digits(value);
  const std::string fixed = fixed_from(value, d);
  const std::string scientific = scientific_from(d);
  return sign_of(value) + (scientific.size() < fixed.size() ? scientific : fixed);
}

}  // namespace cascade
