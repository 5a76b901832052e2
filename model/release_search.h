// The bracketing search behind every release solver, written once for the
// plain table look-ups and for the prepared ones of the fast evaluation.
#pragma once

#include <cmath>
#include <limits>

#include "branchless.h"
#include "release_solver.h"

namespace cascade {

// level_of(storage) and tailwater_of(release) are the station's two curves.
template <class LevelOf, class TailwaterOf>
double search_release(const SolverVariant& variant, LevelOf&& level_of, TailwaterOf&& tailwater_of,
                      double start_storage, double inflow, double initial_release) {
  const double head_loss = variant.head_loss;
  const double coefficient = variant.output_coefficient;
  double lower = 0.0;
  double upper = variant.upper_start;
  double q = initial_release;
  // The start level is the same on every iteration of the search.
  const double z0 = level_of(start_storage);
  for (int iteration = 0; iteration < variant.max_iterations; ++iteration) {
    const double end_storage = (inflow - q) * 0.0864 + start_storage;
    const double z1 = level_of(end_storage);
    const double zt = tailwater_of(q);
    const double head = ((z0 + z1) / 2 - zt) - head_loss;
    const double output = ((coefficient * q) * head) * 0.001;
    if (std::fabs(output - variant.target) <= variant.tolerance) return q;
    if (output > variant.target) upper = q;
    if (variant.target > output) lower = q;
    q = 0.4 * lower + 0.6 * upper;
    if (q < 0) q = variant.negative_fallback;
  }
  if (q < 0) q = variant.negative_fallback;
  return q;
}

}  // namespace cascade

namespace cascade {

// The same search, with each tried release's two possible successors
// evaluated alongside it: the search is a chain of dependent look-ups and
// divisions, and the three evaluations of a round run side by side, so two
// iterations cost little more than one. Every release tried, every bound and
// the result are those of search_release. level_of(storage, hint) and
// tailwater_of(release, hint) take a look-up hint per chain; every chain
// starts from `start_hints`, which end as the hints of the release returned.
struct SearchHints {
  int level = 1;
  int tailwater = 1;
};
template <class LevelOf, class TailwaterOf>
double search_release_paired(const SolverVariant& variant, LevelOf&& level_of,
                             TailwaterOf&& tailwater_of, double start_storage, double inflow,
                             double initial_release, SearchHints& start_hints) {
  using Hints = SearchHints;
  const double target = variant.target;
  const int max_iterations = variant.max_iterations;
  const double z0 = level_of(start_storage, start_hints.level);
  // The station's numbers are read from the variant where they are used: the
  // three chains of a round keep many values in registers already.
  auto output_at = [&](double q, Hints& h) {
    const double end_storage = (inflow - q) * 0.0864 + start_storage;
    const double z1 = level_of(end_storage, h.level);
    const double zt = tailwater_of(q, h.tailwater);
    const double head = ((z0 + z1) / 2 - zt) - variant.head_loss;
    return ((variant.output_coefficient * q) * head) * 0.001;
  };
  auto next_release = [&variant](double lower, double upper) {
    const double q = 0.4 * lower + 0.6 * upper;
    return q < 0 ? variant.negative_fallback : q;
  };
  double lower = 0.0;
  double upper = variant.upper_start;
  double q = initial_release;
  // The chain of the release tried works on start_hints, so that they end as
  // the hints for the next search on this station.
  Hints& hints = start_hints;
  Hints over_hints = start_hints, under_hints = start_hints;
  int iteration = 0;
  while (iteration < max_iterations) {
    const double output = output_at(q, hints);
    const double q_over = next_release(lower, q);   // the successor if the output overshoots
    const double q_under = next_release(q, upper);  // the successor if it falls short
    const double output_over = output_at(q_over, over_hints);
    const double output_under = output_at(q_under, under_hints);
    if (std::fabs(output - target) <= variant.tolerance) return q;
    ++iteration;
    double next_output;
    if (output > target) {
      upper = q;
      q = q_over;
      next_output = output_over;
      hints = over_hints;
    } else if (target > output) {
      lower = q;
      q = q_under;
      next_output = output_under;
      hints = under_hints;
    } else {
      q = next_release(lower, upper);  // a NaN output moves neither end
      continue;
    }
    if (iteration == max_iterations) break;
    // The successor's own iteration, with its output already at hand.
    if (std::fabs(next_output - target) <= variant.tolerance) return q;
    ++iteration;
    if (next_output > target) upper = q;
    if (target > next_output) lower = q;
    q = next_release(lower, upper);
  }
  if (q < 0) q = variant.negative_fallback;
  return q;
}

}  // namespace cascade

namespace cascade {

// One release search taken one iteration at a time, so that the searches of
// several rules can be advanced side by side: their chains of look-ups and
// divisions are independent, and the processor overlaps them. Every release
// tried, every bound and the result are those of search_release. Curve is a
// look-up with a hint, such as TableSearch.
template <class Curve>
struct ReleaseSearchStep {
  // Iterations whose release most often lies outside the interval of the
  // release before (measured on the sample data set: a third or more).
  static constexpr int LEVEL_JUMPS = 4;
  static constexpr int TAILWATER_JUMPS = 7;

  const Curve* level = nullptr;      // storage -> level of the station
  const Curve* tailwater = nullptr;  // release -> tail-water level
  double target = 0.0;
  double tolerance = 0.0;
  double head_loss = 0.0;
  double coefficient = 0.0;  // the station's output coefficient
  double fallback = 0.0;     // the release tried instead of a negative one
  double start_storage = 0.0;
  double inflow = 0.0;
  double start_level = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  double q = 0.0;  // the release to try next; the result once ended
  int iterations = 0;
  int max_iterations = 0;
  int level_hint = 1;
  int tailwater_hint = 1;

