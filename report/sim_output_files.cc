#include "sim_output_files.h"

#include <string_view>

#include "data_text.h"
#include "population_file.h"
#include "text_number.h"

namespace cascade {
namespace {

// rulesim ends every record with a line feed and a zero byte; both separate
// numbers here, like any white space.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '\v' || c == '\f';
}

struct Token {
  std::string_view text;
  int line = 0;
};

std::vector<Token> tokens_of(std::string_view text) {
  std::vector<Token> tokens;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_separator(text[i])) {
      if (text[i] == '\n') ++line;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    tokens.push_back({text.substr(start, i - start), line});
  }
  return tokens;
}

std::string not_a_number(const std::string& shown_name, const Token& token) {
  return shown_name + ", line " + std::to_string(token.line) + ": " + quoted_token(token.text) +
         " is not a number";
}

enum class Extra { refuse, ignore };

// The numbers of a text that must hold `records` records of `per_record`
// values. With Extra::ignore anything after them is not looked at.
std::optional<std::string> numbers_of(const std::vector<Token>& tokens,
                                      const std::string& shown_name, std::size_t records,
                                      std::size_t per_record, Extra extra,
                                      std::vector<ShownNumber>& numbers) {
  const std::size_t expected = records * per_record;
  const bool count_ok =
      extra == Extra::ignore ? tokens.size() >= expected : tokens.size() == expected;
  if (!count_ok) {
    return shown_name + " holds " + std::to_string(tokens.size()) + " numbers, expected " +
           (extra == Extra::ignore ? "at least " : "") + std::to_string(expected) + " (" +
           std::to_string(records) + " records of " + std::to_string(per_record) + ")";
  }
  numbers.clear();
  numbers.reserve(expected);
  for (std::size_t i = 0; i < expected; ++i) {
    const auto value = parse_finite_number(tokens[i].text);
    if (!value) return not_a_number(shown_name, tokens[i]);
    numbers.push_back({std::string(tokens[i].text), *value});
  }
  return std::nullopt;
}

std::optional<std::string> read_numbers(const std::filesystem::path& path,
                                        const std::string& shown_name, std::size_t records,
                                        std::size_t per_record, Extra extra,
                                        std::vector<ShownNumber>& numbers) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  return numbers_of(tokens_of(text), shown_name, records, per_record, extra, numbers);
}

// How many values each line of the text holds, when every line that holds
// any holds as many; nothing when the lines differ.
std::optional<std::size_t> common_row_width(const std::vector<Token>& tokens) {
  std::optional<std::size_t> width;
  std::size_t on_line = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    ++on_line;
    if (i + 1 < tokens.size() && tokens[i + 1].line == tokens[i].line) continue;
    if (width && *width != on_line) return std::nullopt;
    width = on_line;
    on_line = 0;
  }
  return width;
}

// Record r of a series file belongs to the r-th day of the file's day order.
std::vector<int> record_days(int day_count) {
  std::vector<int> days;
  days.reserve(day_count);
  for_each_record_day(day_count, [&](int d) { days.push_back(d); });
  return days;
}

