#include "cascade_description_warnings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "message_text.h"

namespace cascade {
namespace {

// The key of element i (0-based) of the array at `path`, counted from 1 as a planner would.
std::string element_of(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i + 1) + "]";
}

std::string reservoir_key(int i) {
  return "reservoir" + std::to_string(i);
}

// The warnings of one kind: the first few in full and how many there are.
class WarningKind {
 public:
  // `plural` names the things warned about, for the count ("pairs of
  // spans that overlap"), after the key they are of when there is one.
  explicit WarningKind(std::string plural, std::string key = "")
      : plural_(std::move(plural)), key_(std::move(key)) {}

  void add(std::string text) {
    if (shown_.size() < WARNINGS_SHOWN_PER_KIND) shown_.push_back(std::move(text));
    ++count_;
  }
  // `count` warnings of this kind in all, of which those added are the first.
  void set_count(long long count) { count_ = count; }

  void append_to(std::vector<std::string>& warnings) const {
    warnings.insert(warnings.end(), shown_.begin(), shown_.end());
    if (count_ <= static_cast<long long>(shown_.size())) return;
    warnings.push_back((key_.empty() ? "" : key_ + ": ") + std::to_string(count_) + " " + plural_ +
                       " in all; the first " + std::to_string(shown_.size()) + " are listed above");
  }

