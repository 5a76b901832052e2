#include "robustness_measures.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "text_number.h"

namespace cascade {

const std::array<const char*, ROBUST_VALUES> ROBUST_VALUE_NAMES = {"revenue", "guarantee", "spill"};

namespace {

std::optional<int> value_index(const std::string& name) {
  for (int v = 0; v < ROBUST_VALUES; ++v)
    if (name == ROBUST_VALUE_NAMES[v]) return v;
  return std::nullopt;
}

// `text` in double quotes, for a message.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

std::optional<std::string> parse_one(const std::string& item, std::vector<Requirement>& out) {
  const std::size_t op = item.find_first_of("<>");
  // For "spill<=5" the sign is at 5, so the name is the first 5 characters and the limit starts at
  // 7.
  if (op == std::string::npos || op + 1 >= item.size() || item[op + 1] != '=')
    return quoted(item) + " is not NAME>=LIMIT or NAME<=LIMIT";
  const std::optional<int> value = value_index(item.substr(0, op));
  if (!value) return quoted(item.substr(0, op)) + " is not revenue, guarantee or spill";
  const bool at_least = item[op] == '>';
  // Only the direction in which the value improves is accepted, so a threshold is always a bound
  // on the bad side.
  if (at_least != higher_is_better(*value))
    return std::string(ROBUST_VALUE_NAMES[*value]) +
           (higher_is_better(*value) ? " takes >=" : " takes <=");
  const std::optional<double> limit = parse_finite_number(item.substr(op + 2));
  if (!limit) return quoted(item.substr(op + 2)) + " is not a number";
  for (const Requirement& r : out)
    if (r.value == *value) return std::string(ROBUST_VALUE_NAMES[*value]) + " is given twice";
  out.push_back({*value, at_least, *limit});
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_requirements(const std::string& text,
                                              std::vector<Requirement>& requirements) {
  requirements.clear();
  for (const std::string& item : comma_items(text)) {
    if (item.empty()) return std::string("a threshold is empty");
    if (auto error = parse_one(item, requirements)) return error;
  }
  return std::nullopt;
}

std::string requirements_text(const std::vector<Requirement>& requirements) {
  std::string text;
  for (const Requirement& r : requirements) {
    if (!text.empty()) text += ',';
    text += ROBUST_VALUE_NAMES[r.value];
    text += r.at_least ? ">=" : "<=";
    text += exact_text(r.limit);
  }
  return text;
}

bool meets(const RecordValues& values, const std::vector<Requirement>& requirements) {
  for (const Requirement& r : requirements) {
    const double v = values[r.value];
    // The comparisons are negated so that a NaN fails the threshold. An empty list is met by any
    // values.
    if (r.at_least ? !(v >= r.limit) : !(v <= r.limit)) return false;
  }
  return true;
}

// Interpolates linearly between neighbours; needs an ascending, non-empty span. For 10, 20, 30,
// 40, 50 and p = 0.1, h is 0.4 and the result 10 + 0.4 * 10 = 14. The min keeps the upper index in
// range at p = 1.
double quantile(std::span<const double> sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const std::size_t low = static_cast<std::size_t>(std::floor(h));
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

namespace {

// The best value of each record over all candidates.
std::vector<RecordValues> best_of_records(std::span<const RecordValues> values, int candidates,
                                          int records) {
  std::vector<RecordValues> best(records);
  for (int r = 0; r < records; ++r) {
    // Candidate 0 lies at the front of the span, so its record r is at r; the others are compared
    // against it.
    best[r] = values[r];
    for (int c = 1; c < candidates; ++c) {
      const RecordValues& v = values[static_cast<std::size_t>(c) * records + r];
      for (int k = 0; k < ROBUST_VALUES; ++k)
        best[r][k] = higher_is_better(k) ? std::max(best[r][k], v[k]) : std::min(best[r][k], v[k]);
    }
  }
  return best;
}

ValueSpread value_spread(std::span<const RecordValues> own, std::span<const RecordValues> best,
                         int k, double historical, std::vector<double>& scratch) {
  const int n = static_cast<int>(own.size());
  ValueSpread s;
  s.historical = historical;
  scratch.clear();
  double sum = 0.0;
  double regret_sum = 0.0;
  for (int r = 0; r < n; ++r) {
    const double v = own[r][k];
    scratch.push_back(v);
    sum += v;
    // The sign is turned so that regret counts as a loss: a best revenue of 100 against 95 gives
    // 5, a best spill of 2 against 5 gives 3. The best includes this candidate, so finite values
    // never give a negative regret.
    const double regret = higher_is_better(k) ? best[r][k] - v : v - best[r][k];
    regret_sum += regret;
    s.max_regret = r == 0 ? regret : std::max(s.max_regret, regret);
  }
  s.mean = sum / n;
  double squares = 0.0;
  for (int r = 0; r < n; ++r) squares += (own[r][k] - s.mean) * (own[r][k] - s.mean);
  // Divides by n - 1, the sample form; a single record gives 0 instead of a division by zero.
  s.sd = n > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
  s.regret = regret_sum / n;
  // Both quantiles and the worst value below depend on this sort.
  std::sort(scratch.begin(), scratch.end());
  s.p10 = quantile(scratch, 0.1);
  s.p90 = quantile(scratch, 0.9);
  s.worst = higher_is_better(k) ? scratch.front() : scratch.back();
  return s;
}

}  // namespace

std::vector<RobustnessRow> robustness_rows(std::span<const int> positions,
                                           std::span<const RecordValues> historical,
                                           std::span<const RecordValues> values, int record_count,
                                           const std::vector<Requirement>& requirements) {
  const int candidates = static_cast<int>(positions.size());
  std::vector<RobustnessRow> rows(candidates);
  // Without records there is nothing to average, so the rows return as constructed, their
  // positions not filled in.
  if (record_count < 1) return rows;
  const std::vector<RecordValues> best = best_of_records(values, candidates, record_count);
  std::vector<double> scratch;
  for (int c = 0; c < candidates; ++c) {
    const auto own = values.subspan(static_cast<std::size_t>(c) * record_count, record_count);
    RobustnessRow& row = rows[c];
    row.position = positions[c];
    for (int k = 0; k < ROBUST_VALUES; ++k)
      row.value[k] = value_spread(own, best, k, historical[c][k], scratch);
    if (!requirements.empty()) {
      int meeting = 0;
      // A record counts only when it meets all thresholds at once; 3 such records of 4 give 0.75.
      for (const RecordValues& v : own) meeting += meets(v, requirements) ? 1 : 0;
      row.share_meeting = static_cast<double>(meeting) / record_count;
    }
  }
  return rows;
}

}  // namespace cascade
