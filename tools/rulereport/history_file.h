// The search history (history.csv): comment lines starting with '#' that state
// the hypervolume's reference point and normalisation, a header line of column
// names, then one row per generation.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// The columns the report plots or shows; a file may hold more, in any order.
inline constexpr std::array<std::string_view, 8> HISTORY_COLUMNS{
    "generation",   "evaluations",    "seconds",     "front_size",
    "best_revenue", "best_guarantee", "least_spill", "hypervolume"};

struct SearchHistory {
  std::vector<std::string> comments;  // text after '#', trimmed
  // values[c][row] for column HISTORY_COLUMNS[c]
  std::array<std::vector<double>, HISTORY_COLUMNS.size()> values;
};

// Reads history.csv. A file without a header, without one of the columns above,
// or with a row that has the wrong number of fields or a field that is not a
// number gives a one-line message naming the file and line.
std::optional<std::string> read_history_file(const std::filesystem::path& path,
                                             const std::string& shown_name, SearchHistory& history);

}  // namespace cascade
