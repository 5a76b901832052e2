// Choosing a candidate by how it fares over many inflow records: by one column
// of the robustness file that rulerobust writes beside the result file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "robustness_file.h"

namespace cascade {

// A column of the robustness file to rank the candidates by.
struct RobustColumn {
  std::string name;  // "p10_revenue", "share_meeting", ...
  bool higher_is_better = true;
  int value = -1;  // revenue, guarantee or spill; -1 for share_meeting
  double ValueSpread::*spread = nullptr;
};

// The column called `name`: any column of the file but "position".
std::optional<RobustColumn> robust_column(std::string_view name);

// share_meeting when the records were judged against thresholds, p10_revenue
// otherwise.
RobustColumn default_robust_column(bool thresholds);

// The column's value in a row; nothing for share_meeting without thresholds.
std::optional<double> column_value(const RobustColumn& column, const RobustnessRow& row);

// The row with the best value of `column`; ties go to the highest
// p10_revenue, then to the lowest position. How many rows shared the best
// value, and how many of those the highest p10_revenue, say what decided.
struct RobustChoice {
  std::size_t row = 0;
  int tied = 1;
  int tied_on_p10 = 1;
};
// `rows` is not empty and every row has the column.
RobustChoice best_robust_row(const std::vector<RobustnessRow>& rows, const RobustColumn& column);

}  // namespace cascade
