// Outputs that would take the place of an input: every option that names a
// file to write is checked against the data files and the rule being read, and
// against the other outputs, before any work is done. Paths are compared by
// file identity, so that another spelling or a link does not slip through.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// Whether two paths name one file: the same device and inode when both exist,
// otherwise the same absolute path once ".", ".." and the symbolic links of
// the folders that exist are resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The data files of `dir` that any program reads (the search's and the
// simulator's data sets together), each as `dir / name`.
std::vector<std::filesystem::path> data_files_in(const std::filesystem::path& dir);

// "<option> \"<output>\" would replace <input>" for the first of `inputs`
// that `output` names; nothing when it names none. The program puts its name
// before it.
std::optional<std::string> output_clash(std::string_view option,
                                        const std::filesystem::path& output,
                                        std::span<const std::filesystem::path> inputs);

}  // namespace cascade
