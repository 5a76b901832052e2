#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cascade {

std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string json_string(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      // Control characters, and the characters that could end or start markup
      // inside a script element.
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
      out += escaped.data();
    } else {
      out += c;
    }
  }
  return out + '"';
}

void JsonText::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) text_ += ',';
    has_items_.back() = true;
  }
}

JsonText& JsonText::open(char bracket) {
  separate();
  text_ += bracket;
  has_items_.push_back(false);
  return *this;
}

JsonText& JsonText::close(char bracket) {
  text_ += bracket;
  has_items_.pop_back();
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  separate();
  text_ += json_string(name);
  text_ += ':';
  after_key_ = true;
  return *this;
}

JsonText& JsonText::number(double value) {
  separate();
  text_ += json_number(value);
  return *this;
}

JsonText& JsonText::integer(long long value) {
  separate();
  text_ += std::to_string(value);
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  separate();
  text_ += "null";
  return *this;
}

JsonText& JsonText::string(std::string_view value) {
  separate();
  text_ += json_string(value);
  return *this;
}

JsonText& JsonText::numbers(const std::vector<double>& values) {
  begin_array();
  for (const double v : values) {
    text_ += has_items_.back() ? "," : "";
    has_items_.back() = true;
    text_ += json_number(v);
  }
  return end_array();
}

}  // namespace cascade
