#include "history_file.h"

#include <algorithm>
#include <array>

#include "comment_text.h"
#include "data_text.h"
#include "front_pick.h"
#include "population_file.h"
#include "text_number.h"

namespace cascade {
namespace {

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view BLANKS = " \t\r";
  const std::size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

class HistoryParser {
 public:
  HistoryParser(const std::string& shown_name, SearchHistory& history)
      : name_(shown_name), history_(history) {}

  std::optional<std::string> line(std::string_view raw, int number) {
    const std::string_view text = trimmed(raw);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
      if (!header_seen_) history_.comments.push_back(comment_unescaped(trimmed(text.substr(1))));
      return std::nullopt;
    }
    if (!header_seen_) return header(text, number);
    return row(text, number);
  }

  std::optional<std::string> finish() const {
    if (!header_seen_) return name_ + " has no header line of column names";
    return std::nullopt;
  }

 private:
  std::string at(int number) const { return name_ + ", line " + std::to_string(number); }

  std::optional<std::string> header(std::string_view text, int number) {
    const std::vector<std::string_view> names = fields_of(text);
    field_count_ = names.size();
    for (std::size_t c = 0; c < HISTORY_COLUMNS.size(); ++c) {
      std::size_t found = names.size();
      for (std::size_t f = 0; f < names.size(); ++f) {
        if (names[f] == HISTORY_COLUMNS[c]) found = f;
      }
      if (found == names.size()) {
        return at(number) + ": the header has no column \"" + std::string(HISTORY_COLUMNS[c]) +
               "\"";
      }
      column_field_[c] = found;
    }
    header_seen_ = true;
    return std::nullopt;
  }

  std::optional<std::string> row(std::string_view text, int number) {
    const std::vector<std::string_view> fields = fields_of(text);
    if (fields.size() != field_count_) {
      return at(number) + ": " + std::to_string(fields.size()) + " fields, the header names " +
             std::to_string(field_count_);
    }
    for (std::size_t c = 0; c < HISTORY_COLUMNS.size(); ++c) {
      const std::string_view field = fields[column_field_[c]];
      const auto value = parse_finite_number(field);
      if (!value) {
        return at(number) + ": " + std::string(HISTORY_COLUMNS[c]) + " " + quoted_token(field) +
               " is not a number";
      }
      history_.values[c].push_back(*value);
    }
    return std::nullopt;
  }

  const std::string& name_;
  SearchHistory& history_;
  bool header_seen_ = false;
  std::size_t field_count_ = 0;
  std::array<std::size_t, HISTORY_COLUMNS.size()> column_field_{};
};

}  // namespace

std::optional<std::string> read_history_file(const std::filesystem::path& path,
                                             const std::string& shown_name,
                                             SearchHistory& history) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  history = SearchHistory{};
  HistoryParser parser(shown_name, history);
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto error = parser.line(std::string_view(text).substr(start, end - start), ++number)) {
      return error;
    }
    start = end + 1;
  }
  return parser.finish();
}

namespace {

// Indices into HISTORY_COLUMNS.
constexpr std::size_t FRONT_SIZE = 3;
constexpr std::size_t BEST_VALUE[VALUE_COUNT] = {4, 5, 6};
constexpr const char* VALUE_WORDS[VALUE_COUNT] = {"best revenue", "best guarantee rate",
                                                  "least spill rate"};

// The first front's best value of each kind: the highest revenue and
// guarantee rate, the lowest spill rate.
std::array<double, VALUE_COUNT> front_best(const std::vector<Candidate>& candidates,
                                           const std::vector<bool>& front) {
  std::array<double, VALUE_COUNT> best{};
  bool first = true;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!front[i]) continue;
    const auto& v = candidates[i].values;
    for (int k = 0; k < VALUE_COUNT; ++k) {
      const bool better = k < 2 ? v[k] > best[k] : v[k] < best[k];
      if (first || better) best[k] = v[k];
    }
    first = false;
  }
  return best;
}

}  // namespace

std::optional<std::string> history_mismatch(const SearchHistory& history,
                                            const std::vector<Candidate>& candidates,
                                            bool exact_values, const std::string& history_name,
                                            const std::string& result_name) {
  const std::size_t rows = history.values[0].size();
  if (rows == 0 || candidates.empty()) return std::nullopt;
  const std::vector<bool> front = first_front_mask(candidates);
  const auto size = static_cast<double>(std::count(front.begin(), front.end(), true));
  const std::string ends = history_name + " ends with a first front ";
  const double recorded_size = history.values[FRONT_SIZE][rows - 1];
  if (exact_values && recorded_size != size) {
    return ends + "of " + exact_text(recorded_size) + " candidates, the first front of " +
           result_name + " holds " + exact_text(size);
  }
  const std::array<double, VALUE_COUNT> best = front_best(candidates, front);
  for (int k = 0; k < VALUE_COUNT; ++k) {
    const double recorded = history.values[BEST_VALUE[k]][rows - 1];
    // The row gives six decimals of the very value the result file shows.
    if (parse_finite_number(six_decimal_text(best[k])) == recorded) continue;
    return ends + "whose " + VALUE_WORDS[k] + " is " + six_decimal_text(recorded) + ", that of " +
           result_name + " " + six_decimal_text(best[k]);
  }
  return std::nullopt;
}

}  // namespace cascade
