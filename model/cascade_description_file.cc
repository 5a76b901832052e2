#include "cascade_description_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "data_text.h"
#include "description_reader.h"
#include "message_text.h"

namespace cascade {
namespace {

// Gives the CRC-32 of the bytes as eight lower-case hexadecimal digits. It tells one state of a
// file from another in a result's label and is no protection against deliberate changes.
std::string crc32_hex(std::string_view bytes) {
  const uLong crc =
      crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  char text[9];
  const unsigned value = static_cast<unsigned>(crc);
  static constexpr char DIGITS[] = "0123456789abcdef";
  // Takes four bits at a time from the top: i = 0 shifts by 28 and i = 7 by 0. The fixed count of
  // eight keeps leading zeros, so the text has the same width for each checksum.
  for (int i = 0; i < 8; ++i) text[i] = DIGITS[(value >> (28 - 4 * i)) & 0xFu];
  text[8] = '\0';
  return text;
}

}  // namespace

std::optional<Failure> parse_cascade_description(std::string_view text, const std::string& name,
                                                 CascadeDescription& out) {
  if (auto failure = read_description_text(text, name, out)) return failure;
  out.checksum = crc32_hex(text);
  return std::nullopt;
}

std::optional<Failure> read_cascade_description(const std::filesystem::path& path,
                                                CascadeDescription& out) {
  const std::string name = path.filename().string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > MAX_DESCRIPTION_BYTES) {
      return Failure{FailureKind::not_input, description_size_refusal(name, bytes), path};
    }
  }
  std::string content;
  const WholeFileRead read = read_whole_file(path, content);
  const int reason = errno;
  const std::string shown = message_name(name);
  if (!read.refusal.empty()) {
    return Failure{FailureKind::not_input, shown + ": can not be opened: " + read.refusal, path};
  }
  if (!read.read) {
    return Failure{FailureKind::cannot_open,
                   shown + ": can not be opened: " + std::strerror(reason), path};
  }
  std::optional<Failure> failure = parse_cascade_description(content, name, out);
  if (failure) {
    failure->file = path;
    return failure;
  }
  out.source = path.string();
  return std::nullopt;
}

}  // namespace cascade
