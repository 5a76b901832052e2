/*
 * Writes each file of a run through a small ResultFile wrapper that formats numbers, ends records
 * and remembers the first write failure. write_scenario_series runs once per scenario and, besides
 * its four files, fills that scenario's typical-year revenues in the RunSummary.
 * write_summary_files reads those revenues, so it has to follow the last scenario. The curve files
 * depend only on the RuleCurves.
 */
#include "result_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace cascade {

namespace {

// One result file of the run's set. Numbers go out in the default form of a
// text stream (six significant digits, %g); a record ends with a line feed and
// a zero byte. After the first failed write the rest of the file is skipped:
// the file is lost, and so is the set.
class ResultFile {
 public:
  // The stream belongs to the set and is not closed here. finish names no file, so each file must
  // be finished before the next one is started.
  ResultFile(ReplacingFileSet& files, const std::filesystem::path& dir, const std::string& name)
      : files_(files), out_(files.start(dir / name, name)) {}

  void record(std::initializer_list<double> values) {
    // Empty before the first value and a blank afterwards, so a record has no blank at either end.
    const char* separator = "";
    for (double v : values) {
      text(separator);
      number(v);
      separator = " ";
    }
    end_record();
  }
  // The explicit length 2 is needed: taken as a C string, the literal would end before its zero
  // byte.
  void end_record() { text(std::string_view("\n\0", 2)); }
  void number(double value) {
    char buffer[32];
    // Six significant digits turn 123456.789 into "123457" and 1234567 into "1.23457e+06". Even
    // "-1.23457e-308" is far shorter than the buffer, so the conversion cannot run out of room.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  }
  void text(std::string_view bytes) {
    // Does nothing when the file could not be started or has already failed. Callers can therefore
    // run their loops to the end unchecked, and the loop that also sums revenues depends on that.
    if (out_ == nullptr || write_failure_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
      write_failure_ = Failure{FailureKind::cannot_write, std::strerror(errno)};
    }
  }

  // Ends the file; the set keeps its failure, if any.
  void finish() { files_.finish(write_failure_); }

 private:
  ReplacingFileSet& files_;
  std::FILE* out_;
  std::optional<Failure> write_failure_;
};

}  // namespace

// Span ends are inclusive and the years are searched in order, so a day held by two of them counts
// for the earlier. The index is raised by one to keep 0 free for "no typical year": day 244 of the
// built-in period, 31 December 2008, gives 1.
int typical_year_of(const PeriodDescription& period, int d) {
  for (int t = 0; t < TYPICAL_YEARS; ++t) {
    for (const DaySpan& span : period.typical_years[t]) {
      if (d >= span.first && d <= span.last) return t + 1;
    }
  }
  return 0;
}

// Four names per scenario and four for the run, so 3 scenarios give 16. The order repeats the
// order of the calls in the writers below and must be changed along with them.
std::vector<std::string> result_file_names(int scenario_count) {
  std::vector<std::string> names;
  for (int k = 1; k <= scenario_count; ++k) {
    for (SeriesKind kind :
         {SeriesKind::output, SeriesKind::level, SeriesKind::release, SeriesKind::price}) {
      names.push_back(series_file_name(k, kind));
    }
  }
  for (const char* name :
       {TYPICAL_YEAR_FILE, MULTI_SCENARIO_FILE, RULE_CURVES_1_FILE, RULE_CURVES_2_FILE}) {
    names.emplace_back(name);
  }
  return names;
}

namespace {

void write_output_file(const std::filesystem::path& dir, int k, const DaySeries& days,
                       RunSummary& summary, ReplacingFileSet& files) {
  ResultFile file(files, dir, series_file_name(k, SeriesKind::output));
  auto& revenue = summary.typical_year_revenue[k];
  // Cleared first, so that writing a scenario again does not add to its old sums. The entry for k
  // must already exist in the vector.
  revenue = {};
  const auto& output = days.cascade.output;
  const PeriodDescription& period = days.data.description.period;
  // For 4383 days the visits run over 4263 to 4382 and then 0 to 4262. The revenues are summed in
  // this order too, and floating-point sums can differ in their last digits when the order
  // changes.
  for_each_record_day(days.data.days, [&](int d) {
    const int year = typical_year_of(period, d);
    // Days outside the typical years are left out of the sums but still get their record below.
    if (year != 0) revenue[year] += days.market.revenue[d];
    file.record({(output[1][d] + output[2][d]) + output[3][d]});
  });
  file.finish();
}

// The level or release file: the three reservoirs' values of each day.
template <class PerReservoir>
void write_reservoir_file(const std::filesystem::path& dir, int k, SeriesKind kind,
                          const PerReservoir& series, int days, ReplacingFileSet& files) {
  // The series is indexed by reservoir first, from 1, and then by day.
  ResultFile file(files, dir, series_file_name(k, kind));
  for_each_record_day(days, [&](int d) {
    file.record({series[1][d], series[2][d], series[3][d]});
  });
  file.finish();
}

void write_price_file(const std::filesystem::path& dir, int k, const DaySeries& days,
                      ReplacingFileSet& files) {
  ResultFile file(files, dir, series_file_name(k, SeriesKind::price));
  for_each_record_day(days.data.days, [&](int d) { file.record({days.market.price[d]}); });
  file.finish();
}

void write_typical_year_file(const std::filesystem::path& dir, const RunSummary& summary,
                             ReplacingFileSet& files) {
  ResultFile file(files, dir, TYPICAL_YEAR_FILE);
  // Scenarios count from 1, so entry 0 is skipped and a vector of 7 entries gives six records.
  for (int k = 1; k < static_cast<int>(summary.typical_year_revenue.size()); ++k) {
    const auto& revenue = summary.typical_year_revenue[k];
    file.record({revenue[1], revenue[2], revenue[3]});
  }
  file.finish();
}

void write_multi_scenario_file(const std::filesystem::path& dir, const RunSummary& summary,
                               ReplacingFileSet& files) {
  ResultFile file(files, dir, MULTI_SCENARIO_FILE);
  file.number(summary.weighted.weighted_revenue);
  // Plain line feeds, not end_record: in this file a zero byte appears only once, at the very end.
  file.text("\n");
  file.number(summary.weighted.weighted_guarantee);
  file.text("\n");
  file.number(summary.weighted.weighted_spill);
  file.text("\n\nPOWER_GENERATION(100GWH)=");
  file.number(summary.weighted_generation);
  file.text("\nPRICE_GAP_WITH_COR(%)=");
  file.number(summary.weighted_price_gap);
  // The length must be given, since "\0" taken as a C string is empty and would write nothing.
  file.text(std::string_view("\0", 1));
  file.finish();
}

void write_curve_file(const std::filesystem::path& dir, const char* name,
                      const std::array<DailyCurve, 5>& curve, ReplacingFileSet& files) {
  ResultFile file(files, dir, name);
  // Days and curves both count from 1. CURVE_DAYS is the array bound, one more than the last day
  // written.
  for (int day = 1; day < CURVE_DAYS; ++day) {
    file.record({curve[1][day], curve[2][day], curve[3][day], curve[4][day]});
  }
  file.finish();
}

}  // namespace

std::string series_file_name(int scenario, SeriesKind kind) {
  const char* suffix = "";
  switch (kind) {
    case SeriesKind::output:
      suffix = "PP.txt";
      break;
    case SeriesKind::level:
      suffix = "Zup.txt";
      break;
    case SeriesKind::release:
      suffix = "Qout.txt";
      break;
    case SeriesKind::price:
      suffix = "PRICE.txt";
      break;
  }
  // Scenario 2 with SeriesKind::level gives "sce2Zup.txt".
  return "sce" + std::to_string(scenario) + suffix;
}

void write_scenario_series(const std::filesystem::path& dir, int scenario, const DaySeries& days,
                           RunSummary& summary, ReplacingFileSet& files) {
  // This call also fills the scenario's revenues in `summary`, so it cannot be dropped even where
  // the output file itself is not wanted.
  write_output_file(dir, scenario, days, summary, files);
  write_reservoir_file(dir, scenario, SeriesKind::level, days.cascade.level, days.data.days, files);
  write_reservoir_file(dir, scenario, SeriesKind::release, days.cascade.release, days.data.days,
                       files);
  write_price_file(dir, scenario, days, files);
}

void write_summary_files(const std::filesystem::path& dir, const RunSummary& summary,
                         ReplacingFileSet& files) {
  write_typical_year_file(dir, summary, files);
  write_multi_scenario_file(dir, summary, files);
}

void write_rule_curve_files(const std::filesystem::path& dir, const RuleCurves& curves,
                            ReplacingFileSet& files) {
  write_curve_file(dir, RULE_CURVES_1_FILE, curves.res1, files);
  write_curve_file(dir, RULE_CURVES_2_FILE, curves.res2, files);
}

}  // namespace cascade
