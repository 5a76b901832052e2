// The Patient Rule Induction Method (Friedman and Fisher 1999) as scenario
// discovery uses it (Bryant and Lempert 2010): the cases are records, each
// described by a few dimensions (its factors and features), and a case is a
// hit where the rule misses its thresholds. PRIM looks for a box, a range on
// some of the dimensions, inside which hits are dense and which still holds
// many of them.
//
// Peeling starts from the box of every case. At each step it tries, for every
// dimension and each side, to cut away the alpha share of the box's cases with
// the lowest (or highest) values of that dimension, and takes the cut that
// leaves the highest density; it stops when the next box would hold fewer
// than the smallest share of all cases, when no cut is left, or when every
// case in the box is a hit. Each box gives a point of the trajectory:
// coverage (the box's share of all hits) and density (the share of hits among
// the box's cases). Pasting widens a chosen box again, one alpha share at a
// side, while that raises its density. Each restriction gets a quasi-p-value:
// the probability of at least the box's hits among its cases if they were
// drawn with the density of the box without that restriction (a one-sided
// binomial test); restrictions above a level can be lifted.
//
// Pure functions on arrays: no state is kept between calls.
#pragma once

#include <span>
#include <vector>

namespace cascade {

// values[d * cases + i]: dimension d of case i; hit[i] is 1 for a case of
// interest, 0 otherwise.
struct PrimData {
  int cases = 0;
  int dimensions = 0;
  std::span<const double> values;
  std::span<const unsigned char> hit;

  double value(int d, int i) const { return values[static_cast<std::size_t>(d) * cases + i]; }
};

struct PrimSettings {
  double alpha = 0.05;      // share of the box's cases one cut takes away
  double min_share = 0.05;  // the smallest box, as a share of all cases
};

// A box: low[d] <= value <= high[d] on every dimension, -infinity and
// +infinity where a dimension is not restricted. Its cases and hits, its
// coverage and density.
struct PrimBox {
  std::vector<double> low;
  std::vector<double> high;
  int cases = 0;
  int hits = 0;
  double coverage = 0.0;
  double density = 0.0;

  bool restricted(int d) const;
  int restricted_count() const;
};

// The box of every case.
PrimBox whole_box(const PrimData& data);
// `box` with its cases, hits, coverage and density counted anew.
PrimBox counted(const PrimData& data, PrimBox box);

// The peeling trajectory: box 0 holds every case, box k the cases left after
// k cuts. Only box 0 when there is no hit, or every case is one.
std::vector<PrimBox> peeling_trajectory(const PrimData& data, const PrimSettings& settings);

// `box` widened on its restricted sides, a cut of alpha times its cases at a
// time, while a widening raises its density; the widening that raises it most
// first.
PrimBox pasted(const PrimData& data, const PrimBox& box, double alpha);

// P(X >= k) for X binomial with n trials of probability p.
double binomial_tail(int n, int k, double p);

// The quasi-p-value of each restricted dimension of `box` (see above); 1 for
// a dimension it does not restrict.
std::vector<double> quasi_p_values(const PrimData& data, const PrimBox& box);

// A restriction taken off a box: its limits and its quasi-p-value then.
struct LiftedRestriction {
  int dimension = 0;
  double low = 0.0;
  double high = 0.0;
  double quasi_p = 1.0;
};

// `box` with its restrictions lifted one at a time, that of the highest
// quasi-p-value first, while one lies above `max_p`; what was lifted is
// appended to `lifted`.
PrimBox lift_weak_restrictions(const PrimData& data, PrimBox box, double max_p,
                               std::vector<LiftedRestriction>& lifted);

// The step of `trajectory` from which on every box has a density of at least
// `level`: the box of the highest coverage whose density stays at or above
// it all along the rest of the trajectory. -1 when the last box is below.
int box_holding_density(const std::vector<PrimBox>& trajectory, double level);
// The step of the densest box (the earliest of equal ones).
int densest_box(const std::vector<PrimBox>& trajectory);

}  // namespace cascade
