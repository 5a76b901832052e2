// The cascade description read from its TOML text: every key checked and the
// numbers completed, without the file system and without the checksum of the
// text, so that a model with no files of its own (the one in the report page)
// reads a description exactly as the programs do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cascade_description.h"
#include "failure.h"

namespace cascade {

// As parse_cascade_description (cascade_description_file.h), but leaves
// out.checksum empty: the caller fingerprints the text if it needs to.
std::optional<Failure> read_description_text(std::string_view text, const std::string& name,
                                             CascadeDescription& out);

// The one line that refuses a description of `bytes` bytes, larger than
// MAX_DESCRIPTION_BYTES, before it is parsed.
std::string description_size_refusal(const std::string& name, std::uintmax_t bytes);

}  // namespace cascade
