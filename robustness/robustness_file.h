// robustness.csv, what rulerobust writes beside the result file: a few lines of
// "# key: value" that say how the records were made, a header line, then one
// row per candidate, every number with 17 significant digits:
//
//   # rulerobust 1.0.0
//   # front: My_NSGA2.txt
//   # records: 100
//   # method: bootstrap
//   # seed: 1
//   # inflow scale: 1
//   # spread: 1
//   # vary: season-shift=-20:20                       (factors drawn per record only)
//   # require: revenue>=95,guarantee>=90,spill<=5     ("none" without thresholds)
//   # data set fingerprint: 1a2b3c4d
//   # front values: p10_revenue,p10_guarantee,p90_spill   (a robust search's front only)
//   # front genes: 5e6f7a8b                               (with front values)
//   # sample: in-sample                                   (records the front was searched on)
//   position,historical_revenue,mean_revenue,sd_revenue,p10_revenue,p90_revenue,
//     worst_revenue,regret_revenue,max_regret_revenue,historical_guarantee,...,
//     max_regret_spill,share_meeting
//   0,50.68...,...
//
// (the header is one line). share_meeting is empty when no thresholds were given.
// The values of the "# key: value" lines are written with comment_escaped
// (comment_text.h), so that a result file's name with a line feed in it stays
// on its line, and read back unescaped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "robustness_measures.h"

namespace cascade {

inline constexpr const char* ROBUSTNESS_FILE = "robustness.csv";

// How the records of a robustness file were made.
struct RobustnessRun {
  std::string version;  // of the program that wrote it
  std::string front;    // the result file's name
  int records = 0;
  std::string method;  // "bootstrap" or "generator"
  std::uint64_t seed = 1;
  double inflow_scale = 1.0;
  double spread = 1.0;
  std::string require;  // as requirements_text writes it; "" for none
  std::uint32_t fingerprint = 0;
  // The measures that the front's values are, as ruleopt --objectives names
  // them, when the front is a robust search's result; "" when its values are
  // those on the data set's own record. "# front values:" (only when set).
  std::string front_values;
  // With front_values: the CRC-32 of the front's genes as its result file
  // shows them (front_genes_checksum), so that the file is never taken for
  // another front's. "# front genes:".
  std::optional<std::uint32_t> front_genes;
  // "in-sample" when the records are exactly those the front was searched on,
  // "partly in-sample" when some of them are; "" when none are (or it is not
  // known). "# sample:" (only when set).
  std::string sample;
  // The factors drawn per record (rulerobust --vary), as factor_ranges_text
  // writes them; "" for none. "# vary:" (only when set).
  std::string vary;
};

// The column names, in order, from "position" to "share_meeting".
std::vector<std::string> robustness_columns();

std::string robustness_text(const RobustnessRun& run, const std::vector<RobustnessRow>& rows);

// Reads a robustness file, whole, through read_text_file: a FIFO or a device
// at its name is refused at once ("cannot open <path>: it is a FIFO, not a
// regular file"). A one-line message naming the file and, where there is one,
// the line for a file that cannot be read or is not one; a row without
// share_meeting in a file that gives thresholds, or with one in a file that
// gives none, is not one.
std::optional<std::string> read_robustness_file(const std::filesystem::path& path,
                                                RobustnessRun& run,
                                                std::vector<RobustnessRow>& rows);

}  // namespace cascade
