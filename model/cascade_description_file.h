// Reading and checking the data folder's cascade.toml: the cascade's period,
// market, scenarios, reservoirs, release solvers and rule-curve genes, in the
// form of data/sample/cascade.toml. Every key must be given and none other;
// a value the model cannot work with is refused with a one-line message that
// names the file and the key, e.g.
// "cascade.toml: reservoir2.may_sep.upper_level 190 lies below lower_level 192".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cascade_description.h"
#include "failure.h"

namespace cascade {

inline constexpr char CASCADE_DESCRIPTION_FILE[] = "cascade.toml";

// The largest description read: the sample holds some 5 KB. A larger file is
// refused before it is parsed (the parsed form of a file takes many times its
// size in memory).
inline constexpr std::size_t MAX_DESCRIPTION_BYTES = std::size_t{1} << 20;  // 1 MiB

// Reads and checks the description at `path`. On success fills `out`, with
// out.source = the path as given and out.checksum = the CRC-32 of the file's
// bytes as 8 lower-case hex digits, and completes it (complete_description).
// A file that cannot be read gives cannot_open, or not_input when it is there
// but is no input (a FIFO, a device, a loop of symbolic links, a file larger
// than MAX_DESCRIPTION_BYTES); a file that does not hold a usable description
// gives malformed. Names and keys from the file are quoted in the messages as
// message_name shows them, numbers as message_number does. Every failure names the file in
// `file`. On failure `out` is left in an unspecified state.
std::optional<Failure> read_cascade_description(const std::filesystem::path& path,
                                                CascadeDescription& out);

// As read_cascade_description, from the file's text; `name` is what the
// messages call the file. Sets out.source = name and out.checksum = the
// CRC-32 of `text`. A UTF-8 byte-order mark first in `text` is skipped; a
// text larger than MAX_DESCRIPTION_BYTES is refused (not_input).
std::optional<Failure> parse_cascade_description(std::string_view text, const std::string& name,
                                                 CascadeDescription& out);

}  // namespace cascade
