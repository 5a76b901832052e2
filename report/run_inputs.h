// Everything the report shows, read from one run folder: the search's final
// population, the picked rule, rulesim's 28 result files, the reference prices
// and the search history. Whatever is missing stays empty and is listed.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "discovery_file.h"
#include "exact_results.h"
#include "history_file.h"
#include "population_file.h"
#include "records_file.h"
#include "robustness_file.h"
#include "rule_curves.h"
#include "sim_output_files.h"

namespace cascade {

// What one scenario's files hold; an empty optional for a file not found.
struct ScenarioDays {
  std::optional<DaySeriesValues> output;     // total output of the three stations, MW
  std::optional<ReservoirSeries> level;      // start-of-day levels, m
  std::optional<ReservoirSeries> release;    // releases, m3/s
  std::optional<DaySeriesValues> price;      // market price
  std::optional<DaySeriesValues> reference;  // reference price (COR_PRICE.txt)
};

// One line of the report's list of inputs.
struct InputStatus {
  std::string file;                  // as shown to the user
  std::string role;                  // what the report makes of it
  std::vector<std::string> missing;  // names not found (for a group of files)
  int expected = 1;                  // files in the group
  // A missing file that is only noted on the page, not on standard error.
  bool quiet = false;
};

// robustness.csv as the folder holds it. A file that cannot be read does not
// stop the report: the page warns and leaves its section out.
struct RobustnessInput {
  RobustnessRun run;
  std::vector<RobustnessRow> rows;  // in the file's order
  std::string unreadable;           // the reader's message; empty when read
};

// discovery.csv and the records file it names, as the folder holds them. A
// pair that cannot be read does not stop the report: the page warns and
// leaves the discovery section out.
struct DiscoveryInput {
  DiscoveryFileContent content;
  RecordsRun records_run;
  RecordTable records;
  std::string records_name;  // the records file's name in the folder
  std::string unreadable;    // the reader's message; empty when both were read
};

struct RunInputs {
  std::filesystem::path folder;
  // The folder's cascade description (or the built-in one): the period and
  // scenarios of rulesim's files.
  CascadeDescription description = built_in_description();
  int days = 0;
  std::optional<std::vector<Candidate>> population;  // My_NSGA2.txt
  // My_NSGA2.exact.csv, when it is there and belongs to My_NSGA2.txt.
  std::optional<ExactResults> exact;
  // Why an exact file that is there was set aside (it is of another run).
  std::string exact_set_aside;
  std::optional<DecisionVector> rule;   // xinput.txt
  std::optional<CurveSet> curves_1;     // rule_curves.txt
  std::optional<CurveSet> curves_2;     // rule_curves2.txt
  std::vector<ScenarioDays> scenarios;  // scenario k at [k - 1]
  std::optional<TypicalYearTable> typical_years;
  std::optional<WeightedSummary> weighted;
  std::optional<SearchHistory> history;  // history.csv, when it is there and of this search
  // Why a history that is there was set aside (it is of another search).
  std::string history_set_aside;
  std::optional<RobustnessInput> robustness;  // robustness.csv, when it is there
  std::optional<DiscoveryInput> discovery;    // discovery.csv, when it is there
  std::deque<InputStatus> inventory;          // deque: entries keep their address while it grows
};

// The names under which the two summary files are shown (their GBK bytes on
// disk read as garbage on most systems).
inline constexpr char TYPICAL_YEAR_SHOWN[] = "水平年效益分析.txt";
inline constexpr char MULTI_SCENARIO_SHOWN[] = "多情景结果分析.txt";
inline constexpr char HISTORY_FILE[] = "history.csv";
inline constexpr char POPULATION_FILE[] = "My_NSGA2.txt";
inline constexpr char EXACT_FILE[] = "My_NSGA2.exact.csv";
inline constexpr char REFERENCE_PRICE_FILE[] = "COR_PRICE.txt";

// Reads what there is of the run in `folder`; the reference prices come from
// `reference_prices` (normally COR_PRICE.txt of the run folder, where rulesim
// found its data set). A file that exists but cannot be read or is malformed
// gives its one-line message.
std::optional<std::string> read_run_inputs(const std::filesystem::path& folder,
                                           const std::filesystem::path& reference_prices,
                                           RunInputs& inputs);

}  // namespace cascade
