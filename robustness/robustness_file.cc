#include "robustness_file.h"

#include <algorithm>
#include <array>

#include "comment_text.h"
#include "data_fingerprint.h"
#include "data_text.h"
#include "message_text.h"
#include "population_file.h"
#include "rulerobust_lines.h"
#include "text_number.h"

namespace cascade {

namespace {

// The order must match spread_fields, since names and numbers are paired by position alone.
constexpr std::array<const char*, 8> SPREAD_NAMES = {"historical", "mean",  "sd",     "p10",
                                                     "p90",        "worst", "regret", "max_regret"};

// Pointers let the same list serve for writing a spread and for filling one, which is why it takes
// a non-const reference.
std::array<double*, 8> spread_fields(ValueSpread& s) {
  return {&s.historical, &s.mean, &s.sd, &s.p10, &s.p90, &s.worst, &s.regret, &s.max_regret};
}

// The "# key: value" lines in the order they are written.
std::vector<std::pair<std::string, std::string>> run_lines(const RobustnessRun& run) {
  std::vector<std::pair<std::string, std::string>> lines{
      {"front", run.front},
      {"records", std::to_string(run.records)},
      {"method", run.method},
      {"seed", std::to_string(run.seed)},
      {"inflow scale", exact_text(run.inflow_scale)},
      {"spread", exact_text(run.spread)}};
  if (!run.vary.empty()) lines.emplace_back("vary", run.vary);
  lines.emplace_back("require", run.require.empty() ? "none" : run.require);
  lines.emplace_back("data set fingerprint", fingerprint_text(run.fingerprint));
  if (!run.front_values.empty()) lines.emplace_back("front values", run.front_values);
  if (run.front_genes) lines.emplace_back("front genes", fingerprint_text(*run.front_genes));
  if (!run.sample.empty()) lines.emplace_back("sample", run.sample);
  return lines;
}

std::optional<std::string> take_run_line(const std::string& key, const std::string& value,
                                         RobustnessRun& run) {
  std::optional<std::string> refusal;
  if (take_records_key(key, value, run, refusal)) return refusal;
  const auto bad = [&] { return quoted_token(value) + " is not a valid " + key; };
  if (key == "method") {
    if (value != "bootstrap" && value != "generator") return bad();
    run.method = value;
  } else if (key == "vary") {
    run.vary = value;
  } else if (key == "front values") {
    run.front_values = value;
  } else if (key == "front genes") {
    const auto f = parse_fingerprint(value);
    if (!f) return bad();
    run.front_genes = *f;
  } else if (key == "sample") {
    if (value != "in-sample" && value != "partly in-sample") return bad();
    run.sample = value;
  }
  return std::nullopt;  // a key of a later version: skipped
}

std::optional<std::string> parse_row(const std::string& line, std::size_t columns,
                                     const RobustnessRun& run, RobustnessRow& row) {
  const std::vector<std::string> cells = split_commas(line);
  if (cells.size() != columns)
    return std::to_string(cells.size()) + " values where the header has " + std::to_string(columns);
  const auto position = parse_count(cells[0]);
  if (!position || *position > 1000000000) return "\"" + cells[0] + "\" is not a position";
  row.position = static_cast<int>(*position);
  std::size_t i = 1;
  for (ValueSpread& spread : row.value) {
    for (double* field : spread_fields(spread)) {
      const auto x = parse_finite_number(cells[i]);
      if (!x) return "\"" + cells[i] + "\" is not a number";
      *field = *x;
      ++i;
    }
  }
  if (!cells[i].empty()) {
    const auto share = parse_finite_number(cells[i]);
    if (!share || *share < 0.0 || *share > 1.0) return "\"" + cells[i] + "\" is not a share";
    row.share_meeting = *share;
  }
  // Thresholds give every candidate a share of records meeting them.
  if (row.share_meeting.has_value() != !run.require.empty()) {
    return "candidate " + std::to_string(row.position) +
           (run.require.empty() ? " has a share_meeting, but the file gives no thresholds"
                                : " has no share_meeting, but the file gives thresholds");
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> robustness_columns() {
  std::vector<std::string> columns{"position"};
  // The value is the outer loop and the spread the inner one, so all eight revenue columns come
  // before those of guarantee. Writer and parser nest their loops in the same way.
  for (const char* value : ROBUST_VALUE_NAMES)
    for (const char* spread : SPREAD_NAMES) columns.push_back(std::string(spread) + "_" + value);
  columns.push_back("share_meeting");
  return columns;
}

std::string robustness_text(const RobustnessRun& run, const std::vector<RobustnessRow>& rows) {
  std::string text = "# rulerobust " + comment_escaped(run.version) + "\n";
  for (const auto& [key, value] : run_lines(run))
    text += "# " + key + ": " + comment_escaped(value) + "\n";
  const std::vector<std::string> columns = robustness_columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ',';
    text += columns[i];
  }
  text += '\n';
  for (RobustnessRow row : rows) {
    text += std::to_string(row.position);
    for (ValueSpread& spread : row.value)
      for (double* field : spread_fields(spread)) {
        text += ',';
        text += exact_text(*field);
      }
    text += ',';
    if (row.share_meeting) text += exact_text(*row.share_meeting);
    text += '\n';
  }
  return text;
}

std::optional<std::string> read_robustness_file(const std::filesystem::path& path,
                                                RobustnessRun& run,
                                                std::vector<RobustnessRow>& rows) {
  run = RobustnessRun{};
  rows.clear();
  // Read whole, as every input is: a FIFO or a device is refused at once.
  std::string text;
  if (auto error = read_text_file(path, text, "a robustness file")) return error;
  const std::vector<std::string> columns = robustness_columns();
  RulerobustLines lines(text, message_name(path.string()));
  bool header = false;
  for (std::string line; lines.next(line);) {
    if (lines.number() == 1) {
      const auto version = version_after(line, "# rulerobust ");
      if (!version) return lines.at("not a robustness file of rulerobust");
      run.version = *version;
      continue;
    }
    if (!header && is_note_line(line)) {
      const auto note = note_of(line);
      if (!note) return lines.at("a \"# key: value\" line was expected");
      if (auto error = take_run_line(note->first, note->second, run)) return lines.at(*error);
      continue;
    }
    if (!header) {
      if (split_commas(line) != columns) return lines.at("the header is not that of rulerobust");
      header = true;
      continue;
    }
    if (line.empty()) continue;
    RobustnessRow row;
    if (auto error = parse_row(line, columns.size(), run, row)) return lines.at(*error);
    rows.push_back(row);
  }
  if (lines.number() == 0) return lines.whole("is empty");
  if (!header) return lines.whole("has no header line");
  if (run.records == 0 || run.method.empty()) return lines.whole("says neither records nor method");
  return std::nullopt;
}

}  // namespace cascade
