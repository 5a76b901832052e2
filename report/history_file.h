// The search history (history.csv): comment lines starting with '#' that state
// the hypervolume's reference point and normalisation, a header line of column
// names, then one row per generation. The comments are read back unescaped
// (comment_text.h), as the search escapes the folder names in its notes.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "population_file.h"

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

// Whether the history is of the search whose result `candidates` are (read
// from `result_name`): its last row sums up the first front of what the
// search wrote as its result (NSGA-II's final parents, the adaptive search's
// archive), so that front's best revenue, best guarantee rate and least spill
// rate, to the six decimals the row gives, are those of the candidates' first
// front, and with `exact_values` (the candidates carry the values of their
// exact companion) so is its size. A history of another search, left in the
// folder by an earlier run, gives a one-line message naming `history_name`
// and the first difference; one without rows has nothing to tell.
std::optional<std::string> history_mismatch(const SearchHistory& history,
                                            const std::vector<Candidate>& candidates,
                                            bool exact_values, const std::string& history_name,
                                            const std::string& result_name);

}  // namespace cascade
