// The discovery file that rulerobust --discover writes (discovery.csv beside
// the robustness file): for each candidate looked at, the peeling trajectory
// of PRIM over the records, the box chosen from it and its limits.
//
//   # rulerobust discovery 1.4.0
//   # front: My_NSGA2.txt
//   # records: 100
//   # records file: records.csv
//   # require: guarantee>=95,spill<=20
//   # peel alpha: 0.05
//   # smallest box: 0.05
//   # pasting: no
//   # box: density 0.8                 ("step 12" when --box chose it)
//   # lifted above quasi-p: 0.05
//   candidate,position,records,misses,choice,chosen_step,box_records,box_misses,coverage,density
//   step,position,step,records,misses,coverage,density,restricted
//   limit,position,dimension,low,high,quasi_p,kept
//   candidate,3,100,39,holding_density,14,25,21,0.53846153846153844,0.83999999999999997
//   step,3,0,100,39,1,0.39000000000000001,0
//   ...
//   limit,3,dry_season_mean_1,,4213.7,1.2e-05,yes
//
// Each row begins with its kind; the first row of each kind, after the "#"
// lines, names its columns. A candidate's rows come together: its candidate
// row (the box as reported, after pasting and lifting), one step row per box
// of the trajectory (step 0 holds every record), and one limit row per
// restricted dimension of its box (kept "yes") and per restriction lifted as
// likely chance (kept "no", with its quasi-p-value when it was lifted); low
// or high is empty where the box leaves that side open. `choice` is
// holding_density, densest, step, last_step, no_miss (no box, chosen_step
// empty) or all_missed. Numbers have 17 significant digits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scenario_discovery.h"

namespace cascade {

// The file's name beside the robustness file.
inline constexpr const char* DISCOVERY_FILE = "discovery.csv";

struct DiscoveryRun {
  std::string version;
  std::string front;  // the result file's name
  int records = 0;
  std::string records_file;  // the records file's name
  std::string require;
};

std::string discovery_text(const DiscoveryRun& run, const DiscoverySettings& settings,
                           const std::vector<Discovery>& discoveries);

// The name of a choice as the file writes it ("holding_density").
const char* box_choice_name(BoxChoice choice);

// A discovery file as read back: its "# key: value" lines and, per candidate,
// its rows.
struct DiscoveryStepRow {
  int records = 0;
  int misses = 0;
  double coverage = 0.0;
  double density = 0.0;
  int restricted = 0;
};

struct DiscoveryLimitRow {
  std::string dimension;  // its column in the records file
  std::optional<double> low;
  std::optional<double> high;
  double quasi_p = 1.0;
  bool kept = true;
};

struct DiscoveredCandidate {
  int position = 0;
  int records = 0;
  int misses = 0;
  std::string choice;
  std::optional<int> chosen_step;
  int box_records = 0;
  int box_misses = 0;
  double coverage = 0.0;
  double density = 0.0;
  std::vector<DiscoveryStepRow> steps;
  std::vector<DiscoveryLimitRow> limits;
};

struct DiscoveryFileContent {
  std::string version;
  std::vector<std::pair<std::string, std::string>> notes;  // the "# key: value" lines
  std::vector<DiscoveredCandidate> candidates;

  // The value of a "# key:" line; "" when there is none.
  std::string note(const std::string& key) const;
};

// Reads a discovery file; a one-line message naming the file (and the line)
// for one that is not of rulerobust or whose rows are not as written.
std::optional<std::string> read_discovery_file(const std::filesystem::path& path,
                                               DiscoveryFileContent& content);

}  // namespace cascade
