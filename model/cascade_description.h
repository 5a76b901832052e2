// The numbers that describe the cascade: its period, market, scenarios,
// reservoirs with their stations and bounds, release solvers and the gene
// table. The structure (three reservoirs in a row, four rule curves for each
// upper one, the zone logic of the daily operation) is the model's; these
// numbers are the planner's. They come from the data folder's cascade.toml
// or, without one, from built_in_description(), and are read-only once loaded.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace cascade {

// Days of a period by their index (0 = 1 May of the first year), both ends included.
struct DaySpan {
  int first = 0;
  int last = 0;
};

constexpr int TYPICAL_YEARS = 3;

// Whole hydrological years from 1 May of first_year to 30 April of first_year + years.
struct PeriodDescription {
  int first_year = 0;
  int years = 0;
  // The days whose revenue the simulator's summary adds up for each typical
  // year; a day in several spans counts for the first.
  std::array<std::vector<DaySpan>, TYPICAL_YEARS> typical_years;
};

// The price-elastic market and the firm-output contract.
struct MarketDescription {
  double demand_slope = 0.0;
  double price_floor = 0.0;
  double price_cap = 0.0;
  double contract_energy = 0.0;  // 100 GWh a day
  double contract_price = 0.0;   // p.u.
  double firm_output = 0.0;      // MW
  double supply_offset_base = 0.0;
  double sx_weight = 0.0;
  double supply_quadratic = 0.0;
  double supply_linear = 0.0;
  double clearing_step = 0.0;
  int clearing_max_steps = 0;
  // contract_energy * contract_price, formed once when the description is made.
  double contract_value = 0.0;
};

// The most market scenarios a description may have. rulesim writes four
// series files and keeps a day's price gap per scenario, so a run's files and
// memory grow with the count; a market is described by a handful.
constexpr int MAX_SCENARIOS = 100;

struct ScenarioDescription {
  double weight = 0.0;
  double demand_level = 0.0;
};

// The levels between which the daily operation holds a reservoir's
// end-of-day level in one season window, in m.
struct LevelBounds {
  double upper;
  double lower;
};

// The release at which a station's daily output meets a target output. The
// station's output coefficient and head loss travel with it, so that the
// search reads everything it needs from one place.
struct SolverVariant {
  int station = 0;           // reservoir 1 or 2
  double target = 0.0;       // MW
  double tolerance = 0.0;    // MW
  double upper_start = 0.0;  // upper end of the starting bracket, m3/s
  double output_coefficient = 0.0;
  double head_loss = 0.0;  // m
  int max_iterations = 0;
  double negative_fallback = 0.0;  // m3/s: tried instead of a negative release
};

// How gene g in [0, 1] maps onto an anchor: low + (high - low) * g.
struct GeneRange {
  double low = 0.0;
  double high = 0.0;
};

// The three level genes and three day genes of one rule curve, in gene order.
struct CurveGenes {
  std::array<GeneRange, 3> level{};
  std::array<GeneRange, 3> day{};
};

constexpr int ZONES = 5;

struct ReservoirDescription {
  double initial_storage = 0.0;  // 10^6 m3
  double initial_level = 0.0;    // m
  double output_coefficient = 0.0;
  double head_loss = 0.0;           // m
  double min_release = 0.0;         // m3/s; reservoirs 1 and 2
  double substitute_release = 0.0;  // m3/s, for a release the level bound would make negative
  LevelBounds may_sep{}, oct_dec{}, jan_apr{};
  // Reservoirs 1 and 2: the level through which the rule curves pass in
  // summer and the full level, m; the solver of each zone 1..5 (index 0..4);
  // the genes of curves 1..4 (index 0..3).
  double summer_level = 0.0;
  double full_level = 0.0;
  std::array<SolverVariant, ZONES> zone_solver{};
  std::array<CurveGenes, 4> curve{};
};

struct CascadeDescription {
  PeriodDescription period;
  MarketDescription market;
  std::vector<ScenarioDescription> scenarios;       // scenario k at [k - 1]; 1..MAX_SCENARIOS
  std::array<ReservoirDescription, 4> reservoir{};  // 1..3; index 0 unused
  // Reservoir 1 releases nothing in zone 5 in October-December below this level, m.
  double oct_dec_zone5_floor = 0.0;
  int solver_max_iterations = 0;
  double solver_negative_fallback = 0.0;  // m3/s
  // Where the numbers came from: the file's path and a checksum of its
  // bytes, or "built-in".
  std::string source = "built-in";
  std::string checksum;

  int scenario_count() const { return static_cast<int>(scenarios.size()); }
  double scenario_weight(int k) const { return scenarios[k - 1].weight; }
};

// The numbers the model has always used: twelve years from 1 May 2008, six scenarios.
const CascadeDescription& built_in_description();

// Sets what follows from the numbers read: the contract value and each
// solver's station, output coefficient, head loss, iteration limit and
// negative fallback.
void complete_description(CascadeDescription& description);

// Days of calendar year y by the Gregorian rule.
int calendar_year_length(int year);

// Days of the period.
int period_days(const PeriodDescription& period);

// The scenario weights added in scenario order (0.9973 built in); the weighted
// sums are not divided by it.
double scenario_weight_sum(const CascadeDescription& description);

// "built-in", or the file (as message_name shows it: a name with a line feed
// or a control character in quotes, escaped) and its checksum: what a result
// was computed with, for a message or a comment line of a result.
std::string description_label(const CascadeDescription& description);

}  // namespace cascade
