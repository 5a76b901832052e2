// A double in the fewest decimal digits that read back as the same double,
// written by hand from the C library's correctly rounded %e conversion so that
// every standard library gives the same text (the browser build's library
// has no floating-point std::to_chars). The two forms are those of
// std::to_chars: plain decimals, and the shorter of plain decimals and the
// exponent form.
#pragma once

#include <string>

namespace cascade {

// As std::to_chars(value, std::chars_format::fixed): "0.0001", "2000000", "-0".
std::string shortest_fixed_text(double value);

// As std::to_chars(value): plain decimals or the exponent form ("1e+308",
// "1.5e-300"), whichever is shorter, plain decimals on a tie; "inf", "-inf",
// "nan" and "-nan" for what is not finite.
std::string shortest_text(double value);

}  // namespace cascade
