#include "data_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "cascade_data.h"
#include "cascade_description_file.h"
#include "cascade_description_warnings.h"
#include "curve_table.h"
#include "data_text.h"
#include "evaluation.h"
#include "exit_status.h"
#include "message_text.h"

namespace cascade {
namespace {

// What a file's columns hold, and which reservoir's levels a level column must cover.
enum class Role {
  other,
  level,
  storage,
  inflow,
  price,
  market_energy,  // a day's energy of the market (100 GWh), added to the supply offset
  release,        // a flow through a station (m3/s): a tail-water key or a release limit
  output,         // an output limit (MW)
  below_dam,      // a tail-water level: below the reservoir's levels
  head,           // the drop from the reservoir to the tail water: less than the reservoir's level
};

// Flows (inflows and releases, m3/s) above this are no river's: such a value,
// a unit slip or a stray 1e308, can drive the model out of range. The other
// bounds are those of the description's numbers (plausible).
constexpr double LARGEST_FLOW = plausible::LARGEST_FLOW;

bool outside_levels(double x) {
  return x < plausible::LOWEST_LEVEL || x > plausible::HIGHEST_LEVEL;
}

// A limit that the values of a column must keep.
struct ValueLimit {
  Role role;
  bool (*breaks)(double);
  const char* before_name;  // "negative " ...
  const char* after_name;   // ... or " above 1e6 m3/s"
  const char* why;
};
constexpr ValueLimit VALUE_LIMITS[] = {
    {Role::inflow, [](double x) { return x < 0.0; }, "negative ", "",
     "inflows are not negative (a sign or unit slip?)"},
    {Role::inflow, [](double x) { return x > LARGEST_FLOW; }, "", " above 1e6 m3/s",
     "no river carries that much (a unit slip or a stray value?)"},
    {Role::release, [](double x) { return x < 0.0; }, "negative ", "",
     "releases are not negative (a sign or unit slip?)"},
    {Role::release, [](double x) { return x > LARGEST_FLOW; }, "", " above 1e6 m3/s",
     "no river carries that much (a unit slip or a stray value?)"},
    {Role::output, [](double x) { return x < 0.0; }, "negative ", "",
     "output limits are not negative (a sign slip?)"},
    {Role::output, [](double x) { return x > plausible::LARGEST_OUTPUT; }, "", " above 100000 MW",
     "four times the output of the largest station on earth (a unit slip or a stray value?)"},
    {Role::storage, [](double x) { return x < 0.0; }, "negative ", "",
     "a reservoir holds no negative storage (a sign slip?)"},
    {Role::storage, [](double x) { return x > plausible::LARGEST_STORAGE; }, "",
     " above 1000000 (10^6 m3)",
     "five times the largest reservoir on earth (a unit slip or a stray value?)"},
    {Role::level, outside_levels, "", " outside -500 .. 9000 m",
     "no reservoir lies there (a unit slip or a stray value?)"},
    {Role::below_dam, outside_levels, "", " outside -500 .. 9000 m",
     "no river lies there (a unit slip or a stray value?)"},
    {Role::market_energy, [](double x) { return std::fabs(x) > plausible::LARGEST_MARKET_ENERGY; },
     "", " beyond -10000 .. 10000 (100 GWh a day)",
     "ten times the world's consumption of a day (a unit slip or a stray value?)"},
    {Role::price, [](double x) { return x <= 0.0; }, "non-positive ", "",
     "prices are positive (a sign or unit slip?)"},
};

struct Column {
  std::string name;
  Role role;
};

struct FileMeaning {
  std::vector<Column> columns;
  int reservoir = 0;   // 1..3 for a station curve, 0 otherwise
  bool curve = false;  // looked up by column 1 (and column 2 in a storage table)
  bool storage_table = false;
};

FileMeaning meaning_of(const DataFileSpec& spec) {
  const std::string_view name = spec.name;
  const auto reservoir_of = [&](std::string_view n) {
    return n.find("_2.") != std::string_view::npos   ? 2
           : n.find("_3.") != std::string_view::npos ? 3
                                                     : 1;
  };
  const int r = reservoir_of(name);
  if (name.starts_with("TGRZQDOWN")) {
    return {{{"release", Role::release}, {"tail-water level", Role::below_dam}}, r, true, false};
  }
  if (name.starts_with("TGRZQ")) {
    return {{{"water level", Role::level}, {"maximum release", Role::release}}, r, true, false};
  }
  if (name.starts_with("TGRXZ")) {
    return {{{"head", Role::head}, {"maximum output", Role::output}}, r, true, false};
  }
  if (name.starts_with("TGRZV")) {
    return {{{"storage", Role::storage}, {"water level", Role::level}}, r, true, true};
  }
  if (name == "qintenday.txt") return {{{"inflow", Role::inflow}}};
  if (name == "intervalflow.txt") {
    return {{{"local inflow 1-2", Role::inflow}, {"local inflow 2-3", Role::inflow}}};
  }
  if (name == "COR_PRICE.txt") {
    // One column per scenario of the description.
    std::vector<Column> columns;
    for (int k = 1; k <= spec.columns; ++k)
      columns.push_back({"price " + std::to_string(k), Role::price});
    return {columns};
  }
  if (name == "SX.txt") return {{{"sx", Role::other}}};
  return {{{"gzb", Role::market_energy}}};
}

std::string number(double v) {
  return message_number(v);
}

// The levels between which the model holds each reservoir, over all seasons.
struct LevelRange {
  double lower;
  double upper;
};
LevelRange level_range(const CascadeDescription& description, int reservoir) {
  const ReservoirDescription& r = description.reservoir[reservoir];
  return {std::min({r.may_sep.lower, r.oct_dec.lower, r.jan_apr.lower}),
          std::max({r.may_sep.upper, r.oct_dec.upper, r.jan_apr.upper})};
}

class FileCheck {
 public:
  FileCheck(const std::filesystem::path& dir, const DataFileSpec& spec,
            const CascadeDescription& description, std::vector<Finding>& findings)
      : dir_(dir),
        spec_(spec),
        description_(description),
        meaning_(meaning_of(spec)),
        findings_(findings) {}

