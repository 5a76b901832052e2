/*
 * Drops the old look-ups, stamps the files, reads them, and rebuilds the look-ups only on success.
 */
#include "loaded_data_set.h"

namespace cascade {

std::optional<Failure> LoadedDataSet::load(const std::filesystem::path& dir) {
  prepared.reset();
  stamps = stamp_data_set(dir, DataSetKind::search);
  if (auto failure = load_data_set(dir, DataSetKind::search, *data)) return failure;
  prepared.emplace(*data);
  return std::nullopt;
}

}  // namespace cascade
