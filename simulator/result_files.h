// The simulator's result files: four daily series files per scenario, the
// typical-year and multi-scenario summaries, and the two rule-curve files.
//
// Every file is text in which each number has the default stream form of a
// double (six significant digits, general notation), values of a record are
// separated by one blank, and every record ends with a line feed followed by
// one zero byte. The files of a run form one ReplacingFileSet: they replace
// the previous run's files together, only once every one is complete.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "replacing_file_set.h"
#include "rule_curves.h"
#include "sim_run.h"

namespace cascade {

// The two summary file names, held as the GBK bytes that files made on the
// original platform carry (typical-year benefit analysis, multi-scenario result
// analysis). They go to the file system exactly as these bytes.
inline constexpr char TYPICAL_YEAR_FILE[] =
    "\xCB\xAE\xC6\xBD\xC4\xEA\xD0\xA7\xD2\xE6\xB7\xD6\xCE\xF6"
    ".txt";
inline constexpr char MULTI_SCENARIO_FILE[] =
    "\xB6\xE0\xC7\xE9\xBE\xB0\xBD\xE1\xB9\xFB\xB7\xD6\xCE\xF6"
    ".txt";
inline constexpr char RULE_CURVES_1_FILE[] = "rule_curves.txt";
inline constexpr char RULE_CURVES_2_FILE[] = "rule_curves2.txt";

// The four series files of a scenario, in the order they are written.
enum class SeriesKind { output, level, release, price };

// "sce<k>PP.txt", "sce<k>Zup.txt", "sce<k>Qout.txt" or "sce<k>PRICE.txt".
std::string series_file_name(int scenario, SeriesKind kind);

// The result files of a run with `scenario_count` scenarios (28 for six), in
// the order they are written.
std::vector<std::string> result_file_names(int scenario_count);

// The series files hold the last 120 days of the period (2 January to 30
// April of its last year) first, then the period from its first day on.
constexpr int LAST_DAYS_FIRST = 120;

template <class Visit>
void for_each_record_day(int days, Visit&& visit) {
  const int first_record_day = days - LAST_DAYS_FIRST;
  for (int d = first_record_day; d < days; ++d) visit(d);
  for (int d = 0; d < first_record_day; ++d) visit(d);
}

// Typical year (1..3) whose revenue includes day d, or 0: the first whose
// spans in the period's description hold the day (built in: 2 January-30
// April 2020 with May-December 2008, calendar 2009, calendar 2012).
int typical_year_of(const PeriodDescription& period, int d);

// Writes the four series files of scenario k from the days just simulated and
// adds the scenario's typical-year revenues to `summary`. The revenues are
// summed in record order while the output file is written, whether or not the
// file can be written. Each file is started and finished in `files`, which
// keeps the failure of a file that could not be written.
void write_scenario_series(const std::filesystem::path& dir, int scenario, const DaySeries& days,
                           RunSummary& summary, ReplacingFileSet& files);

// The typical-year file (six records of three revenues), then the multi-scenario
// file (weighted revenue, guarantee rate, spill rate, an empty line, the labelled
// weighted generation and price gap, a zero byte and no final line feed).
void write_summary_files(const std::filesystem::path& dir, const RunSummary& summary,
                         ReplacingFileSet& files);

// rule_curves.txt and rule_curves2.txt: for each day of the year 1..366 the
// four curves of reservoir 1 (resp. 2), topmost first.
void write_rule_curve_files(const std::filesystem::path& dir, const RuleCurves& curves,
                            ReplacingFileSet& files);

}  // namespace cascade