  // Checks the file; gives its columns as the model reads them, or nothing
  // when it cannot be read.
  std::optional<std::vector<std::vector<double>>> run() {
    std::vector<double> values;
    if (auto failure = read_data_values(dir_, spec_, values)) {
      error(failure->message + header_suspicion(*failure));
      const std::string hint =
          data_folder_hint(dir_, *failure, "name that folder as in rulecheck DIR");
      if (!hint.empty()) note(hint);
      // Rows of another length explain a file with too few values.
      if (failure->kind == FailureKind::malformed) check_layout();
      return std::nullopt;
    }
    rows_read_ = static_cast<int>(values.size()) / spec_.columns;
    column_values_.assign(spec_.columns, {});
    for (std::size_t i = 0; i < values.size(); ++i)
      column_values_[i % spec_.columns].push_back(values[i]);
    note(summary());
    check_layout();
    if (meaning_.curve) check_curve();
    check_values();
    return std::move(column_values_);
  }

 private:
  void note(const std::string& text) { findings_.push_back({Severity::note, text}); }
  void warn(const std::string& text) {
    findings_.push_back({Severity::warning, std::string(spec_.name) + ": " + text});
  }
  void error(const std::string& text) { findings_.push_back({Severity::error, text}); }

  // A file whose first value that is not a finite number stands on row 1 and
  // is no number at all likely starts with a header line.
  std::string header_suspicion(const Failure& failure) const {
    std::string content;
    if (failure.kind != FailureKind::malformed ||
        !read_whole_text(dir_ / spec_.name, content).read) {
      return "";
    }
    bool header = false;
    for_each_token(content, [&](const DataToken& t) {
      double v = 0.0;
      const TokenValue kind = read_token_value(t.text, v);
      header = kind == TokenValue::not_a_number && t.row == 1;
      return kind == TokenValue::finite;
    });
    return header ? " (a header line? data files hold numbers only)" : "";
  }

  std::string summary() const {
    std::ostringstream s;
    s << spec_.name << ": " << rows_read_ << " rows of " << spec_.columns;
    for (int c = 0; c < spec_.columns; ++c) {
      const auto [low, high] =
          std::minmax_element(column_values_[c].begin(), column_values_[c].end());
      s << (c == 0 ? "; " : ", ") << meaning_.columns[c].name << " " << number(*low) << " .. "
        << number(*high);
    }
    return s.str();
  }

