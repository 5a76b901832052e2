// The fingerprint of a data set: one CRC-32 over the names and bytes of its
// data files. A search records it beside its results and in its checkpoints,
// so that a later look can tell whether the data files are still those the
// rules were evaluated on without evaluating anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cascade {

// CRC-32 (the zlib polynomial) of `size` bytes, continuing from `crc`.
std::uint32_t crc_of(const char* bytes, std::size_t size, std::uint32_t crc = 0);

// A CRC-32 over the names and bytes of the data files of the search in `dir`,
// in loading order, then of the folder's cascade.toml when it has one: a
// result, checkpoint or worker of another description differs. Returns "The <name> can not be read:
// <reason>" when a file cannot be read.
std::optional<std::string> data_fingerprint(const std::filesystem::path& dir,
                                            std::uint32_t& fingerprint);

// The fingerprint as eight lower-case hexadecimal digits, as files show it.
std::string fingerprint_text(std::uint32_t fingerprint);

// Reads eight hexadecimal digits; nothing for any other text.
std::optional<std::uint32_t> parse_fingerprint(const std::string& text);

}  // namespace cascade
