// Exact hypervolume of a set of three-objective points (all minimised): the
// volume of the region that the points dominate, bounded by a reference point.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "population.h"

namespace cascade {

class Hypervolume3 {
 public:
  // Points outside the box below `reference` (or holding a NaN) add nothing;
  // dominated and repeated points are allowed. Keeps its buffers from call to
  // call, so repeated measures of populations of one size take no memory.
  double measure(std::span<const Objectives> points, const Objectives& reference);

 private:
  std::vector<Objectives> inside_;
  // Non-dominated (x, y) corners of the points taken so far, x rising, y falling.
  std::vector<std::pair<double, double>> staircase_;
};

}  // namespace cascade