  // The rows of the text: blank rows inside the data, rows with another count
  // of values, and rows beyond those the model reads.
  void check_layout() {
    std::string content;
    if (!read_whole_text(dir_ / spec_.name, content).read) return;
    std::map<int, int> per_row;  // row -> values on it
    for_each_token(content, [&](const DataToken& t) {
      per_row[t.row] = t.column;
      return true;
    });
    if (per_row.empty()) return;
    const int last_row = per_row.rbegin()->first;
    int blank_rows = 0, first_blank = 0, odd_rows = 0, first_odd = 0, odd_count = 0;
    bool same_odd_count = true;
    for (int row = 1; row <= last_row; ++row) {
      const auto found = per_row.find(row);
      if (found == per_row.end()) {
        if (blank_rows++ == 0) first_blank = row;
      } else if (found->second != spec_.columns) {
        if (odd_rows++ == 0) first_odd = row, odd_count = found->second;
        same_odd_count = same_odd_count && found->second == odd_count;
      }
    }
    const int rows = static_cast<int>(per_row.size());
    if (first_odd > 0) warn(odd_rows_text(first_odd, odd_count, odd_rows, rows, same_odd_count));
    if (first_blank > 0) {
      std::ostringstream s;
      s << "row " << first_blank << " is blank";
      if (blank_rows > 1) s << " (" << blank_rows << " blank rows inside the data)";
      s << ": the model skips it; if it stands for a missing day, every later day is read one "
           "day early";
      warn(s.str());
    }
    if (rows > spec_.rows) {
      std::ostringstream s;
      s << "holds " << rows << " rows, the model reads " << spec_.rows
        << " and ignores the rest: a header line, an extra row or a split row shifts the values";
      warn(s.str());
    }
  }

  // How many values the model takes from each row, and for the reference
  // prices where that count comes from.
  std::string values_per_row() const {
    std::string text = "the model reads " + std::to_string(spec_.columns) + " per row";
    if (meaning_.columns.front().role == Role::price) {
      text += " (one reference price per scenario: the description has " +
              std::to_string(description_.scenario_count()) + ")";
    }
    return text;
  }

  // Rows that hold another count of values than the model reads from a row:
  // every row (the file is laid out for another count), the first row (a
  // header line) or some rows.
  std::string odd_rows_text(int first_odd, int odd_count, int odd_rows, int rows,
                            bool same_odd_count) const {
    const char* const values = odd_count == 1 ? " value" : " values";
    std::ostringstream s;
    if (odd_rows == rows && same_odd_count && rows > 1) {
      s << "every row holds " << odd_count << values << ", " << values_per_row()
        << ": the model reads the values as one stream, so every row after the first is read in "
           "the wrong place";
      return s.str();
    }
    s << "row " << first_odd << " holds " << odd_count << values << ", " << values_per_row();
    if (odd_rows > 1) s << " (" << odd_rows << " such rows)";
    s << (first_odd == 1 ? ": a header line? The model reads the values as one stream, so "
                           "every value is read one place off"
                         : ": the model reads the values as one stream, so every value after "
                           "it is read in the wrong place");
    return s.str();
  }

  void check_ascending(int column) {
    const std::vector<double>& v = column_values_[column];
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (v[i] < v[i - 1]) {
        std::ostringstream s;
        s << "column " << column + 1 << " (" << meaning_.columns[column].name << ") falls from "
          << number(v[i - 1]) << " on row " << i << " to " << number(v[i]) << " on row " << i + 1
          << ": the model looks the table up from its first row and needs it rising "
             "(a reversed file or swapped columns?)";
        warn(s.str());
        return;
      }
    }
  }

  void check_level_column(int column) {
    const std::vector<double>& v = column_values_[column];
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    const LevelRange range = level_range(description_, meaning_.reservoir);
    if (*low <= range.lower && *high >= range.upper) return;
    std::ostringstream s;
    s << "column " << column + 1 << " (water level) spans " << number(*low) << " .. "
      << number(*high) << " m, but reservoir " << meaning_.reservoir << " is held between "
      << number(range.lower) << " and " << number(range.upper)
      << " m: outside the table the model holds its end value (swapped columns?)";
    warn(s.str());
  }

