// The epsilon-dominance archive of the adaptive search: every rule that no
// other rule found so far beats by more than the objectives' epsilons. Each
// objective vector (all minimised) falls into a box, floor(f_k / eps_k); a box
// holds at most one member, and no member's box dominates another's, so the
// archive keeps a front spread at the epsilons' resolution however long the
// search runs.
#pragma once

#include <span>
#include <vector>

#include "population.h"

namespace cascade {

// What happened to a candidate offered to the archive.
enum class ArchiveEntry {
  rejected,  // a member's box dominates its box, or its box's member stays
  replaced,  // it took the place of the member of its own box
  new_box,   // it holds a box that no member held: epsilon progress
};

class EpsilonArchive {
 public:
  explicit EpsilonArchive(const Objectives& epsilons) : epsilons_(epsilons) {}

  // Offers a rule made by operator `maker`. When it enters, the members whose
  // boxes its box dominates leave, and so does the member of its own box; the
  // other members keep their order and the new one comes last. Within one box
  // the member that dominates the other stays, else the one nearer the box's
  // lower corner (in epsilon units), else the one already there.
  ArchiveEntry add(const Individual& candidate, int maker);

  std::span<const Individual> members() const { return members_; }
  // The operator that made each member, in the order of members().
  std::span<const int> makers() const { return makers_; }
  int size() const { return static_cast<int>(members_.size()); }

  // Takes the members and their makers of a resumed search as they are.
  void restore(std::vector<Individual> members, std::vector<int> makers);

  const Objectives& epsilons() const { return epsilons_; }

  // The box of an objective vector.
  Objectives box(const Objectives& objectives) const;

 private:
  double corner_distance(const Objectives& objectives, const Objectives& box) const;

  Objectives epsilons_;
  std::vector<Individual> members_;
  std::vector<int> makers_;
  std::vector<char> leaving_;  // scratch of add()
};

}  // namespace cascade
