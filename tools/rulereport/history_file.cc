/*
 * Parses a comma-separated history into one vector of numbers per wanted column. read_history_file
 * cuts the text into lines and feeds them in order to a HistoryParser, which takes the first line
 * that is neither blank nor a comment as the header and the later ones as rows. The header fixes
 * where each wanted column lies, and the rows rely on that map. The first error stops the reading;
 * finish() catches a text that never had a header.
 */
#include "history_file.h"

#include "data_text.h"
#include "population_file.h"
#include "text_number.h"

namespace cascade {
namespace {

// Counting '\r' as a blank lets files with CRLF line ends read the same. The result is a view into
// `s`, so that text must outlive it.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view BLANKS = " \t\r";
  const std::size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

// Empty fields are kept: "a,,b" gives three fields and "a," gives two, so the count can be held
// against the header's.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // For the last field `comma` is npos; the count is then huge and substr cuts it at the end of
    // the line.
    fields.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Keeps references to the name and the history, so both must outlive the parser.
class HistoryParser {
 public:
  HistoryParser(const std::string& shown_name, SearchHistory& history)
      : name_(shown_name), history_(history) {}

  std::optional<std::string> line(std::string_view raw, int number) {
    const std::string_view text = trimmed(raw);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
      // Comments after the header are skipped, not stored.
      if (!header_seen_) history_.comments.emplace_back(trimmed(text.substr(1)));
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
        // The search does not stop at a match, so of two columns with the same name the later one
        // is used.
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
    // This check is what keeps the indices in column_field_ within `fields`.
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
      // Values go in one column at a time, so a bad field leaves the columns before it one entry
      // longer. After an error the history must not be used as a table.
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
  // The reset comes after the read, so a file that cannot be read leaves the caller's history
  // untouched.
  history = SearchHistory{};
  HistoryParser parser(shown_name, history);
  std::size_t start = 0;
  int number = 0;
  // A newline at the very end starts no further line. Blank and comment lines are still counted,
  // so messages give the line's true place in the file.
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto error = parser.line(std::string_view(text).substr(start, end - start), ++number)) {
      return error;
    }
    start = end + 1;
  }
  return parser.finish();
}

}  // namespace cascade
