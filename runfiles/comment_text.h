// Free text on a "# ..." comment line of a run file: the folder and file names
// that history.csv, robustness.csv and the exact file name in their comment
// lines. A name may hold any byte but '/' and NUL, a line feed among them,
// which would end the comment line and leave the rest of the name where the
// reader expects a header or a row. So control characters and the backslash
// are written as C-style escapes:
//
//   \\  a backslash        \n  a line feed        \r  a carriage return
//   \t  a tab              \xHH  any other byte below 0x20, and 0x7F
//
// Reading undoes them. A backslash that begins none of these is read as it
// stands, so that the lines written before names were escaped read as they
// were (but for a name that itself held one of these five sequences).
#pragma once

#include <string>
#include <string_view>

namespace cascade {

// `text` with its control characters and backslashes escaped: one line.
std::string comment_escaped(std::string_view text);

// The text that comment_escaped made `escaped` from.
std::string comment_unescaped(std::string_view escaped);

}  // namespace cascade