  void check_start(int column, double start, const char* what, const char* unit) {
    const std::vector<double>& v = column_values_[column];
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    if (start >= *low && start <= *high) return;
    std::ostringstream s;
    s << "reservoir " << meaning_.reservoir << " starts at " << what << " " << number(start) << unit
      << ", outside the table's " << number(*low) << " .. " << number(*high)
      << ": its first days are looked up at the table's end";
    warn(s.str());
  }

  // A tail-water level or a head at or above the reservoir's highest level
  // leaves the station no head: most often the columns are swapped, which
  // the rising columns of these curves do not show otherwise.
  void check_below_level(int column) {
    const std::vector<double>& v = column_values_[column];
    const double high = *std::max_element(v.begin(), v.end());
    const LevelRange range = level_range(description_, meaning_.reservoir);
    if (high < range.upper) return;
    const bool head = meaning_.columns[column].role == Role::head;
    std::ostringstream s;
    s << "column " << column + 1 << " (" << meaning_.columns[column].name << ") reaches "
      << number(high) << " m, but reservoir " << meaning_.reservoir << " is held at "
      << number(range.upper) << " m at most: "
      << (head ? "a head is the drop from the reservoir to the tail water"
               : "the tail water lies below the dam")
      << " (swapped columns?)";
    warn(s.str());
  }

  void check_curve() {
    check_ascending(0);
    if (meaning_.storage_table) check_ascending(1);
    for (int c = 0; c < spec_.columns; ++c) {
      const Role role = meaning_.columns[c].role;
      if (role == Role::level) check_level_column(c);
      if (role == Role::below_dam || role == Role::head) check_below_level(c);
    }
    if (meaning_.storage_table) {
      const ReservoirDescription& r = description_.reservoir[meaning_.reservoir];
      check_start(0, r.initial_storage, "storage", " (10^6 m3)");
      check_start(1, r.initial_level, "level", " m");
    }
  }

  // Values no real cascade has: negative flows and output limits, flows
  // beyond LARGEST_FLOW, prices that are not positive.
  void check_values() {
    for (int c = 0; c < spec_.columns; ++c) {
      for (const ValueLimit& limit : VALUE_LIMITS) {
        if (limit.role == meaning_.columns[c].role) check_value_limit(c, limit);
      }
    }
  }

  void check_value_limit(int column, const ValueLimit& limit) {
    const std::vector<double>& v = column_values_[column];
    const auto first = std::find_if(v.begin(), v.end(), limit.breaks);
    if (first == v.end()) return;
    std::ostringstream s;
    s << std::count_if(v.begin(), v.end(), limit.breaks) << " " << limit.before_name
      << meaning_.columns[column].name << " values" << limit.after_name << " in column "
      << column + 1 << ", the first " << number(*first) << " on row " << (first - v.begin()) + 1
      << ": " << limit.why;
    warn(s.str());
  }

  const std::filesystem::path& dir_;
  const DataFileSpec& spec_;
  const CascadeDescription& description_;
  FileMeaning meaning_;
  std::vector<Finding>& findings_;
  int rows_read_ = 0;
  std::vector<std::vector<double>> column_values_;
};

}  // namespace

