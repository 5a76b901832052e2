// What the report warns about, worded once for the page and for the terminal:
// a data set other than the one the search ran on (told by the fingerprint
// the search recorded), an exact result file or a history of another run,
// rulesim files that belong to another rule, a robustness.csv that cannot be
// read, is of other candidates or of another data set, and files that hold
// another number of market scenarios than the cascade description. And what
// it only notes: how far the candidates evaluated again lie from the values
// the search listed.
#pragma once

#include <string>
#include <vector>

#include "report_data.h"
#include "run_inputs.h"

namespace cascade {

struct ReportWarning {
  std::string id;        // of the page element, "alert-..."
  std::string headline;  // one sentence, shown in bold on the page
  std::string details;   // what differs and what to do
};

std::vector<ReportWarning> report_warnings(const RunInputs& inputs, const ReportFindings& findings);

// The warning as one line of plain text, for standard error.
std::string warning_line(const ReportWarning& warning);

// A plain sentence on how the candidates evaluated again compare with the
// values the search listed: the same to the last bit, or which differ and by
// how much at most, and whether the genes evaluated were rounded. Empty when
// nothing was evaluated.
std::string evaluation_note(const RunInputs& inputs, const ReportFindings& findings);

}  // namespace cascade
