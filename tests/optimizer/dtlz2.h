// DTLZ2 with three objectives: a test problem whose Pareto front is the unit
// sphere's octant, reached when every gene after the first two is 0.5.
#pragma once

#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch_evaluator.h"

namespace cascade::testing {

inline Objectives dtlz2(std::span<const double> x) {
  double g = 0.0;
  for (size_t i = 2; i < x.size(); ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
  const double a = x[0] * std::numbers::pi / 2;
  const double b = x[1] * std::numbers::pi / 2;
  return {(1 + g) * std::cos(a) * std::cos(b), (1 + g) * std::cos(a) * std::sin(b),
          (1 + g) * std::sin(a)};
}

inline std::optional<std::string> evaluate_dtlz2(std::span<const double> genes, Objectives& out) {
  out = dtlz2(genes);
  return std::nullopt;
}

inline std::vector<EvaluateOne> dtlz2_workers(int count) {
  return std::vector<EvaluateOne>(count, evaluate_dtlz2);
}

// Hypervolume of the true front against the reference point (1.1, 1.1, 1.1):
// the box less the sphere's octant.
inline double dtlz2_front_hypervolume() {
  return 1.1 * 1.1 * 1.1 - std::numbers::pi / 6;
}

}  // namespace cascade::testing