namespace {

// The folder's description: an error when it cannot be used (the files are
// then checked against the built-in numbers), its warnings, or a note that
// the built-in numbers apply.
CascadeDescription check_description(const std::filesystem::path& dir,
                                     std::vector<Finding>& findings) {
  CascadeDescription description;
  if (auto failure = load_description(dir, description)) {
    findings.push_back({Severity::error, failure->message});
    findings.push_back({Severity::note, "the data files are checked against the built-in numbers"});
    return built_in_description();
  }
  if (description.checksum.empty()) {
    findings.push_back({Severity::note, std::string(CASCADE_DESCRIPTION_FILE) +
                                            ": not there; the built-in numbers apply"});
    return description;
  }
  findings.push_back({Severity::note, "cascade description: " + description_label(description)});
  for (const std::string& warning : description_warnings(description)) {
    findings.push_back({Severity::warning, std::string(CASCADE_DESCRIPTION_FILE) + ": " + warning});
  }
  return description;
}

// --- The description's numbers against the data files.

// The columns of every file that could be read, by file name.
using ReadFiles = std::map<std::string, std::vector<std::vector<double>>, std::less<>>;

// The lowest value of column `column` of `name`, when the file was read.
std::optional<double> lowest_of(const ReadFiles& files, std::string_view name, int column) {
  const auto found = files.find(name);
  if (found == files.end() || found->second[column].empty()) return std::nullopt;
  const std::vector<double>& v = found->second[column];
  return *std::min_element(v.begin(), v.end());
}

// What the warnings about the description's numbers start with.
std::string description_prefix(const CascadeDescription& description) {
  return description.checksum.empty() ? "built-in numbers: "
                                      : std::string(CASCADE_DESCRIPTION_FILE) + ": ";
}

// A head loss that is not below the highest head a station can have (its
// highest level held less its lowest tail-water level) leaves it no head on
// any day: the model computes a negative output, and a head loss far beyond
// (1e308 m) makes the objectives no numbers.
void check_head_losses(const CascadeDescription& description, const ReadFiles& files,
                       std::vector<Finding>& findings) {
  static const char* const TAILWATER_FILES[] = {"", "TGRZQDOWN.txt", "TGRZQDOWN_2.txt",
                                                "TGRZQDOWN_3.txt"};
  for (int i = 1; i <= 3; ++i) {
    const std::optional<double> tailwater = lowest_of(files, TAILWATER_FILES[i], 1);
    if (!tailwater) continue;
    const double highest_level = level_range(description, i).upper;
    const double highest_head = highest_level - *tailwater;
    const double head_loss = description.reservoir[i].head_loss;
    if (head_loss < highest_head) continue;
    std::ostringstream s;
    s << description_prefix(description) << "reservoir" << i << ".head_loss " << number(head_loss)
      << " m leaves the station no head: its highest level held, " << number(highest_level)
      << " m, lies " << number(highest_head) << " m above its lowest tail-water level in "
      << TAILWATER_FILES[i] << ", " << number(*tailwater) << " m (a unit slip or a stray value?)";
    findings.push_back({Severity::warning, s.str()});
  }
}

// The supply offset adds sx_weight times each day's SX value to a day's
// energy (100 GWh): a product beyond a market's energy drives the clearing
// price out of range (from far enough, to no number at all).
void check_sx_weight(const CascadeDescription& description, const ReadFiles& files,
                     std::vector<Finding>& findings) {
  const auto found = files.find(std::string_view("SX.txt"));
  if (found == files.end()) return;
  const std::vector<double>& sx = found->second[0];
  const std::size_t used = std::min<std::size_t>(sx.size(), period_days(description.period));
  const double weight = description.market.sx_weight;
  const auto largest = std::max_element(sx.begin(), sx.begin() + used, [](double a, double b) {
    return std::fabs(a) < std::fabs(b);
  });
  if (largest == sx.begin() + used) return;
  const double product = *largest * weight;
  if (std::fabs(product) <= plausible::LARGEST_MARKET_ENERGY) return;
  std::ostringstream s;
  s << description_prefix(description) << "market.sx_weight " << number(weight)
    << " times SX.txt's " << number(*largest) << " on row " << (largest - sx.begin()) + 1
    << " adds " << number(product)
    << " (100 GWh a day) to the supply offset, beyond -10000 .. 10000: ten times the world's "
       "consumption of a day (a unit slip or a stray value?)";
  findings.push_back({Severity::warning, s.str()});
}

// Column `column` of `name`, when the file was read.
const std::vector<double>* column_of(const ReadFiles& files, std::string_view name, int column) {
  const auto found = files.find(name);
  if (found == files.end() || found->second[column].empty()) return nullptr;
  return &found->second[column];
}

// The model starts each reservoir from its initial storage and reads the
// first day's level from it through the storage table. That level lies
// within the May-September bounds (the period starts on 1 May), and the
// initial level is that level: one that differs by more than a hundredth of
// the range the reservoir is held in was most likely changed without the
// storage, or the other way round. A storage outside the table, or a table
// that does not rise, is warned about with the table.
void check_initial_storages(const CascadeDescription& description, const ReadFiles& files,
                            std::vector<Finding>& findings) {
  static const char* const STORAGE_FILES[] = {"", "TGRZV.txt", "TGRZV_2.txt", "TGRZV_3.txt"};
  const std::string prefix = description_prefix(description);
  for (int i = 1; i <= 3; ++i) {
    const std::vector<double>* storage = column_of(files, STORAGE_FILES[i], 0);
    const std::vector<double>* level = column_of(files, STORAGE_FILES[i], 1);
    if (!storage || !level || !std::is_sorted(storage->begin(), storage->end())) continue;
    const ReservoirDescription& r = description.reservoir[i];
    if (r.initial_storage < storage->front() || r.initial_storage > storage->back()) continue;
    const double first_level = table_lookup(r.initial_storage, storage->data(), level->data(),
                                            static_cast<int>(storage->size()));
    const std::string reservoir = "reservoir" + std::to_string(i);
    const std::string storage_key =
        reservoir + ".initial_storage " + number(r.initial_storage) + " (10^6 m3)";
    const bool above = first_level > r.may_sep.upper;
    if (above || first_level < r.may_sep.lower) {
      findings.push_back(
          {Severity::warning, prefix + storage_key + " gives " + number(first_level) + " m in " +
                                  STORAGE_FILES[i] + (above ? ", above " : ", below ") + reservoir +
                                  ".may_sep." + (above ? "upper_level " : "lower_level ") +
                                  number(above ? r.may_sep.upper : r.may_sep.lower) +
                                  ": the period starts from it on 1 May"});
    }
    const LevelRange held = level_range(description, i);
    if (std::fabs(first_level - r.initial_level) <= (held.upper - held.lower) / 100) continue;
    findings.push_back({Severity::warning,
                        prefix + reservoir + ".initial_level " + number(r.initial_level) +
                            " m is not the " + number(first_level) + " m that " + storage_key +
                            " gives in " + STORAGE_FILES[i] +
                            ": the model starts from the storage and reads the first level from "
                            "it; change both together"});
  }
}

// The total output is at most the sum of the stations' largest output
// limits: a firm output above it is reached on no day, and every rule has a
// guarantee rate of 0.
void check_firm_output(const CascadeDescription& description, const ReadFiles& files,
                       std::vector<Finding>& findings) {
  static const char* const OUTPUT_FILES[] = {"TGRXZ.txt", "TGRXZ_2.txt", "TGRXZ_3.txt"};
  double most = 0.0;
  for (const char* name : OUTPUT_FILES) {
    const std::vector<double>* limits = column_of(files, name, 1);
    if (!limits) return;
    most += *std::max_element(limits->begin(), limits->end());
  }
  const double firm = description.market.firm_output;
  if (firm <= most) return;
  findings.push_back(
      {Severity::warning, description_prefix(description) + "market.firm_output " + number(firm) +
                              " MW lies above " + number(most) +
                              " MW, the most the three stations give together (the largest maximum "
                              "outputs of TGRXZ.txt, TGRXZ_2.txt and TGRXZ_3.txt): no day reaches "
                              "it, and every rule's guarantee rate is 0"});
}

}  // namespace