  // `hints` are the curves' intervals found by the station's last look-ups;
  // `level_hint` and `tailwater_hint` hold the search's own as it goes.
  void start(const SolverVariant& variant, const Curve& level_curve, const Curve& tailwater_curve,
             double storage, double day_inflow, double initial_release, SearchHints hints) {
    level = &level_curve;
    tailwater = &tailwater_curve;
    target = variant.target;
    tolerance = variant.tolerance;
    head_loss = variant.head_loss;
    coefficient = variant.output_coefficient;
    fallback = variant.negative_fallback;
    max_iterations = variant.max_iterations;
    start_storage = storage;
    inflow = day_inflow;
    lower = 0.0;
    upper = variant.upper_start;
    q = initial_release;
    iterations = 0;
    level_hint = hints.level;
    tailwater_hint = hints.tailwater;
    // The start level is the same on every iteration of the search.
    start_level = level->lookup(start_storage, level_hint);
    const double margin = rough_output_margin(variant, initial_release);
    outer_band = tolerance + margin;
    inner_band = tolerance - margin;
    skip_settled_iterations(margin);
  }

  // Tries q. Returns true when the search has ended; q is then its result.
  //
  // Which end of the bracket moves, and whether the search ends, depend only
  // on where the output lies against target and tolerance. The output from
  // rough look-ups (a product instead of a quotient) tells that unless it
  // lies within `margin` of a threshold; only then is it computed exactly.
  [[gnu::always_inline]] bool advance() {
    const double end_storage = (inflow - q) * 0.0864 + start_storage;
    // The first releases tried jump across the curves, so their intervals
    // are looked up anew; later ones mostly stay in the last interval.
    const double z1 = level->lookup_rough(end_storage, level_hint, iterations < LEVEL_JUMPS);
    const double zt = tailwater->lookup_rough(q, tailwater_hint, iterations < TAILWATER_JUMPS);
    double output = output_at(z1, zt);
    if (!(std::fabs(output - target) > outer_band)) {
      if (!(std::fabs(output - target) <= inner_band)) {
        output =
            output_at(level->lookup(end_storage, level_hint), tailwater->lookup(q, tailwater_hint));
      }
      if (std::fabs(output - target) <= tolerance) return true;
    }
    // Selections rather than jumps: which end moves is a coin toss that no
    // branch predictor learns, and a wrong guess would throw away the work
    // of the other searches in flight.
    upper = choose_if_less(target, output, q, upper);
    lower = choose_if_less(output, target, q, lower);
    return next_release();
  }

 private:
  // After the last iteration the untried release is the result.
  bool next_release() {
    const double next = 0.4 * lower + 0.6 * upper;
    q = choose_if_less(next, 0.0, fallback, next);
    return ++iterations == max_iterations;
  }

  // Runs the first iterations whose outcome the curves' extreme values
  // settle, without a look-up: far from the answer the output lies clearly
  // above or below the target band whatever the levels. For a release
  // q >= 0 the output ((c q) head) 0.001 rises with the head (the output
  // coefficient c is positive), and the head ((z0 + z1) / 2 - zt) - loss lies between its values at
  // the lowest end level with the highest tail water and the other way round. Rounding moves an
  // output by far less than `margin`, which widens the band; a band that is
  // not a number settles nothing. These iterations run here, one after the
  // other, so that the loop that advances several searches side by side
  // meets no extra branch; at least one iteration is left to advance().
  void skip_settled_iterations(double margin) {
    // A day without a number for its inflow has no end level to bound.
    if (!level->bounded() || !tailwater->bounded() || std::isnan(inflow)) return;
    const double low_head =
        ((start_level + level->lowest_value()) / 2 - tailwater->highest_value()) - head_loss;
    const double high_head =
        ((start_level + level->highest_value()) / 2 - tailwater->lowest_value()) - head_loss;
    const double above_band = target + tolerance + margin;
    const double below_band = target - tolerance - margin;
    while (iterations < max_iterations - 1 && q >= 0.0) {
      const double scaled = coefficient * q;
      if ((scaled * low_head) * 0.001 > above_band) {
        upper = q;  // the output exceeds target + tolerance
      } else if ((scaled * high_head) * 0.001 < below_band) {
        lower = q;  // the output falls short of target - tolerance
      } else {
        return;
      }
      next_release();
    }
  }

  double output_at(double end_level, double tailwater_level) const {
    const double head = ((start_level + end_level) / 2 - tailwater_level) - head_loss;
    return ((coefficient * q) * head) * 0.001;
  }

  // A bound, a million times too wide, on how far the rough output can lie
  // from the exact one. A rough level differs from the exact one by a few
  // units in the last place of the curve's largest value; head and output
  // carry that through a few more roundings. Every release tried lies
  // between the bracket's ends and the start, so |q| stays below `q_bound`.
  double rough_output_margin(const SolverVariant& variant, double initial_release) const {
    const double q_bound = std::fmax(std::fmax(std::fabs(initial_release), variant.upper_start),
                                     variant.negative_fallback);
    const double level_bound = std::fabs(start_level) + level->largest_value() +
                               tailwater->largest_value() + variant.head_loss;
    const double margin = 1e-9 * ((variant.output_coefficient * q_bound * 0.001) * level_bound +
                                  std::fabs(target) + tolerance);
    // A bound that is not a number sends every iteration to the exact output.
    return std::isnan(margin) ? std::numeric_limits<double>::infinity() : margin;
  }

  // Rough outputs farther than outer_band from the target miss the
  // tolerance, those nearer than inner_band meet it; in between only the
  // exact output tells.
  double outer_band = 0.0;
  double inner_band = 0.0;
};

}  // namespace cascade
