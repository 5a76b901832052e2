#include "cascade_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cascade {
namespace {

// One data file: its name, the name its "can not be opened" message uses, how
// many rows it must have and where each column goes. `optional_last_row`
// allows the last row to be missing (the unused extra day of the market series).
struct FileSpec {
  const char* name;
  const char* message_name;
  int rows;
  int columns;
  bool optional_last_row;
};

// Reads white-space separated numbers the way the formatted reader does, but
// refuses a token that is not a number instead of stopping silently.
class NumberReader {
 public:
  explicit NumberReader(std::ifstream& in) : in_(in) {}

  enum class Status { ok, end, not_a_number };

  Status next(double& value) {
    if (!(in_ >> token_)) return Status::end;
    const char* begin = token_.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || *end != '\0') return Status::not_a_number;
    return Status::ok;
  }
  const std::string& token() const { return token_; }

 private:
  std::ifstream& in_;
  std::string token_;
};

std::string cannot_open(const FileSpec& spec) {
  return std::string("The ") + spec.message_name + " can not be opened!";
}

// Reads rows x columns values; value j of row i is passed to store(i, j, v).
template <class Store>
std::optional<std::string> read_file(const std::filesystem::path& dir, const FileSpec& spec,
                                     Store&& store) {
  std::ifstream in(dir / spec.name);
  if (!in) return cannot_open(spec);
  NumberReader reader(in);
  const int needed = spec.rows * spec.columns;
  for (int n = 0; n < needed; ++n) {
    double v = 0.0;
    switch (reader.next(v)) {
      case NumberReader::Status::ok:
        store(n / spec.columns, n % spec.columns, v);
        break;
      case NumberReader::Status::not_a_number: {
        std::ostringstream msg;
        msg << spec.name << ": row " << n / spec.columns + 1 << " holds \"" << reader.token()
            << "\", which is not a number";
        return msg.str();
      }
      case NumberReader::Status::end: {
        if (in.bad()) return cannot_open(spec);
        if (spec.optional_last_row && n == needed - spec.columns) return std::nullopt;
        std::ostringstream msg;
        msg << spec.name << ": needs " << needed << " values (" << spec.rows << " rows of "
            << spec.columns << "), found " << n;
        return msg.str();
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_table(const std::filesystem::path& dir, const FileSpec& spec,
                                      CurveTable& table) {
  table.n = spec.rows;
  return read_file(dir, spec, [&](int i, int j, double v) { (j == 0 ? table.x : table.y)[i] = v; });
}

template <std::size_t N>
std::optional<std::string> read_series(const std::filesystem::path& dir, const FileSpec& spec,
                                       std::array<double, N>& series) {
  return read_file(dir, spec, [&](int i, int, double v) { series[i] = v; });
}

constexpr FileSpec TGRZQ{"TGRZQ.txt", "TGRZQ.txt", 10, 2, false};
constexpr FileSpec TGRZQ_2{"TGRZQ_2.txt", "TGRZQ_2.txt", 16, 2, false};
constexpr FileSpec TGRZQ_3{"TGRZQ_3.txt", "TGRZQ_3.txt", 6, 2, false};
constexpr FileSpec COR_PRICE{"COR_PRICE.txt", "COR_PRICE.txt", DAYS, SCENARIO_COUNT, false};
constexpr FileSpec TGRXZ{"TGRXZ.txt", "TGRXZ.txt", 14, 2, false};
constexpr FileSpec TGRZV{"TGRZV.txt", "TGRZV.txt", 17, 2, false};
constexpr FileSpec TGRZQDOWN{"TGRZQDOWN.txt", "TGRZQDOWN.txt", 11, 2, false};
constexpr FileSpec QINTENDAY{"qintenday.txt", "qintenday.txt", DAYS, 1, false};
constexpr FileSpec TGRXZ_2{"TGRXZ_2.txt", "TGRXZ_2.txt", 11, 2, false};
constexpr FileSpec TGRZV_2{"TGRZV_2.txt", "TGRZV_2.txt", 46, 2, false};
constexpr FileSpec TGRZQDOWN_2{"TGRZQDOWN_2.txt", "TGRZQDOWN_2.txt", 11, 2, false};
constexpr FileSpec TGRXZ_3{"TGRXZ_3.txt", "TGRXZ_3.txt", 14, 2, false};
constexpr FileSpec TGRZV_3{"TGRZV_3.txt", "TGRZV_3.txt", 33, 2, false};
constexpr FileSpec TGRZQDOWN_3{"TGRZQDOWN_3.txt", "TGRZQDOWN_3.txt", 11, 2, false};
// The local-inflow file has always been reported under its old name.
constexpr FileSpec INTERVALFLOW{"intervalflow.txt", "interval.txt", DAYS, 2, false};
constexpr FileSpec SX{"SX.txt", "SX.txt", MARKET_DAYS, 1, true};
constexpr FileSpec GZB{"GZB.txt", "GZB.txt", MARKET_DAYS, 1, true};

}  // namespace

std::vector<std::string> data_file_names(DataSetKind kind) {
  std::vector<std::string> names{TGRZQ.name, TGRZQ_2.name, TGRZQ_3.name};
  if (kind == DataSetKind::simulator) names.push_back(COR_PRICE.name);
  for (const FileSpec* f :
       {&TGRXZ, &TGRZV, &TGRZQDOWN, &QINTENDAY, &TGRXZ_2, &TGRZV_2, &TGRZQDOWN_2, &TGRXZ_3,
        &TGRZV_3, &TGRZQDOWN_3, &INTERVALFLOW, &SX, &GZB})
    names.push_back(f->name);
  return names;
}

std::optional<std::string> load_data_set(const std::filesystem::path& dir, DataSetKind kind,
                                         CascadeData& data) {
  std::optional<std::string> error;
  auto step = [&](auto&& read) {
    if (!error) error = read();
  };
  step([&] { return read_table(dir, TGRZQ, data.release_limit_1); });
  step([&] { return read_table(dir, TGRZQ_2, data.release_limit_2); });
  step([&] { return read_table(dir, TGRZQ_3, data.release_limit_3); });
  if (kind == DataSetKind::simulator) {
    step([&] {
      return read_file(dir, COR_PRICE,
                       [&](int i, int j, double v) { data.cor_price[j + 1][i] = v; });
    });
  }
  step([&] { return read_table(dir, TGRXZ, data.output_limit_1); });
  step([&] { return read_table(dir, TGRZV, data.storage_level_1); });
  step([&] { return read_table(dir, TGRZQDOWN, data.tailwater_1); });
  step([&] { return read_series(dir, QINTENDAY, data.inflow_1); });
  step([&] { return read_table(dir, TGRXZ_2, data.output_limit_2); });
  step([&] { return read_table(dir, TGRZV_2, data.storage_level_2); });
  step([&] { return read_table(dir, TGRZQDOWN_2, data.tailwater_2); });
  step([&] { return read_table(dir, TGRXZ_3, data.output_limit_3); });
  step([&] { return read_table(dir, TGRZV_3, data.storage_level_3); });
  step([&] { return read_table(dir, TGRZQDOWN_3, data.tailwater_3); });
  step([&] {
    return read_file(dir, INTERVALFLOW, [&](int i, int j, double v) {
      (j == 0 ? data.local_inflow_2 : data.local_inflow_3)[i] = v;
    });
  });
  step([&] {
    data.sx[MARKET_DAYS - 1] = 0.0;
    return read_series(dir, SX, data.sx);
  });
  step([&] {
    data.gzb[MARKET_DAYS - 1] = 0.0;
    return read_series(dir, GZB, data.gzb);
  });
  return error;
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