std::vector<Finding> check_data_set(const std::filesystem::path& dir) {
  std::vector<Finding> findings;
  const CascadeDescription description = check_description(dir, findings);
  ReadFiles files;
  for (const DataFileSpec& spec : data_file_specs(DataSetKind::simulator, description)) {
    const bool only_simulator = std::string_view(spec.name) == "COR_PRICE.txt";
    if (only_simulator && !something_is_at(dir / spec.name)) {
      findings.push_back({Severity::note, std::string(spec.name) +
                                              ": not there; only rulesim needs it (its "
                                              "reference prices)"});
      continue;
    }
    if (auto columns = FileCheck(dir, spec, description, findings).run()) {
      files.emplace(spec.name, std::move(*columns));
    }
  }
  check_head_losses(description, files, findings);
  check_initial_storages(description, files, findings);
  check_firm_output(description, files, findings);
  check_sx_weight(description, files, findings);
  return findings;
}

int exit_status(const std::vector<Finding>& findings) {
  int status = 0;
  for (const Finding& f : findings) {
    if (f.severity == Severity::error) status = EXIT_CHECK_ERRORS;
    if (f.severity == Severity::warning) status = std::max(status, EXIT_CHECK_WARNINGS);
  }
  return status;
}

std::string report_line(const Finding& finding) {
  switch (finding.severity) {
    case Severity::warning:
      return "warning: " + finding.text;
    case Severity::error:
      return "error: " + finding.text;
    default:
      return finding.text;
  }
}

}  // namespace cascade
