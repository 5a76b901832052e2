// Reading and checking the data folder's cascade.toml: the cascade's period,
// market, scenarios, reservoirs, release solvers and rule-curve genes, in the
// form of data/sample/cascade.toml. Every key must be given and none other;
// a value the model cannot work with is refused with a one-line message that
// names the file and the key, e.g.
// "cascade.toml: reservoir2.may_sep.upper_level 190 lies below lower_level 192".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cascade_description.h"
#include "failure.h"

namespace cascade {

inline constexpr char CASCADE_DESCRIPTION_FILE[] = "cascade.toml";

// Reads and checks the description at `path`. On success fills `out`, with
// out.source = the path as given and out.checksum = the CRC-32 of the file's
// bytes as 8 lower-case hex digits, and completes it (complete_description).
// A file that cannot be read gives cannot_open, or not_input when it is there
// but is no input (a FIFO, a device, a
// loop of symbolic links, a file too large); a file that does not
// hold a usable description gives malformed. Every failure names the file in
// `file`. On failure `out` is left in an unspecified state.
std::optional<Failure> read_cascade_description(const std::filesystem::path& path,
                                                CascadeDescription& out);

// As read_cascade_description, from the file's text; `name` is what the
// messages call the file. Sets out.source = name and out.checksum = the
// CRC-32 of `text`. A UTF-8 byte-order mark first in `text` is skipped.
std::optional<Failure> parse_cascade_description(std::string_view text, const std::string& name,
                                                 CascadeDescription& out);

// What a description may hold but a planner would want to hear about, one line
// each, naming the key (the caller names the file): scenario weights that do
// not add up to 1 (the weighted sums are not divided by their total), an
// initial level outside the May-September bounds of its reservoir, typical-year
// spans that overlap (a day counts for the first), a scenario of weight 0, and
// demand levels that do not rise with the scenario number.
std::vector<std::string> description_warnings(const CascadeDescription& d);

}  // namespace cascade
