#include "history_points.h"

namespace cascade {
namespace {

// "1st", "2nd", "3rd", "11th", "1,000th".
std::string ordinal_text(std::size_t n) {
  const std::size_t tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return grouped_number(n) + suffix;
}

}  // namespace

std::size_t HistoryThinning::shown() const {
  if (rows == 0) return 0;
  return (rows - 1) / every + 1 + ((rows - 1) % every != 0 ? 1 : 0);
}

HistoryThinning history_thinning(std::size_t rows) {
  HistoryThinning thinning;
  thinning.rows = rows;
  if (rows > HISTORY_ROWS_SHOWN)
    thinning.every = (rows + HISTORY_ROWS_SHOWN - 1) / HISTORY_ROWS_SHOWN;
  return thinning;
}

std::vector<double> shown_rows(const std::vector<double>& column, const HistoryThinning& thinning) {
  std::vector<double> shown;
  if (column.empty()) return shown;
  shown.reserve(thinning.shown());
  for (std::size_t row = 0; row < column.size(); row += thinning.every)
    shown.push_back(column[row]);
  if ((column.size() - 1) % thinning.every != 0) shown.push_back(column.back());
  return shown;
}

std::string thinning_text(const HistoryThinning& thinning) {
  return "every " + ordinal_text(thinning.every) + " of the " + grouped_number(thinning.rows) +
         " generations of history.csv, from the first, and the last (" +
         grouped_number(thinning.shown()) + " points)";
}

std::string grouped_number(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace cascade
