// The exit statuses of every program, by name. Each program keeps the values
// it has always had: batch scripts test them.
#pragma once

namespace cascade {

// Done: every program but rulesearch.
constexpr int EXIT_DONE = 0;

// rulesearch after a complete run. Batch scripts rely on 1 here.
constexpr int EXIT_COMPLETE = 1;
// rulesearch, ruleopt, rulesim, ruleeval, study_front: a bad option, or a
// failure (a data file missing or broken, a file not writable, a checkpoint
// refused).
constexpr int EXIT_FAILED = 2;
// ruleopt stopped by SIGINT or SIGTERM (after writing its checkpoint, if asked).
constexpr int EXIT_STOPPED = 3;

// rulepick and rulereport: bad input (a file unreadable or malformed, an
// output not writable) and bad options, the same status as the other
// programs' failures.
constexpr int EXIT_BAD_INPUT = EXIT_FAILED;
constexpr int EXIT_USAGE = EXIT_FAILED;
// rulereport --strict: the page was written and carries a warning.
constexpr int EXIT_REPORT_WARNINGS = 1;

// rulecheck: the data set has warnings, or errors (or the options are bad).
constexpr int EXIT_CHECK_WARNINGS = 1;
constexpr int EXIT_CHECK_ERRORS = 2;

}  // namespace cascade
