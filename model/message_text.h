// How a message for the user shows what came from outside the program: a
// name or key (a file, a folder, a key of cascade.toml) and a number. A
// message is one line of plain text: nothing in it may move the terminal's
// cursor, change its colours, end the line or cut the message short (a NUL
// byte ends a C string), and no number in it runs to hundreds of digits.
#pragma once

#include <string>
#include <string_view>

namespace cascade {

// A name or key as a message shows it. A plain name (printable characters of
// valid UTF-8, no blank, quote or backslash) stands as it is, so that
// "cascade.toml" and "reservoir1.head_loss" read as always. Any other stands
// in double quotes, with `"` and `\` escaped by a backslash, a line feed, tab
// and carriage return as \n, \t and \r, every other control character
// (NUL and DEL included) and every byte that is not valid UTF-8 as \xNN, and
// the invisible controls of Unicode (U+0080..U+009F, the bidirectional
// overrides and isolates) as \u{NNNN}: "my data/cascade.toml", "a\x1B[31m".
std::string message_name(std::string_view name);

// A name in double quotes whatever it holds, with the escapes of
// message_name: for messages that always quote what they name
// (--out "result.txt" would replace ...).
std::string quoted_name(std::string_view name);

// `text` (the words of a library, a system error) with the same escapes as
// message_name but without quotes, and with quotes and backslashes as they
// are: nothing in it reaches the terminal as a control.
std::string printable_text(std::string_view text);

// A number as a message shows it: the shortest text that reads back as the
// same double, so 17 significant digits at most, in plain decimals from 1e-4
// up to 1e15 ("0.1", "2000000") and with an exponent beyond ("1e+308",
// "-1e-300"); "nan", "inf" and "-inf" as they are.
std::string message_number(double value);

}  // namespace cascade
