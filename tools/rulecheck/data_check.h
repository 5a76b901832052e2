// Checks a data set for use: what the programs refuse (errors) and what they
// accept but a user most likely got wrong (warnings), file by file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cascade {

enum class Severity { note, warning, error };

// One line of the report: a file's summary (note), a warning or an error.
struct Finding {
  Severity severity;
  std::string text;
};

// Checks every data file of `dir`, in the order of loading; COR_PRICE.txt is
// checked when it is there (only the simulator reads it).
std::vector<Finding> check_data_set(const std::filesystem::path& dir);

// 0 when there are only notes, 1 with warnings, 2 with errors.
int exit_status(const std::vector<Finding>& findings);

// The report line of a finding: notes as they are, the others after
// "warning: " or "error: ".
std::string report_line(const Finding& finding);

}  // namespace cascade
