#include "discovery_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "comment_text.h"
#include "message_text.h"
#include "population_file.h"
#include "rulerobust_lines.h"
#include "text_number.h"

namespace cascade {

namespace {

std::string bound_text(double bound) {
  return std::isfinite(bound) ? exact_text(bound) : "";
}

// The cells joined by commas, as one line.
void add_row(std::initializer_list<std::string> cells, std::string& text) {
  bool first = true;
  for (const std::string& cell : cells) {
    if (!first) text += ',';
    text += cell;
    first = false;
  }
  text += '\n';
}

void add_candidate(const Discovery& d, std::string& text) {
  const std::string position = std::to_string(d.position);
  add_row({"candidate", position, std::to_string(d.records), std::to_string(d.misses),
           box_choice_name(d.choice), d.chosen_step >= 0 ? std::to_string(d.chosen_step) : "",
           std::to_string(d.box.cases), std::to_string(d.box.hits), exact_text(d.box.coverage),
           exact_text(d.box.density)},
          text);
  for (std::size_t k = 0; k < d.trajectory.size(); ++k) {
    const PrimBox& b = d.trajectory[k];
    add_row({"step", position, std::to_string(k), std::to_string(b.cases), std::to_string(b.hits),
             exact_text(b.coverage), exact_text(b.density), std::to_string(b.restricted_count())},
            text);
  }
  if (d.chosen_step < 0) return;
  for (int k = 0; k < DISCOVERY_DIMENSIONS; ++k) {
    if (!d.box.restricted(k)) continue;
    add_row({"limit", position, dimension_column(k), bound_text(d.box.low[k]),
             bound_text(d.box.high[k]), exact_text(d.quasi_p[k]), "yes"},
            text);
  }
  for (const LiftedRestriction& l : d.lifted) {
    add_row({"limit", position, dimension_column(l.dimension), bound_text(l.low),
             bound_text(l.high), exact_text(l.quasi_p), "no"},
            text);
  }
}

constexpr const char* FIRST_LINE = "# rulerobust discovery ";
constexpr std::array<const char*, 3> HEADERS = {
    "candidate,position,records,misses,choice,chosen_step,box_records,box_misses,coverage,density",
    "step,position,step,records,misses,coverage,density,restricted",
    "limit,position,dimension,low,high,quasi_p,kept"};

// The cells of one row, read in order; the first that is not what it should
// be is named.
class Cells {
 public:
  explicit Cells(std::vector<std::string> cells) : cells_(std::move(cells)) {}
  int count() {
    const auto n = next();
    const auto value = parse_count(n);
    if (!value || *value > 1000000000) fail(n, "a count");
    return value ? static_cast<int>(*value) : 0;
  }
  double number() {
    const auto n = next();
    const auto value = parse_finite_number(n);
    if (!value) fail(n, "a number");
    return value.value_or(0.0);
  }
  std::optional<double> bound() {
    if (index_ < cells_.size() && cells_[index_].empty()) {
      ++index_;
      return std::nullopt;
    }
    return number();
  }
  std::optional<int> optional_count() {
    if (index_ < cells_.size() && cells_[index_].empty()) {
      ++index_;
      return std::nullopt;
    }
    return count();
  }
  std::string text() { return next(); }
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  std::string next() { return index_ < cells_.size() ? cells_[index_++] : ""; }
  void fail(const std::string& cell, const char* what) {
    if (!problem_) problem_ = "\"" + cell + "\" is not " + what;
  }
  std::vector<std::string> cells_;
  std::size_t index_ = 1;  // after the kind
  std::optional<std::string> problem_;
};

// One row of the candidates' part of the file.
std::optional<std::string> take_row(const std::string& line, DiscoveryFileContent& content) {
  std::vector<std::string> parts = split_commas(line);
  const std::string kind = parts[0];
  const std::size_t expected = kind == "candidate" ? 10 : kind == "step" ? 8 : 7;
  if (kind != "candidate" && kind != "step" && kind != "limit")
    return "\"" + kind + "\" is no kind of row (candidate, step or limit)";
  if (parts.size() != expected)
    return std::to_string(parts.size()) + " values where a " + kind + " row has " +
           std::to_string(expected);
  Cells cells(std::move(parts));
  const int position = cells.count();
  if (kind == "candidate") {
    DiscoveredCandidate c;
    c.position = position;
    c.records = cells.count();
    c.misses = cells.count();
    c.choice = cells.text();
    c.chosen_step = cells.optional_count();
    c.box_records = cells.count();
    c.box_misses = cells.count();
    c.coverage = cells.number();
    c.density = cells.number();
    if (cells.problem()) return cells.problem();
    content.candidates.push_back(std::move(c));
    return std::nullopt;
  }
  if (content.candidates.empty() || content.candidates.back().position != position)
    return "a " + kind + " row of candidate " + std::to_string(position) +
           " that follows no candidate row of it";
  DiscoveredCandidate& c = content.candidates.back();
  if (kind == "step") {
    const int step = cells.count();
    DiscoveryStepRow row;
    row.records = cells.count();
    row.misses = cells.count();
    row.coverage = cells.number();
    row.density = cells.number();
    row.restricted = cells.count();
    if (cells.problem()) return cells.problem();
    if (step != static_cast<int>(c.steps.size()))
      return "step " + std::to_string(step) + " where step " + std::to_string(c.steps.size()) +
             " was expected";
    c.steps.push_back(row);
    return std::nullopt;
  }
  DiscoveryLimitRow row;
  row.dimension = cells.text();
  row.low = cells.bound();
  row.high = cells.bound();
  row.quasi_p = cells.number();
  const std::string kept = cells.text();
  if (cells.problem()) return cells.problem();
  if (kept != "yes" && kept != "no") return "\"" + kept + "\" is neither yes nor no";
  row.kept = kept == "yes";
  c.limits.push_back(std::move(row));
  return std::nullopt;
}

}  // namespace

std::string DiscoveryFileContent::note(const std::string& key) const {
  for (const auto& [k, value] : notes)
    if (k == key) return value;
  return "";
}

std::optional<std::string> read_discovery_file(const std::filesystem::path& path,
                                               DiscoveryFileContent& content) {
  content = DiscoveryFileContent{};
  std::string text;
  if (auto error = read_text_file(path, text, "a discovery file")) return error;
  RulerobustLines lines(text, message_name(path.string()));
  std::size_t headers = 0;
  for (std::string line; lines.next(line);) {
    if (lines.number() == 1) {
      const auto version = version_after(line, FIRST_LINE);
      if (!version) return lines.at("not a discovery file of rulerobust");
      content.version = *version;
      continue;
    }
    if (headers == 0 && is_note_line(line)) {
      auto note = note_of(line);
      if (!note) return lines.at("a \"# key: value\" line was expected");
      content.notes.push_back(std::move(*note));
      continue;
    }
    if (headers < HEADERS.size()) {
      if (line != HEADERS[headers])
        return lines.at("the header rows are not those of a discovery file");
      ++headers;
      continue;
    }
    if (line.empty()) continue;
    if (auto error = take_row(line, content)) return lines.at(*error);
  }
  if (lines.number() == 0) return lines.whole("is empty");
  if (headers < HEADERS.size()) return lines.whole("has no header rows");
  return std::nullopt;
}

const char* box_choice_name(BoxChoice choice) {
  switch (choice) {
    case BoxChoice::holding_density:
      return "holding_density";
    case BoxChoice::densest:
      return "densest";
    case BoxChoice::step:
      return "step";
    case BoxChoice::last_step:
      return "last_step";
    case BoxChoice::no_miss:
      return "no_miss";
    case BoxChoice::all_missed:
      return "all_missed";
  }
  return "";
}

std::string discovery_text(const DiscoveryRun& run, const DiscoverySettings& settings,
                           const std::vector<Discovery>& discoveries) {
  const std::string box = settings.step ? "step " + std::to_string(*settings.step)
                                        : "density " + exact_text(settings.density);
  const std::pair<const char*, std::string> lines[] = {
      {"front", run.front},
      {"records", std::to_string(run.records)},
      {"records file", run.records_file},
      {"require", run.require},
      {"peel alpha", exact_text(settings.prim.alpha)},
      {"smallest box", exact_text(settings.prim.min_share)},
      {"pasting", settings.paste ? "yes" : "no"},
      {"box", box},
      {"lifted above quasi-p", exact_text(settings.max_p)}};
  std::string text = "# rulerobust discovery " + comment_escaped(run.version) + "\n";
  for (const auto& [key, value] : lines)
    text += std::string("# ") + key + ": " + comment_escaped(value) + "\n";
  for (const char* header : HEADERS) {
    text += header;
    text += '\n';
  }
  for (const Discovery& d : discoveries) add_candidate(d, text);
  return text;
}

}  // namespace cascade
