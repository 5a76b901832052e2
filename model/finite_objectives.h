// Objectives that are not finite numbers. No rule has them on a data set of a
// real cascade: they come from values that drive the model out of range (a
// local inflow of 1e308 m3/s overflows the water balance and the levels become
// NaN). Every program refuses them with one message, naming the rule, rather
// than write them, print them or rank rules by them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "evaluation.h"

namespace cascade {

// True when all three objectives are finite numbers. The per-scenario results
// enter the objectives with positive weights, so a rule whose objectives are
// finite has finite results in every scenario too.
bool objectives_finite(const ObjectiveVector& objectives);

// The position of the first rule whose objectives are not all finite, or
// nothing.
std::optional<std::size_t> first_not_finite(std::span<const ObjectiveVector> objectives);

// The one-line message for such a rule: `rule` names it (for example "Rule 3
// of generation 2"), then why and what to do.
std::string not_finite_message(const std::string& rule);

}  // namespace cascade
