// Scenario discovery for one candidate: the records it misses its thresholds
// on, described by PRIM (prim.h) over the records' factors and features; the
// box chosen from the peeling trajectory, pasted when asked, its weak
// restrictions lifted; and a paragraph saying so in a planner's words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "prim.h"
#include "records_file.h"

namespace cascade {

// The dimensions PRIM looks at: the four factors, then the eight features.
constexpr int DISCOVERY_DIMENSIONS = FACTOR_COUNT + FEATURE_COUNT;
// The dimension's column in the records file ("season_shift", "dry_season_mean_1").
std::string dimension_column(int d);

// The values of every record on every dimension, as PrimData takes them:
// [d * records + r].
std::vector<double> discovery_values(const RecordTable& table);

struct DiscoverySettings {
  PrimSettings prim;
  bool paste = false;
  // The box: the largest from which on the density stays at or above
  // `density`, or the box of peeling step `step` when given.
  double density = 0.8;
  std::optional<int> step;
  double max_p = 0.05;  // restrictions of a higher quasi-p-value are lifted
};

// How the box was chosen.
enum class BoxChoice {
  holding_density,  // the largest box whose density stays at or above the level
  densest,          // no box reaches the level: the densest
  step,             // the step asked for
  last_step,        // the step asked for lies beyond the trajectory: its last box
  no_miss,          // the candidate misses on no record: no box
  all_missed,       // it misses on every record: the box of all records
};

struct Discovery {
  int position = 0;
  int records = 0;
  int misses = 0;
  std::vector<PrimBox> trajectory;
  BoxChoice choice = BoxChoice::no_miss;
  int chosen_step = -1;         // of the trajectory; -1 without a box
  PrimBox box;                  // the box as reported: pasted when asked, weak restrictions lifted
  std::vector<double> quasi_p;  // of each dimension of `box` (1 where it is not restricted)
  std::vector<LiftedRestriction> lifted;
  bool widened = false;  // pasting made the box larger
};

// The discovery for the candidate at `position`, missed[r] = 1 where it
// misses on record r. `values` as discovery_values gives them.
Discovery discover(std::span<const double> values, std::span<const unsigned char> missed,
                   int position, const DiscoverySettings& settings);

// The paragraph for the planner: how often the candidate misses, where its
// misses gather (the box's limits, density and coverage) and how the box was
// chosen. `require` is the thresholds as --require gave them.
std::string discovery_summary(const Discovery& discovery, const DiscoverySettings& settings,
                              const std::string& require);

// A number for a planner: three significant digits, thousands separated by
// commas ("4,210", "0.873", "12").
std::string planner_number(double value);

}  // namespace cascade
