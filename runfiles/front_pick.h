// Choosing one member of the search's final population: by the best value of
// one objective, or as the balanced compromise of the first front.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "population_file.h"

namespace cascade {

enum class PickCriterion { revenue, guarantee, spill, balanced };

// "revenue", "guarantee", "spill" or "balanced".
std::optional<PickCriterion> criterion_from_name(std::string_view name);
std::string_view criterion_name(PickCriterion criterion);

// True when a is at least as good as b in all three values and better in one.
// Better means a higher f1 (revenue), a higher f2 (guarantee rate) and a lower f3
// (spill rate): the same order as the search's minimised objectives 200 - f1,
// 200 - f2 and f3, compared here on the values as the file shows them.
bool dominates(const Candidate& a, const Candidate& b);

// first_front[i] is true when no candidate dominates candidate i. Candidates
// with equal values do not dominate each other, so duplicates stay on the front.
std::vector<bool> first_front_mask(const std::vector<Candidate>& candidates);

// Distance of every first-front member from the ideal point once each value is
// scaled to [0, 1] over the first front (0 = the front's best value, 1 = its
// worst; a value that is the same on the whole front scales to 0). Members off
// the front get a negative distance.
std::vector<double> compromise_distances(const std::vector<Candidate>& candidates,
                                         const std::vector<bool>& first_front);

// Index of the chosen candidate in `candidates` (not empty): the first-front
// member with the highest revenue, the highest guarantee rate, the lowest spill
// rate, or the smallest compromise distance. Ties go to the lowest position.
std::size_t pick_candidate(const std::vector<Candidate>& candidates, PickCriterion criterion);

}  // namespace cascade
