#include "description_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "cascade_description_file.h"
#include "data_text.h"
#include "message_text.h"

namespace cascade {
namespace {

using Keys = std::span<const std::string_view>;

constexpr std::string_view TOP_KEYS[] = {"period",     "market",     "scenario",  "solver",
                                         "reservoir1", "reservoir2", "reservoir3"};
constexpr std::string_view PERIOD_KEYS[] = {"first_year", "years", "typical_years"};
constexpr std::string_view MARKET_KEYS[] = {
    "firm_output",      "demand_slope",   "price_floor",        "price_cap",
    "contract_energy",  "contract_price", "supply_offset_base", "sx_weight",
    "supply_quadratic", "supply_linear",  "clearing_step",      "clearing_max_steps"};
constexpr std::string_view SCENARIO_KEYS[] = {"weight", "demand_level"};
constexpr std::string_view SOLVER_KEYS[] = {"max_iterations", "negative_fallback"};
constexpr std::string_view BOUNDS_KEYS[] = {"upper_level", "lower_level"};
constexpr std::string_view ZONE_SOLVER_KEYS[] = {"target", "tolerance", "upper_start"};
constexpr std::string_view CURVE_KEYS[] = {"level_low", "level_high", "day_low", "day_high"};
// Reservoir 1 alone holds the zone-5 floor; reservoir 3 follows reservoir 2's
// release and has neither rule curves nor a minimum release.
constexpr std::string_view RESERVOIR_1_KEYS[] = {
    "initial_storage", "initial_level", "output_coefficient",
    "head_loss",       "min_release",   "substitute_release",
    "summer_level",    "full_level",    "oct_dec_zone5_floor",
    "may_sep",         "oct_dec",       "jan_apr",
    "zone_solver",     "curve"};
constexpr std::string_view RESERVOIR_2_KEYS[] = {"initial_storage",
                                                 "initial_level",
                                                 "output_coefficient",
                                                 "head_loss",
                                                 "min_release",
                                                 "substitute_release",
                                                 "summer_level",
                                                 "full_level",
                                                 "may_sep",
                                                 "oct_dec",
                                                 "jan_apr",
                                                 "zone_solver",
                                                 "curve"};
constexpr std::string_view RESERVOIR_3_KEYS[] = {"initial_storage",
                                                 "initial_level",
                                                 "output_coefficient",
                                                 "head_loss",
                                                 "substitute_release",
                                                 "may_sep",
                                                 "oct_dec",
                                                 "jan_apr"};

constexpr int FIRST_YEAR_LOWEST = 1583;  // the first whole year of the Gregorian calendar
constexpr int FIRST_YEAR_HIGHEST = 9999;
constexpr int YEARS_HIGHEST = 200;
constexpr int CURVE_DAY_LAST = 366;
constexpr std::int64_t INT_HIGHEST = std::numeric_limits<int>::max();

// A number of the file as a message shows it: 17 significant digits at most.
std::string number_text(double value) {
  return message_number(value);
}
std::string number_text(std::int64_t value) {
  return std::to_string(value);
}

// What a TOML value is, for "must be a number, not a string".
std::string type_words(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

std::string joined(Keys keys) {
  std::string text;
  for (const std::string_view key : keys) {
    if (!text.empty()) text += ", ";
    text += key;
  }
  return text;
}

// The dotted key of `key` in the table at `path` ("" for the file itself).
std::string key_in(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The key of element i (0-based) of the array at `path`, counted from 1 as a planner would.
std::string element_of(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i + 1) + "]";
}

// Reads the parsed file into a description, checking as it goes. The first
// refusal is kept; reading goes on over empty stand-ins for what is missing or
// of the wrong type, so that every reader can read straight through, but no
// later refusal replaces the first.
class DescriptionReader {
 public:
  explicit DescriptionReader(const std::string& name) : name_(message_name(name)) {}

  // The first refusal met, as the whole message; empty when the file is usable.
  const std::string& refusal() const { return refusal_; }

  void read(const toml::table& file, CascadeDescription& d) {
    only_known_keys(file, "", TOP_KEYS, "the file");
    read_period(table_at(file, "", "period"), d.period);
    read_market(table_at(file, "", "market"), d.market);
    read_scenarios(file, d.scenarios);
    read_solver(table_at(file, "", "solver"), d);
    for (int i = 1; i <= 3; ++i) read_reservoir(file, i, d);
  }

 private:
  void refuse(const std::string& what) {
    if (refusal_.empty()) refusal_ = name_ + ": " + what;
  }

  // --- The shape of the file: keys, tables, arrays and the types of values.

  void only_known_keys(const toml::table& table, const std::string& path, Keys known,
                       const std::string& owner) {
    for (const auto& [key, value] : table) {
      if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
      refuse("unknown key " + key_in(path, message_name(key.str())) + " (" + owner + " takes " +
             joined(known) + ")");
    }
  }

  const toml::node* node_at(const toml::table& table, const std::string& path,
                            std::string_view key) {
    const toml::node* node = table.get(key);
    if (node == nullptr) refuse(key_in(path, key) + " is missing");
    return node;
  }

  // Whether the node is there and of the type `wanted`; refuses when it is of another.
  bool is_of(const toml::node* node, toml::node_type wanted, const std::string& key,
             const std::string& wanted_words) {
    if (node == nullptr) return false;
    if (node->type() == wanted) return true;
    refuse(key + " must be " + wanted_words + ", not " + type_words(node->type()));
    return false;
  }

  const toml::table& as_table(const toml::node* node, const std::string& key) {
    if (!is_of(node, toml::node_type::table, key, "a table")) return empty_table_;
    return *node->as_table();
  }

  const toml::array& as_array(const toml::node* node, const std::string& key,
                              const std::string& wanted_words) {
    if (!is_of(node, toml::node_type::array, key, wanted_words)) return empty_array_;
    return *node->as_array();
  }

  const toml::table& table_at(const toml::table& table, const std::string& path,
                              std::string_view key) {
    return as_table(node_at(table, path, key), key_in(path, key));
  }

  const toml::array& array_at(const toml::table& table, const std::string& path,
                              std::string_view key, const std::string& wanted_words) {
    return as_array(node_at(table, path, key), key_in(path, key), wanted_words);
  }

  // Whether the array holds `wanted` elements; refuses when it holds another number.
  bool holds(const toml::array& array, const std::string& key, std::size_t wanted,
             const std::string& elements) {
    if (array.size() == wanted) return true;
    refuse(key + " holds " + std::to_string(array.size()) + " " + elements + ", not " +
           std::to_string(wanted));
    return false;
  }

  // A number where an integer counts as well as a float; 0 when refused.
  double number(const toml::node* node, const std::string& key) {
    if (node == nullptr) return 0.0;
    if (const auto* integer = node->as_integer()) return static_cast<double>(integer->get());
    if (const auto* floating = node->as_floating_point()) {
      const double value = floating->get();
      if (std::isfinite(value)) return value;
      refuse(key + " is " + number_text(value) + ", not a finite number");
      return 0.0;
    }
    refuse(key + " must be a number, not " + type_words(node->type()));
    return 0.0;
  }

  double number_at(const toml::table& table, const std::string& path, std::string_view key) {
    return number(node_at(table, path, key), key_in(path, key));
  }

  std::int64_t integer(const toml::node* node, const std::string& key) {
    if (!is_of(node, toml::node_type::integer, key, "an integer")) return 0;
    return node->as_integer()->get();
  }

  int integer_between(const toml::table& table, const std::string& path, std::string_view key,
                      int lowest, int highest) {
    const std::string name = key_in(path, key);
    const std::int64_t value = integer(node_at(table, path, key), name);
    if (value >= lowest && value <= highest) return static_cast<int>(value);
    refuse(name + " " + number_text(value) + " lies outside " + std::to_string(lowest) + ".." +
           std::to_string(highest));
    return lowest;
  }

  // A count of steps or iterations: at least 1 and an int.
  int count_at(const toml::table& table, const std::string& path, std::string_view key) {
    const std::string name = key_in(path, key);
    const std::int64_t value = integer(node_at(table, path, key), name);
    if (value < 1) refuse(name + " " + number_text(value) + " must be at least 1");
    if (value > INT_HIGHEST) {
      refuse(name + " " + number_text(value) + " is more than " + number_text(INT_HIGHEST) +
             ", the most the model takes");
    }
    return static_cast<int>(std::clamp<std::int64_t>(value, 1, INT_HIGHEST));
  }

  // --- What the numbers must satisfy.

  void require_positive(double value, const std::string& key) {
    if (!(value > 0.0)) refuse(key + " " + number_text(value) + " must be positive");
  }

  void require_not_negative(double value, const std::string& key) {
    if (value < 0.0) refuse(key + " " + number_text(value) + " must not be negative");
  }

  // upper must not lie below lower, which stands beside it in the same table
  // and is named without the table's path.
  void require_not_below(double upper, const std::string& upper_key, double lower,
                         const std::string& lower_name) {
    if (upper < lower) {
      refuse(upper_key + " " + number_text(upper) + " lies below " + lower_name + " " +
             number_text(lower));
    }
  }

  // --- The period.

  void read_period(const toml::table& table, PeriodDescription& period) {
    only_known_keys(table, "period", PERIOD_KEYS, "period");
    period.first_year =
        integer_between(table, "period", "first_year", FIRST_YEAR_LOWEST, FIRST_YEAR_HIGHEST);
    period.years = integer_between(table, "period", "years", 1, YEARS_HIGHEST);
    const std::string key = "period.typical_years";
    const toml::array& years = array_at(table, "period", "typical_years", "an array of lists");
    if (!holds(years, key, TYPICAL_YEARS, "lists")) return;
    const int last_day = period_days(period) - 1;
    for (std::size_t y = 0; y < years.size(); ++y) {
      period.typical_years[y] = read_spans(years.get(y), element_of(key, y), last_day);
    }
  }

  std::vector<DaySpan> read_spans(const toml::node* node, const std::string& key, int last_day) {
    const toml::array& spans = as_array(node, key, "a list of [first, last] spans");
    if (spans.empty()) {
      refuse(key + " holds no span; each typical year needs at least one [first, last]");
    }
    std::vector<DaySpan> result;
    for (std::size_t s = 0; s < spans.size(); ++s) {
      result.push_back(read_span(spans.get(s), element_of(key, s), last_day));
    }
    return result;
  }

  DaySpan read_span(const toml::node* node, const std::string& key, int last_day) {
    const toml::array& pair = as_array(node, key, "a [first, last] pair of days");
    if (!holds(pair, key, 2, "values (first and last day)")) return {};
    const std::int64_t first = integer(pair.get(0), element_of(key, 0));
    const std::int64_t last = integer(pair.get(1), element_of(key, 1));
    const std::string span = " [" + number_text(first) + ", " + number_text(last) + "]";
    if (first < 0) {
      refuse(key + span + ": first day " + number_text(first) + " is negative");
    } else if (last < first) {
      refuse(key + span + " is a negative span: last day " + number_text(last) +
             " lies before first day " + number_text(first));
    } else if (last > last_day) {
      refuse(key + span + ": last day " + number_text(last) +
             " lies beyond the period's last day " + std::to_string(last_day));
    } else {
      return {static_cast<int>(first), static_cast<int>(last)};
    }
    return {};
  }

  // --- The market, scenarios and release solver.

  void read_market(const toml::table& table, MarketDescription& m) {
    const std::string path = "market";
    only_known_keys(table, path, MARKET_KEYS, path);
    m.firm_output = number_at(table, path, "firm_output");
    m.demand_slope = number_at(table, path, "demand_slope");
    m.price_floor = number_at(table, path, "price_floor");
    m.price_cap = number_at(table, path, "price_cap");
    m.contract_energy = number_at(table, path, "contract_energy");
    m.contract_price = number_at(table, path, "contract_price");
    m.supply_offset_base = number_at(table, path, "supply_offset_base");
    m.sx_weight = number_at(table, path, "sx_weight");
    m.supply_quadratic = number_at(table, path, "supply_quadratic");
    m.supply_linear = number_at(table, path, "supply_linear");
    m.clearing_step = number_at(table, path, "clearing_step");
    m.clearing_max_steps = count_at(table, path, "clearing_max_steps");
    require_not_negative(m.firm_output, "market.firm_output");
    require_positive(m.demand_slope, "market.demand_slope");
    require_not_below(m.price_cap, "market.price_cap", m.price_floor, "price_floor");
    require_not_negative(m.contract_energy, "market.contract_energy");
    require_not_negative(m.contract_price, "market.contract_price");
    require_not_negative(m.supply_quadratic, "market.supply_quadratic");
    require_not_negative(m.supply_linear, "market.supply_linear");
    require_positive(m.clearing_step, "market.clearing_step");
  }

  void read_scenarios(const toml::table& file, std::vector<ScenarioDescription>& scenarios) {
    const toml::node* node = file.get("scenario");
    if (node == nullptr || (node->is_array() && node->as_array()->empty())) {
      refuse("scenario: none given; the file needs at least one [[scenario]] table");
      return;
    }
    const toml::array& tables = as_array(node, "scenario", "an array of tables ([[scenario]])");
    if (tables.size() > MAX_SCENARIOS) {
      refuse("scenario holds " + std::to_string(tables.size()) + " tables; the model takes " +
             std::to_string(MAX_SCENARIOS) + " scenarios at most");
      return;
    }
    scenarios.clear();
    for (std::size_t k = 0; k < tables.size(); ++k) {
      const std::string path = element_of("scenario", k);
      const toml::table& table = as_table(tables.get(k), path);
      only_known_keys(table, path, SCENARIO_KEYS, "a scenario");
      ScenarioDescription s;
      s.weight = number_at(table, path, "weight");
      s.demand_level = number_at(table, path, "demand_level");
      require_not_negative(s.weight, key_in(path, "weight"));
      scenarios.push_back(s);
    }
  }

  void read_solver(const toml::table& table, CascadeDescription& d) {
    only_known_keys(table, "solver", SOLVER_KEYS, "solver");
    d.solver_max_iterations = count_at(table, "solver", "max_iterations");
    d.solver_negative_fallback = number_at(table, "solver", "negative_fallback");
    require_not_negative(d.solver_negative_fallback, "solver.negative_fallback");
  }

  // --- The reservoirs.

  static Keys reservoir_keys(int i) {
    if (i == 1) return RESERVOIR_1_KEYS;
    if (i == 2) return RESERVOIR_2_KEYS;
    return RESERVOIR_3_KEYS;
  }

  void read_reservoir(const toml::table& file, int i, CascadeDescription& d) {
    const std::string path = "reservoir" + std::to_string(i);
    const toml::table& table = table_at(file, "", path);
    only_known_keys(table, path, reservoir_keys(i), path);
    ReservoirDescription& r = d.reservoir[i];
    read_station(table, path, i, r);
    if (i == 1) d.oct_dec_zone5_floor = number_at(table, path, "oct_dec_zone5_floor");
    r.may_sep = read_bounds(table, path, "may_sep");
    r.oct_dec = read_bounds(table, path, "oct_dec");
    r.jan_apr = read_bounds(table, path, "jan_apr");
    if (i == 3) return;
    read_zone_solvers(table, path, r.zone_solver);
    read_curves(table, path, r.curve);
  }

  // The reservoir's own numbers: its first day, its station and its releases;
  // for reservoirs 1 and 2 also the rule curves' summer and full levels.
  void read_station(const toml::table& table, const std::string& path, int i,
                    ReservoirDescription& r) {
    const bool upper = i < 3;
    r.initial_storage = number_at(table, path, "initial_storage");
    r.initial_level = number_at(table, path, "initial_level");
    r.output_coefficient = number_at(table, path, "output_coefficient");
    r.head_loss = number_at(table, path, "head_loss");
    if (upper) r.min_release = number_at(table, path, "min_release");
    r.substitute_release = number_at(table, path, "substitute_release");
    if (upper) {
      r.summer_level = number_at(table, path, "summer_level");
      r.full_level = number_at(table, path, "full_level");
    }
    require_not_negative(r.initial_storage, path + ".initial_storage");
    require_positive(r.output_coefficient, path + ".output_coefficient");
    require_not_negative(r.head_loss, path + ".head_loss");
    require_not_negative(r.min_release, path + ".min_release");
    require_not_negative(r.substitute_release, path + ".substitute_release");
    if (r.summer_level > r.full_level) {
      refuse(path + ".summer_level " + number_text(r.summer_level) + " lies above full_level " +
             number_text(r.full_level));
    }
  }

  LevelBounds read_bounds(const toml::table& reservoir, const std::string& reservoir_path,
                          std::string_view window) {
    const std::string path = key_in(reservoir_path, window);
    const toml::table& table = table_at(reservoir, reservoir_path, window);
    only_known_keys(table, path, BOUNDS_KEYS, path);
    LevelBounds bounds{};
    bounds.upper = number_at(table, path, "upper_level");
    bounds.lower = number_at(table, path, "lower_level");
    require_not_below(bounds.upper, path + ".upper_level", bounds.lower, "lower_level");
    return bounds;
  }

  void read_zone_solvers(const toml::table& reservoir, const std::string& reservoir_path,
                         std::array<SolverVariant, ZONES>& solvers) {
    const std::string key = key_in(reservoir_path, "zone_solver");
    const toml::array& tables =
        array_at(reservoir, reservoir_path, "zone_solver", "an array of tables ([[" + key + "]])");
    if (!holds(tables, key, ZONES, "tables")) return;
    for (std::size_t z = 0; z < tables.size(); ++z) {
      const std::string path = element_of(key, z);
      const toml::table& table = as_table(tables.get(z), path);
      only_known_keys(table, path, ZONE_SOLVER_KEYS, "a zone solver");
      SolverVariant& v = solvers[z];
      v.target = number_at(table, path, "target");
      v.tolerance = number_at(table, path, "tolerance");
      v.upper_start = number_at(table, path, "upper_start");
      require_positive(v.tolerance, path + ".tolerance");
      require_positive(v.upper_start, path + ".upper_start");
    }
  }

  void read_curves(const toml::table& reservoir, const std::string& reservoir_path,
                   std::array<CurveGenes, 4>& curves) {
    const std::string key = key_in(reservoir_path, "curve");
    const toml::array& tables =
        array_at(reservoir, reservoir_path, "curve", "an array of tables ([[" + key + "]])");
    if (!holds(tables, key, curves.size(), "tables")) return;
    for (std::size_t c = 0; c < tables.size(); ++c) {
      const std::string path = element_of(key, c);
      curves[c] = read_curve(as_table(tables.get(c), path), path);
    }
  }

  CurveGenes read_curve(const toml::table& table, const std::string& path) {
    only_known_keys(table, path, CURVE_KEYS, "a curve");
    const std::array<double, 3> level_low = read_three(table, path, "level_low");
    const std::array<double, 3> level_high = read_three(table, path, "level_high");
    const std::array<double, 3> day_low = read_three(table, path, "day_low");
    const std::array<double, 3> day_high = read_three(table, path, "day_high");
    CurveGenes genes;
    for (std::size_t j = 0; j < 3; ++j) {
      const std::string day_low_key = element_of(path + ".day_low", j);
      const std::string day_high_key = element_of(path + ".day_high", j);
      require_not_below(level_high[j], element_of(path + ".level_high", j), level_low[j],
                        element_of("level_low", j));
      if (day_low[j] < 1.0) {
        refuse(day_low_key + " " + number_text(day_low[j]) + " lies before day 1");
      }
      if (day_high[j] > CURVE_DAY_LAST) {
        refuse(day_high_key + " " + number_text(day_high[j]) + " lies beyond day " +
               std::to_string(CURVE_DAY_LAST));
      }
      require_not_below(day_high[j], day_high_key, day_low[j], element_of("day_low", j));
      genes.level[j] = {level_low[j], level_high[j]};
      genes.day[j] = {day_low[j], day_high[j]};
    }
    return genes;
  }

  std::array<double, 3> read_three(const toml::table& table, const std::string& path,
                                   std::string_view key) {
    const std::string name = key_in(path, key);
    const toml::array& values = array_at(table, path, key, "an array of 3 numbers");
    std::array<double, 3> result{};
    if (!holds(values, name, result.size(), "values")) return result;
    for (std::size_t j = 0; j < result.size(); ++j) {
      result[j] = number(values.get(j), element_of(name, j));
    }
    return result;
  }

  std::string name_;
  std::string refusal_;
  // The stand-ins read in place of a missing or mistyped table or array.
  const toml::table empty_table_;
  const toml::array empty_array_;
};

std::string syntax_refusal(const std::string& name, const toml::parse_error& error) {
  const toml::source_position& at = error.source().begin;
  return message_name(name) + ": line " + std::to_string(at.line) + ", column " +
         std::to_string(at.column) + ": " + printable_text(error.description());
}

}  // namespace

std::string description_size_refusal(const std::string& name, std::uintmax_t bytes) {
  return message_name(name) + ": holds " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(MAX_DESCRIPTION_BYTES) + " (1 MiB) a cascade description may hold";
}

std::optional<Failure> read_description_text(std::string_view text, const std::string& name,
                                             CascadeDescription& out) {
  if (text.size() > MAX_DESCRIPTION_BYTES) {
    return Failure{FailureKind::not_input, description_size_refusal(name, text.size())};
  }
  toml::table file;
  try {
    file = toml::parse(without_byte_order_mark(text), std::string_view(name));
  } catch (const toml::parse_error& error) {
    return Failure{FailureKind::malformed, syntax_refusal(name, error)};
  }
  out = CascadeDescription{};
  DescriptionReader reader(name);
  reader.read(file, out);
  if (!reader.refusal().empty()) return Failure{FailureKind::malformed, reader.refusal()};
  out.source = name;
  complete_description(out);
  return std::nullopt;
}

}  // namespace cascade
