/*
 * Turns candidates into fronts and fronts into comparable volumes. Each file's candidates are
 * reduced to a first front, joint_bounds spans all the fronts, and common_scale_hypervolume
 * measures one front at a time within those bounds. merged_front and population_text form a
 * separate path that carries the original number texts through to a new file.
 */
#include "study_front.h"

#include "front_pick.h"

namespace cascade {

Objectives minimised_objectives(const Candidate& candidate) {
  // Subtracting from 200 turns the larger-is-better f1 and f2 around; f3 is already minimised.
  return {200.0 - candidate.values[0], 200.0 - candidate.values[1], candidate.values[2]};
}

std::vector<Candidate> first_front(const std::vector<Candidate>& candidates) {
  const std::vector<bool> on_front = first_front_mask(candidates);
  std::vector<Candidate> front;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (on_front[i]) front.push_back(candidates[i]);
  }
  return front;
}

JointBounds joint_bounds(const std::vector<std::vector<Candidate>>& fronts) {
  // The first member seeds both bounds in all objectives; otherwise the zeros of `bounds` would
  // stay as the ideal of positive values. Empty fronts add nothing, and with no member at all the
  // bounds stay zero.
  bool first = true;
  JointBounds bounds{};
  for (const std::vector<Candidate>& front : fronts) {
    for (const Candidate& member : front) {
      const Objectives f = minimised_objectives(member);
      for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
        if (first || f[k] < bounds.ideal[k]) bounds.ideal[k] = f[k];
        if (first || f[k] > bounds.nadir[k]) bounds.nadir[k] = f[k];
      }
      first = false;
    }
  }
  return bounds;
}

Objectives common_scale(const Objectives& f, const JointBounds& bounds) {
  Objectives scaled{};
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    const double range = bounds.nadir[k] - bounds.ideal[k];
    // With ideal 80 and nadir 120, a value of 90 maps to 10 / 40 = 0.25. A zero range would give 0
    // / 0, hence the constant.
    scaled[k] = range > 0.0 ? (f[k] - bounds.ideal[k]) / range : 0.0;
  }
  return scaled;
}

double common_scale_hypervolume(const std::vector<Candidate>& front, const JointBounds& bounds,
                                Hypervolume3& hypervolume) {
  std::vector<Objectives> points;
  points.reserve(front.size());
  for (const Candidate& member : front) {
    points.push_back(common_scale(minimised_objectives(member), bounds));
  }
  // The worst scaled value is 1, so a reference at 1.1 still leaves a member at the nadir an
  // extent of 0.1.
  return hypervolume.measure(points, {STUDY_REFERENCE, STUDY_REFERENCE, STUDY_REFERENCE});
}

namespace {

// Compares the written texts, not the doubles: "1.0" and "1.00" count as different.
bool written_alike(const Candidate& a, const Candidate& b) {
  return a.gene_text == b.gene_text && a.value_text == b.value_text;
}

}  // namespace

std::vector<Candidate> merged_front(const std::vector<std::vector<Candidate>>& fronts) {
  std::vector<Candidate> all;
  for (const std::vector<Candidate>& front : fronts) {
    for (const Candidate& member : front) {
      bool repeated = false;
      for (const Candidate& kept : all) repeated = repeated || written_alike(kept, member);
      if (!repeated) all.push_back(member);
    }
  }
  // A member of one file's front may be dominated by a member of another's, so the union is
  // filtered again.
  return first_front(all);
}

std::string population_text(const std::vector<Candidate>& candidates) {
  std::string text = "Problem ZDT1\n\n";
  for (size_t i = 0; i < candidates.size(); ++i) {
    text += "\nThe " + std::to_string(i) + " generation situation:\n";
    for (const std::string& gene : candidates[i].gene_text) text += gene + "\n";
    text += "\n\n\n" + objective_line(candidates[i]);
  }
  return text;
}

}  // namespace cascade
