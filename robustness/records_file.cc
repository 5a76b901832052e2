#include "records_file.h"

#include <algorithm>

#include "comment_text.h"
#include "data_fingerprint.h"
#include "data_text.h"
#include "message_text.h"
#include "population_file.h"
#include "rulerobust_lines.h"
#include "text_number.h"

namespace cascade {

namespace {

constexpr const char* FIRST_LINE = "# rulerobust records ";
constexpr std::size_t FIXED_COLUMNS = 1 + FACTOR_COUNT + FEATURE_COUNT;

std::vector<std::pair<std::string, std::string>> run_lines(const RecordsRun& run) {
  return {{"front", run.front},
          {"records", std::to_string(run.records)},
          {"method", run.method},
          {"seed", std::to_string(run.seed)},
          {"inflow scale", exact_text(run.inflow_scale)},
          {"spread", exact_text(run.spread)},
          {"vary", run.vary.empty() ? "none" : run.vary},
          {"require", run.require.empty() ? "none" : run.require},
          {"data set fingerprint", fingerprint_text(run.fingerprint)}};
}

std::optional<std::string> take_run_line(const std::string& key, const std::string& value,
                                         RecordsRun& run) {
  std::optional<std::string> refusal;
  if (take_records_key(key, value, run, refusal)) return refusal;
  if (key == "method") {
    run.method = value;
  } else if (key == "vary") {
    run.vary = value == "none" ? "" : value;
  }
  return std::nullopt;  // a key of a later version: skipped
}

// The positions of the met_<position> columns after the fixed ones; nothing
// when the header is not that of a records file.
std::optional<std::vector<int>> header_positions(const std::vector<std::string>& cells) {
  if (cells.size() < FIXED_COLUMNS) return std::nullopt;
  const std::vector<std::string> fixed = records_columns({});
  if (!std::equal(fixed.begin(), fixed.end(), cells.begin())) return std::nullopt;
  std::vector<int> positions;
  for (std::size_t c = FIXED_COLUMNS; c < cells.size(); ++c) {
    if (cells[c].rfind("met_", 0) != 0) return std::nullopt;
    const auto position = parse_count(cells[c].substr(4));
    if (!position || *position > 1000000000) return std::nullopt;
    positions.push_back(static_cast<int>(*position));
  }
  return positions;
}

std::optional<std::string> parse_row(const std::vector<std::string>& cells, std::size_t columns,
                                     RecordTable& table) {
  if (cells.size() != columns)
    return std::to_string(cells.size()) + " values where the header has " + std::to_string(columns);
  const auto number = parse_count(cells[0]);
  if (!number || *number != static_cast<long long>(table.records()) + 1)
    return "\"" + cells[0] + "\" is not record " + std::to_string(table.records() + 1);
  std::array<double, FACTOR_COUNT> factors{};
  RecordFeatures features{};
  for (std::size_t c = 1; c < FIXED_COLUMNS; ++c) {
    const auto x = parse_finite_number(cells[c]);
    if (!x) return "\"" + cells[c] + "\" is not a number";
    (c <= FACTOR_COUNT ? factors[c - 1] : features[c - 1 - FACTOR_COUNT]) = *x;
  }
  for (std::size_t c = FIXED_COLUMNS; c < columns; ++c) {
    if (cells[c] != "0" && cells[c] != "1") return "\"" + cells[c] + "\" is neither 1 nor 0";
    table.met[c - FIXED_COLUMNS].push_back(cells[c] == "1" ? 1 : 0);
  }
  table.factors.push_back(factors);
  table.features.push_back(features);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> records_columns(const std::vector<int>& met_positions) {
  std::vector<std::string> columns{"record"};
  for (int k = 0; k < FACTOR_COUNT; ++k) columns.push_back(factor_column(static_cast<Factor>(k)));
  for (const char* feature : FEATURE_COLUMNS) columns.push_back(feature);
  for (int position : met_positions) columns.push_back("met_" + std::to_string(position));
  return columns;
}

std::string records_text(const RecordsRun& run, const RecordTable& table) {
  std::string text = FIRST_LINE + comment_escaped(run.version) + "\n";
  for (const auto& [key, value] : run_lines(run))
    text += "# " + key + ": " + comment_escaped(value) + "\n";
  const std::vector<std::string> columns = records_columns(table.met_positions);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ',';
    text += columns[i];
  }
  text += '\n';
  for (int r = 0; r < table.records(); ++r) {
    text += std::to_string(r + 1);
    for (double v : table.factors[r]) {
      text += ',';
      text += exact_text(v);
    }
    for (double v : table.features[r]) {
      text += ',';
      text += exact_text(v);
    }
    for (const auto& met : table.met) text += met[r] ? ",1" : ",0";
    text += '\n';
  }
  return text;
}

std::optional<std::string> read_records_file(const std::filesystem::path& path, RecordsRun& run,
                                             RecordTable& table) {
  run = RecordsRun{};
  table = RecordTable{};
  std::string text;
  if (auto error = read_text_file(path, text, "a records file")) return error;
  RulerobustLines lines(text, message_name(path.string()));
  std::size_t columns = 0;
  for (std::string line; lines.next(line);) {
    if (lines.number() == 1) {
      const auto version = version_after(line, FIRST_LINE);
      if (!version) return lines.at("not a records file of rulerobust");
      run.version = *version;
      continue;
    }
    if (columns == 0 && is_note_line(line)) {
      const auto note = note_of(line);
      if (!note) return lines.at("a \"# key: value\" line was expected");
      if (auto error = take_run_line(note->first, note->second, run)) return lines.at(*error);
      continue;
    }
    const std::vector<std::string> cells = split_commas(line);
    if (columns == 0) {
      const std::optional<std::vector<int>> positions = header_positions(cells);
      if (!positions) return lines.at("the header is not that of a records file");
      table.met_positions = *positions;
      table.met.assign(positions->size(), {});
      columns = cells.size();
      continue;
    }
    if (line.empty()) continue;
    if (auto error = parse_row(cells, columns, table)) return lines.at(*error);
  }
  if (lines.number() == 0) return lines.whole("is empty");
  if (columns == 0) return lines.whole("has no header line");
  if (table.records() != run.records)
    return lines.whole("holds " + std::to_string(table.records()) +
                       " records, its \"# records:\" " + std::to_string(run.records));
  return std::nullopt;
}

}  // namespace cascade
