#include "inflow_record.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "cascade_description_file.h"
#include "message_text.h"
#include "text_number.h"
#include "whole_file.h"

namespace cascade {

InflowRecord historical_record(const CascadeData& data) {
  return {data.inflow_1, data.local_inflow_2, data.local_inflow_3, data.sx, data.gzb};
}

void put_record(const InflowRecord& record, CascadeData& data) {
  data.inflow_1 = record.inflow_1;
  data.local_inflow_2 = record.local_inflow_2;
  data.local_inflow_3 = record.local_inflow_3;
  data.sx = record.sx;
  data.gzb = record.gzb;
}

namespace {

std::optional<std::string> series_problem(const std::vector<double>& series, std::size_t length,
                                          bool flow, const std::string& name) {
  if (series.size() != length)
    return name + " holds " + std::to_string(series.size()) + " values, the period needs " +
           std::to_string(length);
  for (std::size_t d = 0; d < series.size(); ++d) {
    // This test comes before the sign test because a NaN compares false with 0.0 and would pass as
    // a flow that is not negative. Days in messages count from 1, so index 0 is reported as day 1.
    if (!std::isfinite(series[d]))
      return name + " day " + std::to_string(d + 1) + " is not a finite number";
    if (flow && series[d] < 0.0)
      return name + " day " + std::to_string(d + 1) + " is a negative flow (" +
             exact_text(series[d]) + ")";
  }
  return std::nullopt;
}

std::string one_column(const std::vector<double>& series) {
  std::string text;
  for (double v : series) text += exact_text(v) + "\n";
  return text;
}

}  // namespace

std::optional<std::string> record_problem(const CascadeData& data, const InflowRecord& record,
                                          const std::string& source) {
  // For a period of 365 days the three flows need 365 values and the two market series 366. The
  // market series may be negative, so their flow flag is false.
  const std::size_t days = static_cast<std::size_t>(data.days);
  const struct {
    const std::vector<double>& series;
    std::size_t length;
    bool flow;
    const char* name;
  } checks[] = {{record.inflow_1, days, true, "inflow_1"},
                {record.local_inflow_2, days, true, "local_inflow_2"},
                {record.local_inflow_3, days, true, "local_inflow_3"},
                {record.sx, days + 1, false, "sx"},
                {record.gzb, days + 1, false, "gzb"}};
  // Stops at the first problem, so a record with several faults reports one, in the order of the
  // table.
  for (const auto& check : checks)
    if (auto problem = series_problem(check.series, check.length, check.flow, check.name))
      return source + ": " + *problem;
  return std::nullopt;
}

std::optional<std::string> write_record_folder(const std::filesystem::path& data_dir,
                                               const InflowRecord& record,
                                               const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + message_name(folder.string()) + ": " + ec.message();
  const std::string replaced[] = {"qintenday.txt", "intervalflow.txt", "SX.txt", "GZB.txt"};
  std::vector<std::string> copied = data_file_names(DataSetKind::simulator);
  copied.push_back(CASCADE_DESCRIPTION_FILE);
  for (const std::string& name : copied) {
    if (std::find(std::begin(replaced), std::end(replaced), name) != std::end(replaced)) continue;
    const std::filesystem::path from = data_dir / name;
    if (!std::filesystem::exists(from, ec)) continue;  // COR_PRICE.txt, cascade.toml: optional
    std::filesystem::copy_file(from, folder / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      return "cannot copy " + message_name(from.string()) + " to " + message_name(folder.string()) +
             ": " + ec.message();
    }
  }
  std::string interval;
  for (std::size_t d = 0; d < record.local_inflow_2.size(); ++d)
    interval +=
        exact_text(record.local_inflow_2[d]) + " " + exact_text(record.local_inflow_3[d]) + "\n";
  const std::pair<std::string, std::string> files[] = {
      {"qintenday.txt", one_column(record.inflow_1)},
      {"intervalflow.txt", interval},
      {"SX.txt", one_column(record.sx)},
      {"GZB.txt", one_column(record.gzb)}};
  for (const auto& [name, text] : files)
    if (auto error = write_whole_file(folder / name, text, Overwrite::replace)) return error;
  return std::nullopt;
}

}  // namespace cascade
