#include "scenario_discovery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace cascade {

namespace {

constexpr std::array<const char*, FACTOR_COUNT> FACTOR_WORDS = {
    "the inflow scale", "the season shift", "the spread", "the market level"};
constexpr std::array<const char*, FACTOR_COUNT> FACTOR_UNITS = {"", "days", "", ""};

std::string dimension_words(int d) {
  return d < FACTOR_COUNT ? FACTOR_WORDS[d] : FEATURE_WORDS[d - FACTOR_COUNT];
}

std::string with_unit(double value, int d) {
  const std::string unit = d < FACTOR_COUNT ? FACTOR_UNITS[d] : FEATURE_UNITS[d - FACTOR_COUNT];
  return planner_number(value) + (unit.empty() ? "" : " " + unit);
}

std::string percent(double share) {
  return std::to_string(static_cast<long long>(std::lround(share * 100.0))) + " %";
}

// "the dry season's mean inflow to reservoir 1 at most 4,210 m3/s".
std::string limit_words(const PrimBox& box, int d) {
  const bool low = std::isfinite(box.low[d]), high = std::isfinite(box.high[d]);
  std::string words = dimension_words(d);
  if (low && high)
    return words + " between " + with_unit(box.low[d], d) + " and " + with_unit(box.high[d], d);
  if (low) return words + " at least " + with_unit(box.low[d], d);
  return words + " at most " + with_unit(box.high[d], d);
}

// "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

// The step of the trajectory the settings choose, and how.
std::pair<int, BoxChoice> chosen_step(const std::vector<PrimBox>& trajectory,
                                      const DiscoverySettings& settings) {
  const int last = static_cast<int>(trajectory.size()) - 1;
  if (settings.step) {
    if (*settings.step > last) return {last, BoxChoice::last_step};
    return {*settings.step, BoxChoice::step};
  }
  const int holding = box_holding_density(trajectory, settings.density);
  if (holding >= 0) return {holding, BoxChoice::holding_density};
  return {densest_box(trajectory), BoxChoice::densest};
}

std::string choice_words(const Discovery& d, const DiscoverySettings& s) {
  const int steps = static_cast<int>(d.trajectory.size()) - 1;
  const std::string peeling = "peeling " + percent(s.prim.alpha) +
                              " of the box's records at a time, down to " +
                              percent(s.prim.min_share) + " of all records";
  const std::string of_steps =
      "step " + std::to_string(d.chosen_step) + " of " + std::to_string(steps);
  std::string how;
  switch (d.choice) {
    case BoxChoice::holding_density:
      how = "The box is the largest one of the trajectory (" + peeling +
            ") from which on the density stays at or above " + percent(s.density) + " (" +
            of_steps + ")";
      break;
    case BoxChoice::densest:
      how = "No box of the trajectory (" + peeling + ") reaches a density of " +
            percent(s.density) + "; the box is the densest one (" + of_steps + ")";
      break;
    case BoxChoice::step:
      how = "The box is " + of_steps + " of the trajectory (" + peeling + "), as --box asked";
      break;
    case BoxChoice::last_step:
      how = "The trajectory (" + peeling + ") ends before step " + std::to_string(*s.step) +
            ", which --box asked for; the box is its last one (" + of_steps + ")";
      break;
    case BoxChoice::no_miss:
    case BoxChoice::all_missed:
      return "";
  }
  if (d.widened) {
    how += ", then widened by pasting where that raised its density";
  } else if (s.paste) {
    how += "; pasting found no side to widen";
  }
  how += ".";
  if (!d.lifted.empty()) {
    std::vector<std::string> names;
    for (const LiftedRestriction& l : d.lifted) names.push_back(dimension_words(l.dimension));
    how += " Restrictions with a quasi-p-value above " + planner_number(s.max_p) +
           " were lifted as likely chance: " + listed(names) + ".";
  }
  return how;
}

}  // namespace

std::string dimension_column(int d) {
  return d < FACTOR_COUNT ? factor_column(static_cast<Factor>(d))
                          : FEATURE_COLUMNS[d - FACTOR_COUNT];
}

