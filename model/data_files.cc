#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cascade_data.h"
#include "data_text.h"
#include "message_text.h"

namespace cascade {
namespace {

using FileSpec = DataFileSpec;

Failure cannot_open(const std::filesystem::path& dir, const FileSpec& spec) {
  return {FailureKind::cannot_open, std::string("The ") + spec.message_name + " can not be opened!",
          dir / spec.name};
}

Failure not_input(const std::filesystem::path& dir, const FileSpec& spec,
                  const std::string& refusal) {
  return {FailureKind::not_input,
          std::string("The ") + spec.message_name + " can not be opened: " + refusal,
          dir / spec.name};
}

Failure bad_value(const FileSpec& spec, const DataToken& token, TokenValue kind) {
  std::ostringstream msg;
  msg << spec.name << ": row " << token.row << ", column " << token.column << " holds \""
      << printable_token(token.text) << "\", which is "
      << (kind == TokenValue::not_finite ? "not a finite number" : "not a number");
  return {FailureKind::malformed, msg.str()};
}

// `period_note` says where a daily file's length comes from, when a
// description file set the period.
Failure too_few_values(const FileSpec& spec, int found, const std::string& period_note) {
  const int needed = spec.values_needed();
  std::ostringstream msg;
  msg << spec.name << ": needs " << needed << " values (" << needed / spec.columns << " rows of "
      << spec.columns << ")" << period_note << ", found " << found;
  return {FailureKind::malformed, msg.str()};
}

// Reads rows x columns values; value j of row i is passed to store(i, j, v).
// What follows them is not looked at.
template <class Store>
std::optional<Failure> read_file(const std::filesystem::path& dir, const FileSpec& spec,
                                 Store&& store, const std::string& period_note = "") {
  std::string content;
  const WholeFileRead read = read_whole_text(dir / spec.name, content);
  if (!read.refusal.empty()) return not_input(dir, spec, read.refusal);
  if (!read.read) return cannot_open(dir, spec);
  const int wanted = spec.rows * spec.columns;
  int n = 0;
  std::optional<Failure> failure;
  for_each_token(content, [&](const DataToken& token) {
    double v = 0.0;
    const TokenValue kind = read_token_value(token.text, v);
    if (kind != TokenValue::finite) {
      failure = bad_value(spec, token, kind);
      return false;
    }
    store(n / spec.columns, n % spec.columns, v);
    return ++n < wanted;
  });
  if (failure) return failure;
  if (n < spec.values_needed()) return too_few_values(spec, n, period_note);
  return std::nullopt;
}

std::optional<Failure> read_table(const std::filesystem::path& dir, const FileSpec& spec,
                                  CurveTable& table) {
  table.n = spec.rows;
  return read_file(dir, spec, [&](int i, int j, double v) { (j == 0 ? table.x : table.y)[i] = v; });
}

std::optional<Failure> read_series(const std::filesystem::path& dir, const FileSpec& spec,
                                   std::vector<double>& series, const std::string& period_note) {
  return read_file(
      dir, spec, [&](int i, int, double v) { series[i] = v; }, period_note);
}

// The station curves: fixed layouts.
constexpr FileSpec TGRZQ{"TGRZQ.txt", "TGRZQ.txt", 10, 2, false};
constexpr FileSpec TGRZQ_2{"TGRZQ_2.txt", "TGRZQ_2.txt", 16, 2, false};
constexpr FileSpec TGRZQ_3{"TGRZQ_3.txt", "TGRZQ_3.txt", 6, 2, false};
constexpr FileSpec TGRXZ{"TGRXZ.txt", "TGRXZ.txt", 14, 2, false};
constexpr FileSpec TGRZV{"TGRZV.txt", "TGRZV.txt", 17, 2, false};
constexpr FileSpec TGRZQDOWN{"TGRZQDOWN.txt", "TGRZQDOWN.txt", 11, 2, false};
constexpr FileSpec TGRXZ_2{"TGRXZ_2.txt", "TGRXZ_2.txt", 11, 2, false};
constexpr FileSpec TGRZV_2{"TGRZV_2.txt", "TGRZV_2.txt", 46, 2, false};
constexpr FileSpec TGRZQDOWN_2{"TGRZQDOWN_2.txt", "TGRZQDOWN_2.txt", 11, 2, false};
constexpr FileSpec TGRXZ_3{"TGRXZ_3.txt", "TGRXZ_3.txt", 14, 2, false};
constexpr FileSpec TGRZV_3{"TGRZV_3.txt", "TGRZV_3.txt", 33, 2, false};
constexpr FileSpec TGRZQDOWN_3{"TGRZQDOWN_3.txt", "TGRZQDOWN_3.txt", 11, 2, false};

// The daily files: as many rows as the period has days (the market series
// one more, which may be missing), the reference prices one column per scenario.
FileSpec cor_price_spec(int days, int scenarios) {
  return {"COR_PRICE.txt", "COR_PRICE.txt", days, scenarios, false};
}
FileSpec qintenday_spec(int days) {
  return {"qintenday.txt", "qintenday.txt", days, 1, false};
}
// The local-inflow file has always been reported under its old name.
FileSpec intervalflow_spec(int days) {
  return {"intervalflow.txt", "interval.txt", days, 2, false};
}
FileSpec sx_spec(int days) {
  return {"SX.txt", "SX.txt", days + 1, 1, true};
}
FileSpec gzb_spec(int days) {
  return {"GZB.txt", "GZB.txt", days + 1, 1, true};
}

// " for the period of cascade.toml (period.years 13 from period.first_year
// 2008)" when a description file set the period; empty for the built-in one.
std::string period_note(const CascadeDescription& description) {
  if (description.checksum.empty()) return "";
  return " for the period of " + std::filesystem::path(description.source).filename().string() +
         " (period.years " + std::to_string(description.period.years) + " from period.first_year " +
         std::to_string(description.period.first_year) + ")";
}

// Makes every daily series of `data` hold the period's values.
void size_series(CascadeData& data, DataSetKind kind) {
  const int days = data.days;
  for (DailySeries* series : {&data.inflow_1, &data.local_inflow_2, &data.local_inflow_3}) {
    series->assign(days, 0.0);
  }
  data.sx.assign(days + 1, 0.0);
  data.gzb.assign(days + 1, 0.0);
  const int rows = kind == DataSetKind::simulator ? data.description.scenario_count() + 1 : 0;
  data.cor_price.assign(rows, DailySeries(days, 0.0));
}

}  // namespace

std::vector<DataFileSpec> data_file_specs(DataSetKind kind, const CascadeDescription& description) {
  const int days = period_days(description.period);
  std::vector<DataFileSpec> specs{TGRZQ, TGRZQ_2, TGRZQ_3};
  if (kind == DataSetKind::simulator) {
    specs.push_back(cor_price_spec(days, description.scenario_count()));
  }
  for (const FileSpec& f :
       {TGRXZ, TGRZV, TGRZQDOWN, qintenday_spec(days), TGRXZ_2, TGRZV_2, TGRZQDOWN_2, TGRXZ_3,
        TGRZV_3, TGRZQDOWN_3, intervalflow_spec(days), sx_spec(days), gzb_spec(days)}) {
    specs.push_back(f);
  }
  return specs;
}

std::vector<std::string> data_file_names(DataSetKind kind) {
  std::vector<std::string> names;
  for (const DataFileSpec& spec : data_file_specs(kind, built_in_description())) {
    names.emplace_back(spec.name);
  }
  return names;
}

std::optional<Failure> load_data_files(const std::filesystem::path& dir, DataSetKind kind,
                                       CascadeData& data) {
  data.days = period_days(data.description.period);
  size_series(data, kind);
  const int days = data.days;
  const std::string note = period_note(data.description);
  std::optional<Failure> error;
  auto step = [&](auto&& read) {
    if (!error) error = read();
  };
  step([&] { return read_table(dir, TGRZQ, data.release_limit_1); });
  step([&] { return read_table(dir, TGRZQ_2, data.release_limit_2); });
  step([&] { return read_table(dir, TGRZQ_3, data.release_limit_3); });
  if (kind == DataSetKind::simulator) {
    step([&] {
      return read_file(
          dir, cor_price_spec(days, data.description.scenario_count()),
          [&](int i, int j, double v) { data.cor_price[j + 1][i] = v; }, note);
    });
  }
  step([&] { return read_table(dir, TGRXZ, data.output_limit_1); });
  step([&] { return read_table(dir, TGRZV, data.storage_level_1); });
  step([&] { return read_table(dir, TGRZQDOWN, data.tailwater_1); });
  step([&] { return read_series(dir, qintenday_spec(days), data.inflow_1, note); });
  step([&] { return read_table(dir, TGRXZ_2, data.output_limit_2); });
  step([&] { return read_table(dir, TGRZV_2, data.storage_level_2); });
  step([&] { return read_table(dir, TGRZQDOWN_2, data.tailwater_2); });
  step([&] { return read_table(dir, TGRXZ_3, data.output_limit_3); });
  step([&] { return read_table(dir, TGRZV_3, data.storage_level_3); });
  step([&] { return read_table(dir, TGRZQDOWN_3, data.tailwater_3); });
  step([&] {
    return read_file(
        dir, intervalflow_spec(days),
        [&](int i, int j, double v) {
          (j == 0 ? data.local_inflow_2 : data.local_inflow_3)[i] = v;
        },
        note);
  });
  step([&] { return read_series(dir, sx_spec(days), data.sx, note); });
  step([&] { return read_series(dir, gzb_spec(days), data.gzb, note); });
  return error;
}

std::optional<Failure> read_data_values(const std::filesystem::path& dir, const DataFileSpec& spec,
                                        std::vector<double>& values) {
  values.clear();
  return read_file(dir, spec, [&](int, int, double v) { values.push_back(v); });
}

const CurveTable& storage_level_table(const CascadeData& data, int reservoir) {
  return reservoir == 1   ? data.storage_level_1
         : reservoir == 2 ? data.storage_level_2
                          : data.storage_level_3;
}
const CurveTable& release_limit_table(const CascadeData& data, int reservoir) {
  return reservoir == 1   ? data.release_limit_1
         : reservoir == 2 ? data.release_limit_2
                          : data.release_limit_3;
}
const CurveTable& tailwater_table(const CascadeData& data, int reservoir) {
  return reservoir == 1 ? data.tailwater_1 : reservoir == 2 ? data.tailwater_2 : data.tailwater_3;
}
const CurveTable& output_limit_table(const CascadeData& data, int reservoir) {
  return reservoir == 1   ? data.output_limit_1
         : reservoir == 2 ? data.output_limit_2
                          : data.output_limit_3;
}

}  // namespace cascade
