// Strict reading of one decimal number from a piece of text, and of the
// items of an option's comma-separated list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// The finite double that `text` spells out in full (leading '+' allowed, as the
// formatted reader accepts it), or nothing when any character is left over or
// the value is not finite.
std::optional<double> parse_finite_number(std::string_view text);

// The non-negative decimal integer that `text` spells out in full.
std::optional<long long> parse_count(std::string_view text);

// `value` with 17 significant digits ("%.17g" in the "C" locale, whatever
// locale the process is in): read back, the same double.
std::string exact_text(double value);

// `value` with six decimals ("%.6f" in the "C" locale), as the result file
// prints it.
std::string six_decimal_text(double value);

// The items of a comma-separated option value ("revenue>=48, spill<=23"),
// every blank removed first; an empty item stays, as "", for the caller to
// refuse: "" gives one empty item, "a," gives "a" and "".
std::vector<std::string> comma_items(std::string_view text);

}  // namespace cascade