std::optional<std::string> read_series_columns(int day_count, const std::filesystem::path& path,
                                               const std::string& shown_name, std::size_t columns,
                                               std::vector<DaySeriesValues*> out) {
  std::vector<ShownNumber> numbers;
  if (auto error = read_numbers(path, shown_name, day_count, columns, Extra::refuse, numbers)) {
    return error;
  }
  for (DaySeriesValues* series : out) series->assign(day_count, 0.0);
  const std::vector<int> days = record_days(day_count);
  for (std::size_t r = 0; r < days.size(); ++r) {
    for (std::size_t c = 0; c < columns; ++c) (*out[c])[days[r]] = numbers[r * columns + c].value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_single_series(int days, const std::filesystem::path& path,
                                              const std::string& shown_name,
                                              DaySeriesValues& series) {
  return read_series_columns(days, path, shown_name, 1, {&series});
}

std::optional<std::string> read_reservoir_series(int days, const std::filesystem::path& path,
                                                 const std::string& shown_name,
                                                 ReservoirSeries& series) {
  return read_series_columns(days, path, shown_name, RESERVOIRS,
                             {&series[0], &series[1], &series[2]});
}

std::optional<std::string> read_curve_file(const std::filesystem::path& path,
                                           const std::string& shown_name, CurveSet& curves) {
  std::vector<ShownNumber> numbers;
  if (auto error = read_numbers(path, shown_name, CURVE_FILE_DAYS, CURVES_PER_RESERVOIR,
                                Extra::refuse, numbers)) {
    return error;
  }
  for (auto& curve : curves) curve.assign(CURVE_FILE_DAYS, 0.0);
  for (int day = 0; day < CURVE_FILE_DAYS; ++day) {
    for (int c = 0; c < CURVES_PER_RESERVOIR; ++c) {
      curves[c][day] = numbers[day * CURVES_PER_RESERVOIR + c].value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_typical_year_file(int scenarios, const std::filesystem::path& path,
                                                  const std::string& shown_name,
                                                  TypicalYearTable& table) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  const std::vector<Token> tokens = tokens_of(text);
  // Whole records of another number of scenarios are a file of another
  // description, which the caller tells apart from a damaged one.
  const std::size_t count = tokens.size();
  const std::size_t records =
      count > 0 && count % TYPICAL_YEARS == 0 ? count / TYPICAL_YEARS : scenarios;
  std::vector<ShownNumber> numbers;
  if (auto error = numbers_of(tokens, shown_name, records, TYPICAL_YEARS, Extra::refuse, numbers)) {
    return error;
  }
  table.assign(records, {});
  for (std::size_t k = 0; k < records; ++k) {
    for (int t = 0; t < TYPICAL_YEARS; ++t) table[k][t] = numbers[k * TYPICAL_YEARS + t];
  }
  return std::nullopt;
}

std::optional<std::string> read_multi_scenario_file(const std::filesystem::path& path,
                                                    const std::string& shown_name,
                                                    WeightedSummary& summary) {
  constexpr std::string_view GENERATION_LABEL = "POWER_GENERATION(100GWH)=";
  constexpr std::string_view GAP_LABEL = "PRICE_GAP_WITH_COR(%)=";
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  const std::vector<Token> tokens = tokens_of(text);
  const std::string layout = " (three numbers, then " + std::string(GENERATION_LABEL) +
                             "<number> and " + std::string(GAP_LABEL) + "<number>)";
  if (tokens.size() != 5) {
    return shown_name + " holds " + std::to_string(tokens.size()) + " items, expected 5" + layout;
  }
  ShownNumber* plain[] = {&summary.revenue, &summary.guarantee, &summary.spill};
  for (int i = 0; i < 3; ++i) {
    const auto value = parse_finite_number(tokens[i].text);
    if (!value) return not_a_number(shown_name, tokens[i]);
    *plain[i] = {std::string(tokens[i].text), *value};
  }
  const std::pair<std::string_view, ShownNumber*> labelled[] = {
      {GENERATION_LABEL, &summary.generation}, {GAP_LABEL, &summary.price_gap}};
  for (int i = 0; i < 2; ++i) {
    const Token& token = tokens[3 + i];
    const auto [label, target] = labelled[i];
    const auto value = token.text.starts_with(label)
                           ? parse_finite_number(token.text.substr(label.size()))
                           : std::nullopt;
    if (!value) {
      return shown_name + ", line " + std::to_string(token.line) + ": expected " +
             std::string(label) + "<number>, found " + quoted_token(token.text);
    }
    *target = {std::string(token.text.substr(label.size())), *value};
  }
  return std::nullopt;
}

std::optional<std::string> read_reference_prices(int days, int scenarios,
                                                 const std::filesystem::path& path,
                                                 const std::string& shown_name,
                                                 ReferencePrices& prices) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  const std::vector<Token> tokens = tokens_of(text);
  // Rows of another width are the prices of another description's scenarios.
  const std::size_t columns = common_row_width(tokens).value_or(scenarios);
  std::vector<ShownNumber> numbers;
  if (auto error = numbers_of(tokens, shown_name, days, columns, Extra::ignore, numbers)) {
    return error;
  }
  prices.assign(columns, DaySeriesValues(days, 0.0));
  for (int d = 0; d < days; ++d) {
    for (std::size_t k = 0; k < columns; ++k) prices[k][d] = numbers[d * columns + k].value;
  }
  return std::nullopt;
}

std::optional<std::size_t> values_per_row(const std::filesystem::path& path) {
  std::string text;
  if (read_text_file(path, text)) return std::nullopt;
  return common_row_width(tokens_of(text));
}

}  // namespace cascade
