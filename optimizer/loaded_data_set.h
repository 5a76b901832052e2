// A data set read once from its folder and kept with the look-ups that the
// fast evaluation needs: the search, the detail batch, ruleeval, rulereport and
// the Python module all hold the data set this way.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cascade_data.h"
#include "data_set_watch.h"
#include "failure.h"
#include "fast_evaluation.h"

namespace cascade {

// A data set as read at one moment, with the stamps of its files taken just
// before the read and its look-ups prepared.
struct LoadedDataSet {
  std::unique_ptr<CascadeData> data = std::make_unique<CascadeData>();
  std::optional<PreparedDataSet> prepared;  // set once a load has succeeded
  DataSetStamps stamps;

  // Reads the search's data set from `dir`; the loader's failure,
  // with `prepared` then left empty.
  std::optional<Failure> load(const std::filesystem::path& dir);
};

}  // namespace cascade
