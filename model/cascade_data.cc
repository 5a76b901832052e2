#include "cascade_data.h"

#include <algorithm>
#include <cstdio>

#include "cascade_description_file.h"
#include "data_text.h"
#include "message_text.h"

namespace cascade {

std::optional<Failure> load_description(const std::filesystem::path& dir,
                                        CascadeDescription& description) {
  const std::filesystem::path file = dir / CASCADE_DESCRIPTION_FILE;
  std::error_code ec;
  // symlink_status() does not follow links, so a link that points nowhere counts as present and
  // goes to the reader instead of silently giving the built-in numbers. The error_code keeps the
  // lookup from throwing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    description = built_in_description();
    return std::nullopt;
  }
  return read_cascade_description(file, description);
}

int described_scenario_count(const std::filesystem::path& dir) {
  CascadeDescription description;
  // The failure itself is dropped; a caller that must report it has to call load_description().
  if (load_description(dir, description)) return built_in_description().scenario_count();
  return description.scenario_count();
}

std::optional<Failure> load_data_set(const std::filesystem::path& dir, DataSetKind kind,
                                     CascadeData& data) {
  if (auto failure = load_description(dir, data.description)) return failure;
  return load_data_files(dir, kind, data);
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string data_folder_hint(const std::filesystem::path& dir, const Failure& failure,
                             std::string_view remedy) {
  if (failure.kind != FailureKind::cannot_open || failure.file.empty()) return "";
  const std::string name = failure.file.filename().string();
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  if (ec) folder = dir;
  std::string where = folder.lexically_normal().string();
  if (where.size() > 1 && where.back() == '/') where.pop_back();
  where = message_name(where);
  if (something_is_at(failure.file)) {
    return message_name(name) + " in " + where +
           " is there but cannot be read: check that it is a file you may read.";
  }
  // A folder that holds some of the data set's files is the data set's
  // folder, short of some: pointing the user at another folder would mislead.
  std::vector<std::string> files = data_file_names(DataSetKind::search);
  if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  std::vector<std::string> missing;
  for (const std::string& file : files) {
    if (!something_is_at(dir / file)) missing.push_back(message_name(file));
  }
  const std::string start = "No " + message_name(name) + " in " + where;
  if (missing.size() == files.size()) {
    return start + ", nor any other file of a data set: " + std::string(remedy) + ".";
  }
  return start + ": it holds " + std::to_string(files.size() - missing.size()) + " of the " +
         std::to_string(files.size()) + " files of a data set but not " + listed(missing) +
         "; put " + (missing.size() == 1 ? "it" : "them") +
         " there (docs/data.md says what each file holds).";
}

void print_load_failure(const std::filesystem::path& dir, const Failure& failure) {
  std::printf("%s\n", failure.message.c_str());
  // Flushed so that the message comes before the hint when stdout and stderr go to the same place.
  std::fflush(stdout);
  const std::string hint = data_folder_hint(dir, failure);
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
}

}  // namespace cascade
