// A study's runs on one common scale: the first front of every run's result
// file, normalised by the joint ideal and nadir points of all those fronts, its
// hypervolume against (1.1, 1.1, 1.1), and the merged front of all runs (a
// reference set) in the result file's own layout.
#pragma once

#include <string>
#include <vector>

#include "hypervolume.h"
#include "population_file.h"

namespace cascade {

// Reference point of the common scale, in every normalised objective.
constexpr double STUDY_REFERENCE = 1.1;

// The objectives as the search minimises them: 200 - f1, 200 - f2, f3 of the
// values the result file shows.
Objectives minimised_objectives(const Candidate& candidate);

// The members of `candidates` that no other member dominates, in file order;
// members with equal values are all kept.
std::vector<Candidate> first_front(const std::vector<Candidate>& candidates);

// Smallest (ideal) and largest (nadir) value of each minimised objective over
// every member of every front. At least one member in all.
struct JointBounds {
  Objectives ideal;
  Objectives nadir;
};
JointBounds joint_bounds(const std::vector<std::vector<Candidate>>& fronts);

// (f - ideal) / (nadir - ideal) in each minimised objective; an objective that
// has one value on all fronts maps to 0.
Objectives common_scale(const Objectives& f, const JointBounds& bounds);

// Hypervolume of one front on the common scale, against (1.1, 1.1, 1.1).
double common_scale_hypervolume(const std::vector<Candidate>& front, const JointBounds& bounds,
                                Hypervolume3& hypervolume);

// The first front of all fronts together, fronts in the order given and each
// in its own order; a member whose genes and values are written exactly as an
// earlier one's is left out.
std::vector<Candidate> merged_front(const std::vector<std::vector<Candidate>>& fronts);

// The result file's text for `candidates`: the "Problem ZDT1" line and a blank
// line, then per candidate a line break, "The i generation situation:" with
// its new position i, its gene lines, three line breaks and its objective
// line, every number exactly as its own file wrote it.
std::string population_text(const std::vector<Candidate>& candidates);

}  // namespace cascade
