#include "data_fingerprint.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cascade_data.h"
#include "cascade_description_file.h"
#include "data_text.h"

namespace cascade {

std::uint32_t crc_of(const char* bytes, std::size_t size, std::uint32_t crc) {
  uLong value = crc;
  // zlib takes the length as uInt; go in pieces that fit.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    value = crc32(value, reinterpret_cast<const Bytef*>(bytes), piece);
    bytes += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> data_fingerprint(const std::filesystem::path& dir,
                                            std::uint32_t& fingerprint) {
  std::uint32_t crc = 0;
  // The cascade description counts when the folder has one, after the data
  // files: a folder without it keeps the fingerprint it always had.
  std::vector<std::string> names = data_file_names(DataSetKind::search);
  if (something_is_at(dir / CASCADE_DESCRIPTION_FILE)) names.emplace_back(CASCADE_DESCRIPTION_FILE);
  for (const std::string& name : names) {
    std::string bytes;
    const WholeFileRead read = read_whole_file(dir / name, bytes);
    if (!read.read) {
      // A refusal (a folder, a device, a file too large) has its own words;
      // otherwise the system's reason.
      const std::string reason = read.refusal.empty() ? std::strerror(errno) : read.refusal;
      return "The " + name + " can not be read: " + reason;
    }
    crc = crc_of(name.data(), name.size() + 1, crc);  // with the terminating zero
    crc = crc_of(bytes.data(), bytes.size(), crc);
  }
  fingerprint = crc;
  return std::nullopt;
}

std::string fingerprint_text(std::uint32_t fingerprint) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(fingerprint));
  return text;
}

std::optional<std::uint32_t> parse_fingerprint(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace cascade
