// Writing an output file whole, so that it appears complete or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "replacing_file.h"

namespace cascade {

// Writes `content` to `path` through a ReplacingFile. With Overwrite::refuse
// an existing file at `path` is left untouched (checked atomically at the
// move) and the message is "<path> already exists"; any other failure is
// "cannot write <path>: <reason>". Nothing is left behind on failure.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view content, Overwrite overwrite);

// A failure of replace_file in write_whole_file's words, for a caller that
// adds its own advice to one kind of failure.
std::string whole_file_failure(const std::filesystem::path& path, const Failure& failure);

}  // namespace cascade