 private:
  std::string plural_;
  std::string key_;
  std::vector<std::string> shown_;
  long long count_ = 0;
};

void warn_weight_sum(const CascadeDescription& d, std::vector<std::string>& warnings) {
  const double sum = scenario_weight_sum(d);
  if (std::fabs(sum - 1.0) <= 1e-12) return;
  warnings.push_back("scenario.weight: the scenario weights add up to " + message_number(sum) +
                     ", not 1; the objectives' weighted sums are not divided by it");
}

// --- The description's numbers against each other, where the model takes
// one for granted from another.

// The key of a season window's bound: "reservoir1.may_sep.upper_level".
std::string bound_key(int reservoir, const char* window, bool upper) {
  return reservoir_key(reservoir) + "." + window + (upper ? ".upper_level" : ".lower_level");
}

// A level that the model uses within a season window, against that window's
// bounds: the warning names both keys and says what the model does there.
struct WindowLevel {
  std::string key;
  double level;
  int reservoir;
  const char* window;  // "may_sep", "oct_dec"
  const LevelBounds* bounds;
  const char* where;  // when the model uses the level: "the period starts on 1 May"
};

void warn_level_in_window(const WindowLevel& w, std::vector<std::string>& warnings) {
  const bool above = w.level > w.bounds->upper;
  if (!above && w.level >= w.bounds->lower) return;
  warnings.push_back(w.key + " " + message_number(w.level) +
                     (above ? " lies above " : " lies below ") +
                     bound_key(w.reservoir, w.window, above) + " " +
                     message_number(above ? w.bounds->upper : w.bounds->lower) + ": " + w.where +
                     ", when the daily operation holds the level " +
                     (above ? "at " + message_number(w.bounds->upper) + " m at most"
                            : "at " + message_number(w.bounds->lower) + " m at least"));
}

// The first day (1 May) lies in May-September; the rule curves hold the
// summer level in June and July and rise to the full level in August, from
// which they fall towards their autumn anchors.
void warn_fixed_levels(const CascadeDescription& d, std::vector<std::string>& warnings) {
  for (int i = 1; i <= 3; ++i) {
    const ReservoirDescription& r = d.reservoir[i];
    const std::string path = reservoir_key(i);
    warn_level_in_window({path + ".initial_level", r.initial_level, i, "may_sep", &r.may_sep,
                          "the period starts on 1 May"},
                         warnings);
    if (i == 3) continue;
    warn_level_in_window({path + ".summer_level", r.summer_level, i, "may_sep", &r.may_sep,
                          "rule curves 1 and 2 hold the summer level in June and July"},
                         warnings);
    warn_level_in_window({path + ".full_level", r.full_level, i, "oct_dec", &r.oct_dec,
                          "the rule curves come down from the full level in the autumn"},
                         warnings);
  }
  const ReservoirDescription& r1 = d.reservoir[1];
  const double floor = d.oct_dec_zone5_floor;
  if (floor > r1.oct_dec.upper) {
    warnings.push_back("reservoir1.oct_dec_zone5_floor " + message_number(floor) + " lies above " +
                       bound_key(1, "oct_dec", true) + " " + message_number(r1.oct_dec.upper) +
                       ": reservoir 1 never releases in zone 5 from October to December");
  } else if (floor < r1.oct_dec.lower) {
    warnings.push_back("reservoir1.oct_dec_zone5_floor " + message_number(floor) + " lies below " +
                       bound_key(1, "oct_dec", false) + " " + message_number(r1.oct_dec.lower) +
                       ": the level never falls below it, so the floor never stops a zone-5 "
                       "release");
  }
}

// A season window and its bounds.
struct Window {
  const char* name;
  const LevelBounds* bounds;
};

// The season windows that days `first` .. `last` of the calendar year (1 =
// 1 January) fall in, in a common or a leap year: January-April ends on day
// 120 or 121, May-September on day 273 or 274.
std::vector<Window> windows_of_days(const ReservoirDescription& r, int first, int last) {
  std::vector<Window> windows;
  if (first <= 121) windows.push_back({"jan_apr", &r.jan_apr});
  if (first <= 274 && last >= 121) windows.push_back({"may_sep", &r.may_sep});
  if (last >= 274) windows.push_back({"oct_dec", &r.oct_dec});
  return windows;
}

// The range of an anchor's levels against the bounds of the days it may fall
// on: a curve above every level held there (or below every one) makes its
// zones meet there, whatever the genes.
void warn_anchor(const std::string& curve, std::size_t j, const GeneRange& level,
                 const GeneRange& days, int reservoir, const ReservoirDescription& r,
                 WarningKind& kind) {
  const std::vector<Window> windows =
      windows_of_days(r, static_cast<int>(days.low), static_cast<int>(days.high));
  if (windows.empty()) return;
  const Window* highest = &windows.front();
  const Window* lowest = &windows.front();
  for (const Window& w : windows) {
    if (w.bounds->upper > highest->bounds->upper) highest = &w;
    if (w.bounds->lower < lowest->bounds->lower) lowest = &w;
  }
  const std::string day_range = message_number(days.low) + " .. " + message_number(days.high);
  if (level.high > highest->bounds->upper) {
    kind.add(element_of(curve + ".level_high", j) + " " + message_number(level.high) +
             " lies above " + bound_key(reservoir, highest->name, true) + " " +
             message_number(highest->bounds->upper) +
             ", the highest level held on the anchor's days " + day_range +
             ": the zone above the curve is out of reach there");
  }
  if (level.low < lowest->bounds->lower) {
    kind.add(element_of(curve + ".level_low", j) + " " + message_number(level.low) +
             " lies below " + bound_key(reservoir, lowest->name, false) + " " +
             message_number(lowest->bounds->lower) +
             ", the lowest level held on the anchor's days " + day_range +
             ": the zone below the curve is out of reach there");
  }
}

void warn_curve_anchors(const CascadeDescription& d, std::vector<std::string>& warnings) {
  WarningKind kind("curve anchors beyond the level bounds of their days");
  for (int i = 1; i <= 2; ++i) {
    const ReservoirDescription& r = d.reservoir[i];
    for (std::size_t c = 0; c < r.curve.size(); ++c) {
      const std::string curve = element_of(reservoir_key(i) + ".curve", c);
      for (std::size_t j = 0; j < r.curve[c].level.size(); ++j)
        warn_anchor(curve, j, r.curve[c].level[j], r.curve[c].day[j], i, r, kind);
    }
  }
  kind.append_to(warnings);
}

// --- Typical-year spans that overlap.

struct PlacedSpan {
  DaySpan span;
  std::size_t year = 0;   // 0-based
  std::size_t index = 0;  // within its year, 0-based
  std::size_t order = 0;  // in the file
};

std::string span_text(const PlacedSpan& s) {
  return element_of(element_of("period.typical_years", s.year), s.index) + " [" +
         std::to_string(s.span.first) + ", " + std::to_string(s.span.last) + "]";
}

// The span that comes later in the file is named first, as the one whose days
// count for the other.
std::string overlap_text(const PlacedSpan& a, const PlacedSpan& b) {
  const PlacedSpan& later = a.order > b.order ? a : b;
  const PlacedSpan& earlier = a.order > b.order ? b : a;
  return span_text(later) + " overlaps " + span_text(earlier) +
         "; the days of both count for the first";
}

std::vector<PlacedSpan> spans_by_first_day(const PeriodDescription& period) {
  std::vector<PlacedSpan> spans;
  for (std::size_t y = 0; y < period.typical_years.size(); ++y) {
    const std::vector<DaySpan>& year = period.typical_years[y];
    for (std::size_t s = 0; s < year.size(); ++s) spans.push_back({year[s], y, s, spans.size()});
  }
  std::stable_sort(spans.begin(), spans.end(), [](const PlacedSpan& a, const PlacedSpan& b) {
    return a.span.first < b.span.first;
  });
  return spans;
}

// The pairs of spans that share a day. Taken by first day, a span overlaps
// every earlier one but those that end before it starts, which a binary
// search among the sorted last days counts: O(n log n) for n spans. The
// examples are the first overlaps met in day order, each with the earlier
// span that reaches farthest.
void warn_overlapping_spans(const CascadeDescription& d, std::vector<std::string>& warnings) {
  const std::vector<PlacedSpan> spans = spans_by_first_day(d.period);
  std::vector<int> last_days;
  for (const PlacedSpan& s : spans) last_days.push_back(s.span.last);
  std::sort(last_days.begin(), last_days.end());
  WarningKind overlaps("pairs of spans that overlap", "period.typical_years");
  long long pairs = 0;
  std::size_t farthest = 0;
  for (std::size_t p = 0; p < spans.size(); ++p) {
    const int first = spans[p].span.first;
    const auto ended = std::lower_bound(last_days.begin(), last_days.end(), first);
    pairs += static_cast<long long>(p) - (ended - last_days.begin());
    if (p > 0 && spans[farthest].span.last >= first) {
      overlaps.add(overlap_text(spans[farthest], spans[p]));
    }
    if (p == 0 || spans[p].span.last > spans[farthest].span.last) farthest = p;
  }
  overlaps.set_count(pairs);
  overlaps.append_to(warnings);
}

void warn_scenarios(const CascadeDescription& d, std::vector<std::string>& warnings) {
  WarningKind nothing("scenarios of weight 0", "scenario.weight");
  WarningKind falling("demand levels that do not rise", "scenario.demand_level");
  for (std::size_t k = 0; k < d.scenarios.size(); ++k) {
    const std::string path = element_of("scenario", k);
    if (d.scenarios[k].weight == 0.0) {
      nothing.add(path + ".weight is 0: the scenario counts for nothing in the objectives");
    }
    if (k == 0 || d.scenarios[k].demand_level > d.scenarios[k - 1].demand_level) continue;
    falling.add(path + ".demand_level " + message_number(d.scenarios[k].demand_level) +
                " does not rise above " + element_of("scenario", k - 1) + ".demand_level " +
                message_number(d.scenarios[k - 1].demand_level));
  }
  nothing.append_to(warnings);
  falling.append_to(warnings);
}

// --- Numbers beyond what a real cascade has.

// What a number of the description is, the bounds of its plausible values
// and why a value beyond them is most likely a slip.
struct Quantity {
  const char* plural;  // for the count: "levels outside ..."
  const char* unit;    // after the bound: "m", "m3/s"
  double lowest;
  double highest;
  const char* below;  // why a value below `lowest` is no cascade's
  const char* above;  // ... and above `highest`
};

const Quantity LEVEL{"levels outside -500 .. 9000 m",
                     "m",
                     plausible::LOWEST_LEVEL,
                     plausible::HIGHEST_LEVEL,
                     "lower than any shore on earth (a unit slip or a stray value?)",
                     "higher than any mountain on earth (a unit slip or a stray value?)"};
const Quantity HEAD_LOSS{"head losses above 9500 m",
                         "m",
                         0.0,
                         plausible::HIGHEST_LEVEL - plausible::LOWEST_LEVEL,
                         "",
                         "more than any head on earth (a unit slip or a stray value?)"};
const Quantity FLOW{"flows above 1000000 m3/s",
                    "m3/s",
                    0.0,
                    plausible::LARGEST_FLOW,
                    "",
                    "more than any river carries (a unit slip or a stray value?)"};
const Quantity STORAGE{"storages above 1000000 (10^6 m3)",
                       "(10^6 m3)",
                       0.0,
                       plausible::LARGEST_STORAGE,
                       "",
                       "five times the largest reservoir on earth (a unit slip or a stray value?)"};
const Quantity OUTPUT{
    "outputs outside 0 .. 100000 MW",
    "MW",
    0.0,
    plausible::LARGEST_OUTPUT,
    "a station gives no negative output (a sign slip?)",
    "four times the output of the largest station on earth (a unit slip or a stray value?)"};
const Quantity OUTPUT_COEFFICIENT{
    "output coefficients outside 4.905 .. 9.81 kW per m3/s and m of head",
    "kW per m3/s and m of head",
    plausible::LEAST_OUTPUT_COEFFICIENT,
    plausible::WATER_POWER,
    "the station would turn less than half the power of its water into output (a unit slip or a "
    "stray value?)",
    "more power than falling water gives, an efficiency above 1 (a unit slip or a stray value?)"};
const Quantity PRICE{
    "prices outside -1000 .. 1000 p.u.",
    "p.u.",
    -plausible::LARGEST_PRICE,
    plausible::LARGEST_PRICE,
    "a negative price of a thousand times the base price (a unit slip or a stray value?)",
    "a thousand times the base price (a unit slip or a stray value?)"};
const Quantity PRICE_SLOPE{"price slopes above 1000",
                           "",
                           0.0,
                           plausible::LARGEST_PRICE_SLOPE,
                           "",
                           "a price rising by a thousand times the base price over 100 GWh (a unit "
                           "slip or a stray value?)"};
const Quantity MARKET_ENERGY{
    "market energies outside -10000 .. 10000 (100 GWh a day)",
    "(100 GWh a day)",
    -plausible::LARGEST_MARKET_ENERGY,
    plausible::LARGEST_MARKET_ENERGY,
    "ten times the world's consumption of a day, negative (a unit slip or a stray value?)",
    "ten times the world's consumption of a day (a unit slip or a stray value?)"};
const Quantity CASCADE_ENERGY{
    "contract energies above 24 (100 GWh a day)",
    "(100 GWh a day)",
    0.0,
    plausible::LARGEST_CASCADE_ENERGY,
    "",
    "what 100,000 MW give all day, more than a cascade sells (a unit slip or a stray value?)"};
const Quantity WEIGHT{"scenario weights above 1",
                      "",
                      0.0,
                      1.0,
                      "",
                      "a scenario's weight is its share of the objectives, at most 1"};

// Every number of the description that has a plausible range, with its key.
struct Number {
  std::string key;
  double value;
  const Quantity* quantity;
};

void add_market_numbers(const MarketDescription& m, std::vector<Number>& numbers) {
  const auto add = [&](const char* key, double value, const Quantity& q) {
    numbers.push_back({std::string("market.") + key, value, &q});
  };
  add("firm_output", m.firm_output, OUTPUT);
  add("demand_slope", m.demand_slope, PRICE_SLOPE);
  add("price_floor", m.price_floor, PRICE);
  add("price_cap", m.price_cap, PRICE);
  add("contract_energy", m.contract_energy, CASCADE_ENERGY);
  add("contract_price", m.contract_price, PRICE);
  add("supply_offset_base", m.supply_offset_base, MARKET_ENERGY);
  add("supply_quadratic", m.supply_quadratic, PRICE_SLOPE);
  add("supply_linear", m.supply_linear, PRICE_SLOPE);
  add("clearing_step", m.clearing_step, MARKET_ENERGY);
}

void add_upper_reservoir_numbers(const ReservoirDescription& r, const std::string& path,
                                 std::vector<Number>& numbers) {
  numbers.push_back({path + ".min_release", r.min_release, &FLOW});
  numbers.push_back({path + ".summer_level", r.summer_level, &LEVEL});
  numbers.push_back({path + ".full_level", r.full_level, &LEVEL});
  for (std::size_t z = 0; z < r.zone_solver.size(); ++z) {
    const std::string zone = element_of(path + ".zone_solver", z);
    numbers.push_back({zone + ".target", r.zone_solver[z].target, &OUTPUT});
    numbers.push_back({zone + ".tolerance", r.zone_solver[z].tolerance, &OUTPUT});
    numbers.push_back({zone + ".upper_start", r.zone_solver[z].upper_start, &FLOW});
  }
  for (std::size_t c = 0; c < r.curve.size(); ++c) {
    const std::string curve = element_of(path + ".curve", c);
    for (std::size_t j = 0; j < r.curve[c].level.size(); ++j) {
      numbers.push_back({element_of(curve + ".level_low", j), r.curve[c].level[j].low, &LEVEL});
      numbers.push_back({element_of(curve + ".level_high", j), r.curve[c].level[j].high, &LEVEL});
    }
  }
}

void add_reservoir_numbers(const CascadeDescription& d, int i, std::vector<Number>& numbers) {
  const ReservoirDescription& r = d.reservoir[i];
  const std::string path = reservoir_key(i);
  numbers.push_back({path + ".initial_storage", r.initial_storage, &STORAGE});
  numbers.push_back({path + ".initial_level", r.initial_level, &LEVEL});
  numbers.push_back({path + ".output_coefficient", r.output_coefficient, &OUTPUT_COEFFICIENT});
  numbers.push_back({path + ".head_loss", r.head_loss, &HEAD_LOSS});
  numbers.push_back({path + ".substitute_release", r.substitute_release, &FLOW});
  if (i == 1) numbers.push_back({path + ".oct_dec_zone5_floor", d.oct_dec_zone5_floor, &LEVEL});
  const std::pair<const char*, const LevelBounds*> windows[] = {
      {".may_sep", &r.may_sep}, {".oct_dec", &r.oct_dec}, {".jan_apr", &r.jan_apr}};
  for (const auto& [window, bounds] : windows) {
    numbers.push_back({path + window + ".upper_level", bounds->upper, &LEVEL});
    numbers.push_back({path + window + ".lower_level", bounds->lower, &LEVEL});
  }
  if (i < 3) add_upper_reservoir_numbers(r, path, numbers);
}

std::vector<Number> numbers_with_ranges(const CascadeDescription& d) {
  std::vector<Number> numbers;
  add_market_numbers(d.market, numbers);
  for (std::size_t k = 0; k < d.scenarios.size(); ++k) {
    const std::string path = element_of("scenario", k);
    numbers.push_back({path + ".weight", d.scenarios[k].weight, &WEIGHT});
    numbers.push_back({path + ".demand_level", d.scenarios[k].demand_level, &MARKET_ENERGY});
  }
  numbers.push_back({"solver.negative_fallback", d.solver_negative_fallback, &FLOW});
  for (int i = 1; i <= 3; ++i) add_reservoir_numbers(d, i, numbers);
  return numbers;
}

std::string beyond_text(const Number& n) {
  const Quantity& q = *n.quantity;
  const bool below = n.value < q.lowest;
  std::string text = n.key + " " + message_number(n.value) +
                     (below ? " lies below " : " lies above ") +
                     message_number(below ? q.lowest : q.highest);
  if (*q.unit != '\0') text += std::string(" ") + q.unit;
  return text + ": " + (below ? q.below : q.above);
}

void warn_implausible_numbers(const CascadeDescription& d, std::vector<std::string>& warnings) {
  const Quantity* const quantities[] = {&LEVEL,         &HEAD_LOSS,          &FLOW,  &STORAGE,
                                        &OUTPUT,        &OUTPUT_COEFFICIENT, &PRICE, &PRICE_SLOPE,
                                        &MARKET_ENERGY, &CASCADE_ENERGY,     &WEIGHT};
  const std::vector<Number> numbers = numbers_with_ranges(d);
  for (const Quantity* q : quantities) {
    WarningKind kind(q->plural);
    for (const Number& n : numbers) {
      if (n.quantity == q && (n.value < q->lowest || n.value > q->highest))
        kind.add(beyond_text(n));
    }
    kind.append_to(warnings);
  }
}

}  // namespace

std::vector<std::string> description_warnings(const CascadeDescription& d) {
  std::vector<std::string> warnings;
  warn_weight_sum(d, warnings);
  warn_fixed_levels(d, warnings);
  warn_curve_anchors(d, warnings);
  warn_overlapping_spans(d, warnings);
  warn_scenarios(d, warnings);
  warn_implausible_numbers(d, warnings);
  return warnings;
}

}  // namespace cascade
