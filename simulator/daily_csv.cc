#include "daily_csv.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "message_text.h"

namespace cascade {

const char* const DAILY_CSV_HEADER =
    "date,scenario,level_1 (m),level_2 (m),level_3 (m),release_1 (m3/s),release_2 (m3/s),"
    "release_3 (m3/s),output (MW),price (p.u.)\n";

namespace {

// The shortest text that reads back as the same double.
void append_number(std::string& out, double value) {
  // The longest shortest-form double takes 24 characters, such as -2.2250738585072014e-308.
  // to_chars adds no terminating zero, so the end comes from result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void append_iso_date(std::string& out, int first_year, int day_index) {
  using namespace std::chrono;
  // Calendar arithmetic on sys_days takes care of month lengths and leap years: from 2008, day 245
  // is 2009-01-01.
  const year_month_day date{sys_days{year{first_year} / May / 1} + days{day_index}};
  char text[16];
  const int length =
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  out.append(text, static_cast<std::size_t>(length));
}

std::string iso_date(int first_year, int day_index) {
  std::string text;
  append_iso_date(text, first_year, day_index);
  return text;
}

DailyCsv::DailyCsv(std::filesystem::path file) : file_(std::move(file)) {
  text_ = DAILY_CSV_HEADER;
}

std::optional<std::string> DailyCsv::check_writable() const {
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(file_, ec))) {
    return "The " + message_name(file_.string()) + " can not be written: it is a folder";
  }
  ReplacingFile probe;
  if (auto failure = probe.create(file_)) {
    return "The " + message_name(file_.string()) + " can not be written: " + failure->message;
  }
  return std::nullopt;
}

void DailyCsv::add_scenario(int scenario, const DaySeries& days) {
  const auto& level = days.cascade.level;
  const auto& release = days.cascade.release;
  const auto& output = days.cascade.output;
  const std::string scenario_text = std::to_string(scenario);
  const int first_year = days.data.description.period.first_year;
  // Reserves once for all scenarios, to avoid repeated copying as the text grows. 110 bytes a row
  // is an estimate, not a limit: 6 scenarios of 4383 days reserve 2,892,780 bytes, and longer text
  // still fits by growing.
  if (scenario == 1) {
    constexpr std::size_t ROW_BYTES = 110;
    text_.reserve(ROW_BYTES * days.data.description.scenario_count() * days.data.days);
  }
  for (int d = 0; d < days.data.days; ++d) {
    append_iso_date(text_, first_year, d);
    text_ += ',';
    text_ += scenario_text;
    // Reservoirs are numbered from 1, so index 0 is skipped. The outputs are added in the same
    // grouping as in the PP series file; another grouping could change the last digits, which this
    // format shows.
    for (double value :
         {level[1][d], level[2][d], level[3][d], release[1][d], release[2][d], release[3][d],
          (output[1][d] + output[2][d]) + output[3][d], days.market.price[d]}) {
      text_ += ',';
      append_number(text_, value);
    }
    text_ += '\n';
  }
}

void DailyCsv::write(ReplacingFileSet& files) const {
  std::FILE* out = files.start(file_, message_name(file_.string()));
  if (out == nullptr) return;
  std::optional<Failure> write_failure;
  if (std::fwrite(text_.data(), 1, text_.size(), out) != text_.size()) {
    write_failure = Failure{FailureKind::cannot_write, std::strerror(errno)};
  }
  files.finish(write_failure);
}

}  // namespace cascade
