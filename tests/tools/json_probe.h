// A small JSON reader for checking the data that a report embeds.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools_test {

struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool flag = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;                            // array
  std::vector<std::pair<std::string, Json>> members;  // object, in order

  bool is_null() const { return kind == Kind::null; }
  const Json& operator[](std::string_view key) const;  // throws when absent
  const Json& operator[](std::size_t index) const;     // throws when out of range
  std::vector<double> numbers() const;                 // an array of numbers
};

// Parses a whole JSON text; throws std::runtime_error with the offset on error.
Json parse_json(std::string_view text);

}  // namespace tools_test
