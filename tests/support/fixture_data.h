// A small, hand-made data set of the cascade for the model tests: straight
// station curves and smooth seasonal inflows, so that tests can reason about
// levels and releases.
#pragma once

#include <filesystem>
#include <vector>

#include "cascade_data.h"
#include "rule_curves.h"

namespace cascade::testing {

// Straight table through (x0, y0) and (x1, y1) with `n` evenly spaced points.
CurveTable straight_table(int n, double x0, double y0, double x1, double y1);

// A complete data set: every table with the row count of its file, daily
// series that vary over the season and from year to year, for the built-in
// description or the period and scenarios of `description`.
CascadeData fixture_data();
CascadeData fixture_data(const CascadeDescription& description);

// Writes `data` as the 17 data files (tab separated) into `dir`; not its
// description.
void write_data_set(const CascadeData& data, const std::filesystem::path& dir);

// The release solver of zone 1..5 of reservoir 1 or 2 in the built-in
// description, and all ten of them (reservoir 1's first).
const SolverVariant& built_in_solver(int reservoir, int zone);
std::vector<SolverVariant> built_in_solvers();

// `count` rules of genes drawn uniformly from [0, 1], the same for the same seed.
std::vector<DecisionVector> random_rules(int count, unsigned seed);

// A fresh empty folder below the system's temporary folder.
std::filesystem::path fresh_temp_dir(const std::string& name);

}  // namespace cascade::testing