std::vector<double> discovery_values(const RecordTable& table) {
  const auto records = static_cast<std::size_t>(table.records());
  std::vector<double> values(records * DISCOVERY_DIMENSIONS);
  for (std::size_t r = 0; r < records; ++r) {
    for (int k = 0; k < FACTOR_COUNT; ++k) values[k * records + r] = table.factors[r][k];
    for (int f = 0; f < FEATURE_COUNT; ++f)
      values[(FACTOR_COUNT + f) * records + r] = table.features[r][f];
  }
  return values;
}

Discovery discover(std::span<const double> values, std::span<const unsigned char> missed,
                   int position, const DiscoverySettings& settings) {
  const PrimData data{static_cast<int>(missed.size()), DISCOVERY_DIMENSIONS, values, missed};
  Discovery d;
  d.position = position;
  d.records = data.cases;
  d.trajectory = peeling_trajectory(data, settings.prim);
  d.misses = d.trajectory.front().hits;
  if (d.misses == 0) {
    d.choice = BoxChoice::no_miss;
    d.box = d.trajectory.front();
    d.quasi_p.assign(DISCOVERY_DIMENSIONS, 1.0);
    return d;
  }
  if (d.misses == d.records) {
    d.choice = BoxChoice::all_missed;
    d.chosen_step = 0;
    d.box = d.trajectory.front();
    d.quasi_p.assign(DISCOVERY_DIMENSIONS, 1.0);
    return d;
  }
  std::tie(d.chosen_step, d.choice) = chosen_step(d.trajectory, settings);
  PrimBox box = d.trajectory[d.chosen_step];
  if (settings.paste) {
    const int before = box.cases;
    box = pasted(data, box, settings.prim.alpha);
    d.widened = box.cases != before;
  }
  d.box = lift_weak_restrictions(data, std::move(box), settings.max_p, d.lifted);
  d.quasi_p = quasi_p_values(data, d.box);
  return d;
}

std::string discovery_summary(const Discovery& d, const DiscoverySettings& s,
                              const std::string& require) {
  const std::string who = "Candidate " + std::to_string(d.position);
  const std::string thresholds = "the thresholds (" + require + ")";
  if (d.choice == BoxChoice::no_miss)
    return who + " meets " + thresholds + " in all " + std::to_string(d.records) +
           " records: there are no misses to explain.";
  if (d.choice == BoxChoice::all_missed)
    return who + " misses " + thresholds + " in every one of the " + std::to_string(d.records) +
           " records: no condition sets its misses apart.";
  std::string text = who + " misses " + thresholds + " in " + std::to_string(d.misses) + " of " +
                     std::to_string(d.records) + " records (" +
                     percent(static_cast<double>(d.misses) / d.records) + "). ";
  std::vector<std::string> limits;
  for (int k = 0; k < DISCOVERY_DIMENSIONS; ++k)
    if (d.box.restricted(k)) limits.push_back(limit_words(d.box, k));
  if (limits.empty()) {
    text += d.lifted.empty() ? "No condition raises that share: the box is every record."
                             : "None of the box's limits holds up against chance: the box is "
                               "every record.";
  } else {
    text += "It misses them in " + percent(d.box.density) + " of the " +
            std::to_string(d.box.cases) + " records with " + listed(limits) +
            "; these records hold " + percent(d.box.coverage) + " of all misses.";
  }
  return text + " " + choice_words(d, s);
}

std::string planner_number(double value) {
  if (!std::isfinite(value)) return value > 0 ? "infinity" : "-infinity";
  if (value == 0.0) return "0";
  // Three significant digits: rounded at the digit they end on.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::max(0, 2 - magnitude);
  const double unit = std::pow(10.0, std::max(0, magnitude - 2));
  const double rounded = decimals > 0 ? value : std::round(value / unit) * unit;
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals)
          .ptr;
  std::string text(buffer, end);
  if (decimals > 0) {  // no trailing zeros after the point
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  }
  const std::size_t sign = text.front() == '-' ? 1 : 0;
  for (int i = static_cast<int>(text.size()) - 3; i > static_cast<int>(sign); i -= 3)
    text.insert(static_cast<std::size_t>(i), 1, ',');
  return text;
}

}  // namespace cascade
