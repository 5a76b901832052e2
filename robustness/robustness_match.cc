#include "robustness_match.h"

#include <cmath>
#include <filesystem>
#include <map>

#include "comment_text.h"
#include "data_fingerprint.h"
#include "robust_objectives.h"
#include "text_number.h"

namespace cascade {

namespace {

// The three values as the messages name them.
constexpr const char* VALUE_WORDS[ROBUST_VALUES] = {"weighted revenue", "weighted guarantee rate",
                                                    "weighted spill rate"};

std::string candidates_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " candidate" : " candidates");
}

// A file name as a message shows it: on one line, however it is spelt.
std::string shown_name(const std::filesystem::path& name) {
  return comment_escaped(name.string());
}

// The front named on the file's "# front:" line, by its file name: the
// folder may have moved since.
std::optional<std::string> front_name_mismatch(const RobustnessRun& run,
                                               const std::string& robust_name,
                                               const RecordedFront& front) {
  const std::filesystem::path made_for = std::filesystem::path(run.front).filename();
  const std::filesystem::path result = std::filesystem::path(front.name).filename();
  if (made_for.empty() || made_for == result) return std::nullopt;
  return robust_name + " was made for " + shown_name(made_for) + ", not " + shown_name(result) +
         " (its \"# front:\" line)";
}

std::optional<std::string> position_mismatch(const std::vector<RobustnessRow>& rows,
                                             const std::string& robust_name,
                                             const RecordedFront& front,
                                             std::vector<std::size_t>& row_of) {
  const std::vector<Candidate>& candidates = front.candidates;
  if (rows.size() != candidates.size()) {
    return robust_name + " holds " + candidates_text(rows.size()) + ", " + front.name + " " +
           candidates_text(candidates.size());
  }
  std::map<int, std::size_t> row_at;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!row_at.emplace(rows[r].position, r).second) {
      return robust_name + " lists position " + std::to_string(rows[r].position) + " twice";
    }
  }
  row_of.clear();
  for (const Candidate& c : candidates) {
    const auto found = row_at.find(c.position);
    if (found == row_at.end()) {
      return robust_name + " has no row for candidate " + std::to_string(c.position) + " of " +
             front.name;
    }
    row_of.push_back(found->second);
  }
  return std::nullopt;
}

// Made on the search's own data set, the historical values are the
// candidates' values; another front's file gives other values.
std::optional<std::string> historical_mismatch(const RobustnessRun& run,
                                               const std::vector<RobustnessRow>& rows,
                                               const std::string& robust_name,
                                               const RecordedFront& front,
                                               const std::vector<std::size_t>& row_of) {
  if (!front.fingerprint || *front.fingerprint != run.fingerprint) return std::nullopt;
  for (std::size_t i = 0; i < front.candidates.size(); ++i) {
    const Candidate& candidate = front.candidates[i];
    for (int v = 0; v < ROBUST_VALUES; ++v) {
      const double historical = rows[row_of[i]].value[v].historical;
      const double listed = candidate.values[v];
      if (std::fabs(historical - listed) <= HISTORICAL_TOLERANCE) continue;
      return robust_name + " gives candidate " + std::to_string(candidate.position) + " a " +
             VALUE_WORDS[v] + " of " + six_decimal_text(historical) +
             " on the historical record, " + front.name + " " + six_decimal_text(listed) +
             ", on the same data set (fingerprint " + fingerprint_text(run.fingerprint) + ")";
    }
  }
  return std::nullopt;
}

// A robust search's front shows its measures, not its values on the
// historical record. On the very records it was searched on those measures
// are the file's columns; on other records there is nothing to compare.
std::optional<std::string> measure_mismatch(const RobustnessRun& run,
                                            const std::vector<RobustnessRow>& rows,
                                            const std::string& robust_name,
                                            const RecordedFront& front,
                                            const std::vector<std::size_t>& row_of) {
  RobustMeasures measures{};
  if (parse_robust_measures(run.front_values, !run.require.empty(), measures)) {
    return robust_name + " names front values \"" + comment_escaped(run.front_values) +
           "\" that are no measures of its columns";
  }
  if (run.front_genes && *run.front_genes != front_genes_checksum(front.candidates)) {
    return robust_name + " was made for other candidates than those of " + front.name +
           " (its \"# front genes:\" line)";
  }
  if (run.sample != "in-sample") return std::nullopt;
  for (std::size_t i = 0; i < front.candidates.size(); ++i) {
    const Candidate& candidate = front.candidates[i];
    for (int k = 0; k < ROBUST_OBJECTIVES; ++k) {
      // The file's thresholds may be others than the search's.
      if (measures[k].kind == MeasureKind::share_meeting) continue;
      const double column = measure_value(rows[row_of[i]], measures[k]);
      const double listed = candidate.values[k];
      if (std::fabs(column - listed) <= HISTORICAL_TOLERANCE) continue;
      return robust_name + " gives candidate " + std::to_string(candidate.position) + " a " +
             measure_name(measures[k]) + " of " + six_decimal_text(column) +
             " on the records it was searched on, " + front.name + " " + six_decimal_text(listed);
    }
  }
  return std::nullopt;
}

}  // namespace

RobustnessMatch match_robustness(const RobustnessRun& run, const std::vector<RobustnessRow>& rows,
                                 const std::string& robust_name, const RecordedFront& front) {
  RobustnessMatch match;
  std::vector<std::size_t> row_of;
  match.mismatch = front_name_mismatch(run, robust_name, front);
  if (!match.mismatch) match.mismatch = position_mismatch(rows, robust_name, front, row_of);
  if (!match.mismatch) {
    match.mismatch = run.front_values.empty()
                         ? historical_mismatch(run, rows, robust_name, front, row_of)
                         : measure_mismatch(run, rows, robust_name, front, row_of);
  }
  if (!match.mismatch) match.row_of = std::move(row_of);
  return match;
}

std::uint32_t front_genes_checksum(const std::vector<Candidate>& candidates) {
  std::uint32_t crc = 0;
  for (const Candidate& c : candidates)
    crc = crc_of(reinterpret_cast<const char*>(c.genes.data()), sizeof(c.genes), crc);
  return crc;
}

void mark_search_front(const std::vector<std::pair<std::string, std::string>>& exact_notes,
                       std::uint32_t front_genes, RobustnessRun& run) {
  const auto note = [&](const std::string& key) -> std::string {
    for (const auto& [k, value] : exact_notes)
      if (k == key) return value;
    return "";
  };
  const std::string objectives = note("objectives");
  if (objectives.empty()) return;
  run.front_values = objectives;
  run.front_genes = front_genes;
  // Records with factors drawn per record are not the search's.
  const bool same_records = run.vary.empty() && note("method") == run.method &&
                            note("records seed") == std::to_string(run.seed) &&
                            note("inflow scale") == exact_text(run.inflow_scale) &&
                            note("spread") == exact_text(run.spread);
  if (!same_records) return;
  run.sample = note("records") == std::to_string(run.records) ? "in-sample" : "partly in-sample";
}

}  // namespace cascade
