// A small writer of JSON text for the data that the report embeds. Numbers are
// written in the shortest form that reads back as the same double; strings are
// escaped so that the text can sit inside an HTML script element.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cascade {

class JsonText {
 public:
  JsonText& begin_object() { return open('{'); }
  JsonText& end_object() { return close('}'); }
  JsonText& begin_array() { return open('['); }
  JsonText& end_array() { return close(']'); }
  JsonText& key(std::string_view name);
  JsonText& number(double value);
  JsonText& integer(long long value);
  JsonText& boolean(bool value);
  JsonText& null();
  JsonText& string(std::string_view value);
  JsonText& numbers(const std::vector<double>& values);

  const std::string& text() const { return text_; }

 private:
  JsonText& open(char bracket);
  JsonText& close(char bracket);
  void separate();

  std::string text_;
  std::vector<bool> has_items_;  // per open bracket: an item was written
  bool after_key_ = false;
};

// `value` as a JSON string literal, quotes included.
std::string json_string(std::string_view value);

// The shortest decimal form of a finite double that reads back exactly; "null"
// for NaN and infinities, which JSON cannot hold.
std::string json_number(double value);

}  // namespace cascade
