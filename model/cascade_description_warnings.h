// What a cascade description may hold but a planner would want to hear about:
// the warnings that rulecheck prints for cascade.toml. The programs accept
// such a description; rulecheck names the key, so that a value that later
// drives the model out of range ("run rulecheck on it") is found there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cascade_description.h"

namespace cascade {

// The bounds of what a real cascade has. A value beyond them is a unit slip
// or a stray number: the model takes it, and from far enough beyond (a head
// loss of 1e308 m, a weight of 1e308) its objectives are no numbers.
namespace plausible {
inline constexpr double LARGEST_FLOW = 1e6;  // m3/s: no river carries more
// m: the heights at which reservoirs lie, from below the lowest shore on
// earth to above its highest mountain.
inline constexpr double LOWEST_LEVEL = -500.0;
inline constexpr double HIGHEST_LEVEL = 9000.0;
inline constexpr double LARGEST_STORAGE = 1e6;  // 10^6 m3: five times the largest reservoir
inline constexpr double LARGEST_OUTPUT = 1e5;   // MW: four times the largest station
// kW per m3/s and m of head: all the power that falling water gives (water's
// weight, 9.81 kN per m3, at an efficiency of 1), and half of it.
inline constexpr double WATER_POWER = 9.81;
inline constexpr double LEAST_OUTPUT_COEFFICIENT = WATER_POWER / 2;
inline constexpr double LARGEST_PRICE = 1e3;  // p.u.: a thousand times the base price
// 100 GWh a day: 1 PWh a day, more than ten times the world's consumption.
inline constexpr double LARGEST_MARKET_ENERGY = 1e4;
// 100 GWh a day: LARGEST_OUTPUT all day long, the most a cascade can sell.
inline constexpr double LARGEST_CASCADE_ENERGY = 24.0;
// p.u. per 100 GWh (and per (100 GWh)^2): a price rising by a thousand
// times the base price over 100 GWh.
inline constexpr double LARGEST_PRICE_SLOPE = 1e3;
}  // namespace plausible

// Of each kind of warning, at most this many are listed; one more line says
// how many there are in all.
inline constexpr std::size_t WARNINGS_SHOWN_PER_KIND = 5;

// The warnings of `d`, one line each, naming the key (the caller names the
// file): scenario weights that do not add up to 1 (the weighted sums are not
// divided by their total); numbers that the model takes to agree with others
// but do not, each warning naming both keys: an initial level or a summer
// level outside the May-September bounds of its reservoir, a full level
// outside the October-December bounds, a curve anchor whose levels reach
// beyond the bounds of the days it may fall on, reservoir 1's zone-5 floor
// outside its October-December bounds; typical-year spans that overlap (a
// day counts for the first), a scenario of weight 0 or above 1, demand
// levels that do not rise with the scenario number, and every number outside
// the bounds of `plausible` for what it is (a level, a flow, an output, an
// output coefficient, a price, a market's energy). Of each kind the first
// WARNINGS_SHOWN_PER_KIND are listed and then their count; overlapping spans
// are counted in O(n log n) without being listed, so that a description of
// any size gives a few lines.
std::vector<std::string> description_warnings(const CascadeDescription& d);

}  // namespace cascade
