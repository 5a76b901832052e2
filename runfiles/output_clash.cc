/*
 * Decides whether a file to be written is also one of the inputs. output_clash tests the output
 * against the inputs in turn with same_file and stops at the first match; data_files_in lists data
 * files that a caller can pass as inputs.
 */
#include "output_clash.h"

#include <set>

#include "cascade_data.h"

namespace cascade {
namespace {

std::filesystem::path normalised(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Failures fall back step by step to the less resolved path, so that two paths can still be
  // compared as text.
  if (ec) absolute = path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return (ec ? absolute : resolved).lexically_normal();
}

std::string quoted(const std::filesystem::path& path) {
  std::string text = "\"";
  text += path.string();
  return text + '"';
}

}  // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const bool a_exists = std::filesystem::exists(a, ea);
  const bool b_exists = std::filesystem::exists(b, eb);
  if (a_exists && b_exists) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
  }
  // A path that was found and one that was not do not name the same file. Past this line neither
  // was found, so only the normalised paths are left to compare.
  if (a_exists != b_exists) return false;
  return normalised(a) == normalised(b);
}

std::vector<std::filesystem::path> data_files_in(const std::filesystem::path& dir) {
  // The set drops names that both kinds share and gives the rest in sorted order.
  std::set<std::string> names;
  for (const DataSetKind kind : {DataSetKind::search, DataSetKind::simulator}) {
    for (const std::string& name : data_file_names(kind)) names.insert(name);
  }
  std::vector<std::filesystem::path> files;
  for (const std::string& name : names) files.push_back(dir / name);
  return files;
}

std::optional<std::string> output_clash(std::string_view option,
                                        const std::filesystem::path& output,
                                        std::span<const std::filesystem::path> inputs) {
  for (const std::filesystem::path& input : inputs) {
    if (same_file(output, input)) {
      return std::string(option) + " " + quoted(output) + " would replace " + input.string();
    }
  }
  return std::nullopt;
}

}  // namespace cascade
