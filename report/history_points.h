// The rows of history.csv that the page carries: all of a history of up to
// HISTORY_ROWS_SHOWN rows; of a longer one every n-th row from the first, and
// the last, so that any history makes a page of bounded size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cascade {

inline constexpr std::size_t HISTORY_ROWS_SHOWN = 2000;

struct HistoryThinning {
  std::size_t rows = 0;   // rows (generations) of the file
  std::size_t every = 1;  // every n-th row is shown, from the first
  bool thinned() const { return every > 1; }
  // Rows shown, the last included: at most HISTORY_ROWS_SHOWN + 1.
  std::size_t shown() const;
};

HistoryThinning history_thinning(std::size_t rows);

// The values of one column at the rows shown, in the file's order.
std::vector<double> shown_rows(const std::vector<double>& column, const HistoryThinning& thinning);

// What the charts show of a thinned history, in words: "every 1,000th of the
// 2,000,000 generations of history.csv, from the first, and the last (2,001
// points)".
std::string thinning_text(const HistoryThinning& thinning);

// "2,000,000".
std::string grouped_number(std::size_t n);

}  // namespace cascade
