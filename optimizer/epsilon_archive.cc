/*
 * Compares a candidate with the members by box, and by raw objectives only when they share one.
 * add() marks the leaving members first and compacts members_ and makers_ together afterwards, so
 * a rejected candidate changes neither.
 */
#include "epsilon_archive.h"

#include <cmath>

namespace cascade {

Objectives EpsilonArchive::box(const Objectives& objectives) const {
  Objectives b{};
  // floor also keeps boxes below zero one epsilon wide: with epsilon 0.5, 1.2 falls into box 2 and
  // -0.2 into box -1, where truncation would give 0.
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) b[k] = std::floor(objectives[k] / epsilons_[k]);
  return b;
}

double EpsilonArchive::corner_distance(const Objectives& objectives, const Objectives& box) const {
  double sum = 0.0;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    const double d = objectives[k] / epsilons_[k] - box[k];
    sum += d * d;
  }
  return sum;
}

ArchiveEntry EpsilonArchive::add(const Individual& candidate, int maker) {
  const Objectives own_box = box(candidate.objectives);
  const int count = size();
  leaving_.assign(static_cast<size_t>(count), 0);
  bool took_own_box = false;
  for (int i = 0; i < count; ++i) {
    const Objectives member_box = box(members_[i].objectives);
    if (dominates(member_box, own_box)) return ArchiveEntry::rejected;
    if (member_box == own_box) {
      const Objectives& held = members_[i].objectives;
      if (dominates(held, candidate.objectives)) return ArchiveEntry::rejected;
      // The negated comparison makes a tie in distance keep the held member.
      if (!dominates(candidate.objectives, held) &&
          !(corner_distance(candidate.objectives, own_box) < corner_distance(held, own_box))) {
        return ArchiveEntry::rejected;
      }
      took_own_box = true;
      leaving_[i] = 1;
    } else if (dominates(own_box, member_box)) {
      leaving_[i] = 1;
    }
  }
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (leaving_[i]) continue;
    // Avoids moving a member onto itself before any gap has opened.
    if (kept != i) {
      members_[kept] = std::move(members_[i]);
      makers_[kept] = makers_[i];
    }
    ++kept;
  }
  members_.resize(static_cast<size_t>(kept));
  makers_.resize(static_cast<size_t>(kept));
  members_.push_back(candidate);
  makers_.push_back(maker);
  return took_own_box ? ArchiveEntry::replaced : ArchiveEntry::new_box;
}

// Both vectors must have the same length, since add() indexes makers_ by member position; the box
// rule is not checked here.
void EpsilonArchive::restore(std::vector<Individual> members, std::vector<int> makers) {
  members_ = std::move(members);
  makers_ = std::move(makers);
}

}  // namespace cascade
