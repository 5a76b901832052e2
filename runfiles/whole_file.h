// Writing an output file so that it appears complete or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cascade {

enum class Overwrite { refuse, replace };

// Writes `content` to a temporary file in the folder of `path`, then moves it to
// `path`. With Overwrite::refuse an existing file at `path` is left untouched
// (checked atomically at the move) and the message says it exists. On any
// failure the temporary file is removed and a one-line message names `path`.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view content, Overwrite overwrite);

}  // namespace cascade
