/*
 * Runs output files through start() and finish() pairs, where finish() acts on the member added
 * last, and records each failure so that commit() discards the whole set instead of moving it.
 */
#include "replacing_file_set.h"

namespace cascade {

std::FILE* ReplacingFileSet::start(const std::filesystem::path& target, std::string name) {
  Member& member = members_.emplace_back(std::move(name));
  if (auto failure = member.file.create(target)) {
    fail(member, *failure);
    return nullptr;
  }
  return member.file.stream();
}

void ReplacingFileSet::finish(const std::optional<Failure>& write_failure) {
  if (members_.empty()) return;
  Member& member = members_.back();
  if (member.file.stream() == nullptr) return;  // never created: already a failure
  if (write_failure) {
    fail(member, *write_failure);
  } else if (auto failure = member.file.finish()) {
    fail(member, *failure);
  }
}

void ReplacingFileSet::fail(Member& member, const Failure& failure) {
  // This also closes the stream, so stream() is nullptr afterwards and a later finish() on the
  // member returns early instead of recording a second failure.
  member.file.discard();
  failures_.push_back({member.name, failure});
}

const std::vector<FileSetFailure>& ReplacingFileSet::commit() {
  if (!failures_.empty()) {
    for (Member& member : members_) member.file.discard();
    return failures_;
  }
  for (Member& member : members_) {
    if (auto failure = member.file.commit()) failures_.push_back({member.name, *failure});
  }
  return failures_;
}

}  // namespace cascade
