/*
 * Tests objectives for infinity and NaN, finds the first rule that has one, and words the message
 * for it.
 */
#include "finite_objectives.h"

#include <cmath>

namespace cascade {

bool objectives_finite(const ObjectiveVector& objectives) {
  return std::isfinite(objectives[0]) && std::isfinite(objectives[1]) &&
         std::isfinite(objectives[2]);
}

// The position counts from 0, and an empty span gives nothing.
std::optional<std::size_t> first_not_finite(std::span<const ObjectiveVector> objectives) {
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    if (!objectives_finite(objectives[i])) return i;
  }
  return std::nullopt;
}

std::string not_finite_message(const std::string& rule) {
  return rule +
         " has an objective that is not a number: the data set drives the model out of range; "
         "run rulecheck on it";
}

}  // namespace cascade
