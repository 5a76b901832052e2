#include "result_files.h"

#include <fstream>
#include <initializer_list>
#include <locale>
#include <utility>

namespace cascade {

namespace {

// One result file, created anew in text mode. Numbers go out in the stream's
// default form; a record ends with a line feed and a zero byte.
class ResultFile {
 public:
  ResultFile(const std::filesystem::path& dir, std::string name)
      : name_(std::move(name)), out_(dir / name_) {
    out_.imbue(std::locale::classic());
  }

  void record(std::initializer_list<double> values) {
    const char* separator = "";
    for (double v : values) {
      out_ << separator << v;
      separator = " ";
    }
    end_record();
  }
  void end_record() { out_ << '\n' << '\0'; }
  std::ostream& stream() { return out_; }

  // Closes the file; a file that could not be created or fully written is
  // reported by name.
  void finish(std::vector<std::string>& failed) {
    out_.close();
    if (!out_) failed.push_back(name_);
  }

 private:
  std::string name_;
  std::ofstream out_;
};

}  // namespace

std::vector<std::string> result_file_names() {
  std::vector<std::string> names;
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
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
                       RunSummary& summary, std::vector<std::string>& failed) {
  ResultFile file(dir, series_file_name(k, SeriesKind::output));
  auto& revenue = summary.typical_year_revenue[k];
  revenue = {};
  const auto& output = days.cascade.output;
  for_each_record_day([&](int d) {
    const int year = typical_year_of(d);
    if (year != 0) revenue[year] += days.market.revenue[d];
    file.record({(output[1][d] + output[2][d]) + output[3][d]});
  });
  file.finish(failed);
}

// The level or release file: the three reservoirs' values of each day.
template <class PerReservoir>
void write_reservoir_file(const std::filesystem::path& dir, int k, SeriesKind kind,
                          const PerReservoir& series, std::vector<std::string>& failed) {
  ResultFile file(dir, series_file_name(k, kind));
  for_each_record_day([&](int d) { file.record({series[1][d], series[2][d], series[3][d]}); });
  file.finish(failed);
}

void write_price_file(const std::filesystem::path& dir, int k, const DaySeries& days,
                      std::vector<std::string>& failed) {
  ResultFile file(dir, series_file_name(k, SeriesKind::price));
  for_each_record_day([&](int d) { file.record({days.market.price[d]}); });
  file.finish(failed);
}

void write_typical_year_file(const std::filesystem::path& dir, const RunSummary& summary,
                             std::vector<std::string>& failed) {
  ResultFile file(dir, TYPICAL_YEAR_FILE);
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    const auto& revenue = summary.typical_year_revenue[k];
    file.record({revenue[1], revenue[2], revenue[3]});
  }
  file.finish(failed);
}

void write_multi_scenario_file(const std::filesystem::path& dir, const RunSummary& summary,
                               std::vector<std::string>& failed) {
  ResultFile file(dir, MULTI_SCENARIO_FILE);
  std::ostream& out = file.stream();
  out << summary.weighted.weighted_revenue << '\n'
      << summary.weighted.weighted_guarantee << '\n'
      << summary.weighted.weighted_spill << '\n'
      << "\nPOWER_GENERATION(100GWH)=" << summary.weighted_generation
      << "\nPRICE_GAP_WITH_COR(%)=" << summary.weighted_price_gap << '\0';
  file.finish(failed);
}

void write_curve_file(const std::filesystem::path& dir, const char* name,
                      const std::array<DailyCurve, 5>& curve, std::vector<std::string>& failed) {
  ResultFile file(dir, name);
  for (int day = 1; day < CURVE_DAYS; ++day) {
    file.record({curve[1][day], curve[2][day], curve[3][day], curve[4][day]});
  }
  file.finish(failed);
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
  return "sce" + std::to_string(scenario) + suffix;
}

void write_scenario_series(const std::filesystem::path& dir, int scenario, const DaySeries& days,
                           RunSummary& summary, std::vector<std::string>& failed) {
  write_output_file(dir, scenario, days, summary, failed);
  write_reservoir_file(dir, scenario, SeriesKind::level, days.cascade.level, failed);
  write_reservoir_file(dir, scenario, SeriesKind::release, days.cascade.release, failed);
  write_price_file(dir, scenario, days, failed);
}

void write_summary_files(const std::filesystem::path& dir, const RunSummary& summary,
                         std::vector<std::string>& failed) {
  write_typical_year_file(dir, summary, failed);
  write_multi_scenario_file(dir, summary, failed);
}

void write_rule_curve_files(const std::filesystem::path& dir, const RuleCurves& curves,
                            std::vector<std::string>& failed) {
  write_curve_file(dir, RULE_CURVES_1_FILE, curves.res1, failed);
  write_curve_file(dir, RULE_CURVES_2_FILE, curves.res2, failed);
}

}  // namespace cascade
