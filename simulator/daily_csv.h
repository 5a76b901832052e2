// The simulator's spreadsheet file: one tidy CSV with a header row that names
// the units and one row per scenario and day, scenario 1 first and the days of
// each scenario in calendar order from 1 May 2008.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "replacing_file_set.h"
#include "sim_run.h"

namespace cascade {

// "date,scenario,level_1 (m),...,price (p.u.)" and its line feed.
extern const char* const DAILY_CSV_HEADER;

// The date of a day of a period that starts on 1 May of `first_year`: for
// 2008, "2008-05-01" for day 0, "2020-04-30" for day 4382.
std::string iso_date(int first_year, int day_index);
void append_iso_date(std::string& out, int first_year, int day_index);

// The file is built in memory and written at the end as a member of the run's
// ReplacingFileSet, so it replaces the previous file together with the result
// files, once all of them are complete, or not at all.
class DailyCsv {
 public:
  explicit DailyCsv(std::filesystem::path file);

  // Checks that the file can be written where it is to go, before the run.
  // Returns the one-line message when it cannot.
  std::optional<std::string> check_writable() const;

  // Appends the rows of scenario k from the days just simulated.
  void add_scenario(int scenario, const DaySeries& days);

  // Writes the file as a member of `files`, named as given.
  void write(ReplacingFileSet& files) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::string text_;
};

}  // namespace cascade
