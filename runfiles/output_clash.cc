#include "output_clash.h"

#include <set>

#include "cascade_data.h"
#include "cascade_description_file.h"
#include "exact_results.h"
#include "message_text.h"

namespace cascade {
namespace {

// The rule of a run folder, which rulesim reads and rulepick writes.
constexpr char FOLDER_RULE_FILE[] = "xinput.txt";

std::filesystem::path normalised(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Failures fall back step by step to the less resolved path, so that two paths can still be
  // compared as text.
  if (ec) absolute = path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return (ec ? absolute : resolved).lexically_normal();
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
  std::set<std::string> names;
  for (const DataSetKind kind : {DataSetKind::search, DataSetKind::simulator}) {
    for (const std::string& name : data_file_names(kind)) names.insert(name);
  }
  std::vector<std::filesystem::path> files;
  for (const std::string& name : names) files.push_back(dir / name);
  files.push_back(dir / CASCADE_DESCRIPTION_FILE);
  return files;
}

std::vector<std::filesystem::path> run_folder_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files = data_files_in(dir);
  files.push_back(dir / FOLDER_RULE_FILE);
  return files;
}

void OutputGate::add_input(const std::filesystem::path& input) {
  inputs_.push_back(input);
}

void OutputGate::add_inputs(std::span<const std::filesystem::path> inputs) {
  inputs_.insert(inputs_.end(), inputs.begin(), inputs.end());
}

void OutputGate::add_result_file(const std::filesystem::path& result) {
  add_input(result);
  add_input(exact_results_path(result));
}

std::optional<std::string> OutputGate::take_output(std::string_view option,
                                                   const std::filesystem::path& output) {
  return take(option, output, nullptr);
}

std::optional<std::string> OutputGate::take_output_replacing(
    std::string_view option, const std::filesystem::path& output,
    const std::filesystem::path& replaced) {
  return take(option, output, &replaced);
}

std::optional<std::string> OutputGate::take_result_output(std::string_view option,
                                                          const std::filesystem::path& result) {
  if (auto clash = take_output(option, result)) return clash;
  return take_output("the exact file of " + std::string(option), exact_results_path(result));
}

std::optional<std::string> OutputGate::take(std::string_view option,
                                            const std::filesystem::path& output,
                                            const std::filesystem::path* replaced) {
  for (const std::filesystem::path& input : inputs_) {
    if (replaced != nullptr && same_file(input, *replaced)) continue;
    if (same_file(output, input)) {
      return std::string(option) + " " + quoted_name(output.string()) + " would replace " +
             message_name(input.string());
    }
  }
  for (const Output& taken : outputs_) {
    if (same_file(output, taken.file)) {
      return std::string(option) + " and " + taken.option + " name the same file '" +
             printable_text(output.string()) + "'";
    }
  }
  outputs_.push_back({std::string(option), output});
  return std::nullopt;
}

}  // namespace cascade
