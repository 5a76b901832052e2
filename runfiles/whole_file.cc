#include "whole_file.h"

#include "message_text.h"

namespace cascade {

std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view content, Overwrite overwrite) {
  const std::optional<Failure> failure = replace_file(path, content, overwrite);
  if (!failure) return std::nullopt;
  return whole_file_failure(path, *failure);
}

std::string whole_file_failure(const std::filesystem::path& path, const Failure& failure) {
  if (failure.kind == FailureKind::exists) return message_name(path.string()) + " already exists";
  return "cannot write " + message_name(path.string()) + ": " + failure.message;
}

}  // namespace cascade
