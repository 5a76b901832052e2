/*
 * Makes child gene vectors from parent gene vectors with one of six operators, then brings the
 * genes into range and mutates them. recombine is the way in: it sizes the scratch from the first
 * child, runs the chosen operator, clamps, and mutates. The pcx, undx and spx operators work from
 * a mean of the parents; pcx and undx also build an orthonormal basis in the scratch and add
 * normal steps along it. Scratch contents survive between calls, so each operator fills what it
 * reads. All draws come from the one Random64 passed in, so their number and order are part of the
 * result.
 */
#include "recombination.h"

#include <algorithm>
#include <cmath>

#include "variation.h"

namespace cascade {

namespace {

// Directions shorter than this are taken as lying in the span already found.
constexpr double NEGLIGIBLE_LENGTH = 1e-12;

// The length of a sets the loop, so b must be at least as long.
double dot(std::span<const double> a, std::span<const double> b) {
  double sum = 0.0;
  for (size_t j = 0; j < a.size(); ++j) sum += a[j] * b[j];
  return sum;
}

void clamp_genes(std::span<double> genes) {
  for (double& g : genes) g = std::clamp(g, 0.0, 1.0);
}

// The length of centre stands for all the vectors, which are only resized together here. When the
// gene count is unchanged the old values stay in place.
void size_scratch(RecombinationScratch& s, size_t n) {
  if (s.centre.size() == n) return;
  s.centre.assign(n, 0.0);
  s.direction.assign(n, 0.0);
  s.work.assign(n, 0.0);
  s.basis.assign(n, std::vector<double>(n, 0.0));
}

// Mean of the first `count` parents into s.centre.
void centre_of(std::span<const double* const> parents, int count, RecombinationScratch& s) {
  std::fill(s.centre.begin(), s.centre.end(), 0.0);
  for (int i = 0; i < count; ++i) {
    for (size_t j = 0; j < s.centre.size(); ++j) s.centre[j] += parents[i][j];
  }
  for (double& c : s.centre) c /= count;
}

// Orthogonalises s.work against the first `count` basis directions; when
// something is left, stores it normalised as direction `count` and returns
// count + 1, else count.
int add_direction(RecombinationScratch& s, int count) {
  // Each projection is taken from the vector as already reduced by the directions before it, which
  // loses less to rounding than projecting the original vector. s.work is consumed in the process.
  for (int k = 0; k < count; ++k) {
    const double along = dot(s.work, s.basis[k]);
    for (size_t j = 0; j < s.work.size(); ++j) s.work[j] -= along * s.basis[k][j];
  }
  const double length = std::sqrt(dot(s.work, s.work));
  // Written as a negated comparison so that a NaN length is also turned away instead of being
  // stored in the basis.
  if (!(length > NEGLIGIBLE_LENGTH)) return count;
  for (size_t j = 0; j < s.work.size(); ++j) s.basis[count][j] = s.work[j] / length;
  return count + 1;
}

// Completes the basis to the whole gene space with the coordinate directions.
int complete_basis(RecombinationScratch& s, int count) {
  const size_t n = s.work.size();
  // An axis already in the span leaves nothing and is skipped. With three genes and (1, 0, 0) as
  // the only direction, axis 0 adds nothing, axes 1 and 2 are taken, and the count ends at 3.
  for (size_t axis = 0; axis < n && count < static_cast<int>(n); ++axis) {
    std::fill(s.work.begin(), s.work.end(), 0.0);
    s.work[axis] = 1.0;
    count = add_direction(s, count);
  }
  return count;
}

// Gene by gene, children[0] and children[1] either copy their own parent or share a crossed pair
// of values around both parents.
void sbx(std::span<const double* const> parents, std::span<std::vector<double>> children,
         Random64& random) {
  std::vector<double>& first = children[0];
  std::vector<double>& second = children[1];
  for (size_t j = 0; j < first.size(); ++j) {
    const double x1 = parents[0][j];
    const double x2 = parents[1][j];
    first[j] = x1;
    second[j] = x2;
    // The coin is tossed before the distance test, so every gene uses at least one draw, even
    // where the parents agree. Genes that are nearly equal keep the copied values.
    if (!random.happens(0.5) || !(std::fabs(x1 - x2) > SAME_GENE_DISTANCE)) continue;
    const GenePair pair = bounded_sbx(x1, x2, random.uniform(), ADAPTIVE_SBX_INDEX);
    // Without the swap the first child would collect the low value of every crossed gene and the
    // second child the high one.
    const bool swap = random.happens(0.5);
    first[j] = swap ? pair.high : pair.low;
    second[j] = swap ? pair.low : pair.high;
  }
}

// The child is parents[0] with some genes replaced by parents[3] plus half the difference of
// parents[1] and parents[2]. With 0.5, 0.6 and 0.2 in those places the gene becomes 0.5 + 0.5 *
// 0.4 = 0.7.
void differential_evolution(std::span<const double* const> parents, std::vector<double>& child,
                            Random64& random) {
  const int n = static_cast<int>(child.size());
  // One gene is replaced whatever the rate says; otherwise a child could be a plain copy of
  // parents[0]. That gene skips its rate draw in the loop.
  const int always = random.below(n);
  for (int j = 0; j < n; ++j) {
    child[j] = parents[0][j];
    if (j == always || random.happens(DE_CROSSOVER_RATE)) {
      child[j] = parents[3][j] + DE_STEP * (parents[1][j] - parents[2][j]);
    }
  }
}

// Around the first parent: along its direction from the parents' centre, and
// across it by the other parents' mean distance from that line.
void parent_centric(std::span<const double* const> parents, std::span<std::vector<double>> children,
                    Random64& random, RecombinationScratch& s) {
  const int mu = static_cast<int>(parents.size());
  const size_t n = s.centre.size();
  centre_of(parents, mu, s);
  for (size_t j = 0; j < n; ++j) s.direction[j] = parents[0][j] - s.centre[j];
  const double length = std::sqrt(dot(s.direction, s.direction));
  // A first parent at the centre gives no direction to work along. The children become copies of
  // it, no normal draws are used, and only the later mutation can change them.
  if (!(length > NEGLIGIBLE_LENGTH)) {
    for (std::vector<double>& child : children)
      std::copy(parents[0], parents[0] + n, child.begin());
    return;
  }
  double across = 0.0;
  for (int i = 1; i < mu; ++i) {
    for (size_t j = 0; j < n; ++j) s.work[j] = parents[i][j] - s.centre[j];
    // s.direction is not normalised, hence the division. The distance from the line follows by
    // Pythagoras: an offset of length 5 with 3 along the line lies 4 away. The max keeps rounding
    // from putting a negative number under the root.
    const double along = dot(s.work, s.direction) / length;
    across += std::sqrt(std::max(0.0, dot(s.work, s.work) - along * along));
  }
  across /= mu - 1;
  // The parent's own direction goes in first, so basis[0] is the line itself and the steps across
  // it can start at index 1 below.
  std::copy(s.direction.begin(), s.direction.end(), s.work.begin());
  int count = add_direction(s, 0);
  for (int i = 1; i < mu; ++i) {
    for (size_t j = 0; j < n; ++j) s.work[j] = parents[i][j] - s.centre[j];
    count = add_direction(s, count);
  }
  count = complete_basis(s, count);
  for (std::vector<double>& child : children) {
    const double w_along = PCX_ALONG * random.normal();
    // s.direction still has its full length, so this step grows with the parent's distance from
    // the centre.
    for (size_t j = 0; j < n; ++j) child[j] = parents[0][j] + w_along * s.direction[j];
    for (int k = 1; k < count; ++k) {
      const double w = PCX_ACROSS * random.normal() * across;
      for (size_t j = 0; j < n; ++j) child[j] += w * s.basis[k][j];
    }
  }
}

// Within the subspace of all parents but the last around their centre, and
// across it by the last parent's distance from that subspace.
void unimodal_normal(std::span<const double* const> parents,
                     std::span<std::vector<double>> children, Random64& random,
                     RecombinationScratch& s) {
  const int mu = static_cast<int>(parents.size());
  const int n = static_cast<int>(s.centre.size());
  // The last parent is left out of the centre because it only measures the spread across the
  // subspace.
  centre_of(parents, mu - 1, s);
  // With 10 parents this is 1 / sqrt(8), about 0.354. The max in both spreads keeps the divisor at
  // 1 or more; for the spread across, that matters up to 13 genes.
  const double within_spread = 1.0 / std::sqrt(static_cast<double>(std::max(1, mu - 2)));
  const double across_spread =
      UNDX_ACROSS / std::sqrt(static_cast<double>(std::max(1, n - mu - 2)));
  // Direction k of the parents' subspace with the length of the parent it came from.
  std::vector<double>& lengths = s.direction;
  int count = 0;
  // The offsets from their own mean add up to zero, so these parents span at most mu - 2
  // directions and at least one normally adds nothing. The test on count keeps the basis within n
  // entries.
  for (int i = 0; i < mu - 1 && count < n; ++i) {
    for (int j = 0; j < n; ++j) s.work[j] = parents[i][j] - s.centre[j];
    const double length = std::sqrt(dot(s.work, s.work));
    const int before = count;
    count = add_direction(s, count);
    if (count > before) lengths[before] = length;
  }
  const int within = count;
  for (int j = 0; j < n; ++j) s.work[j] = parents[mu - 1][j] - s.centre[j];
  // The same reduction as in add_direction, but without storing the result: only the length of
  // what is left is needed.
  for (int k = 0; k < within; ++k) {
    const double along = dot(s.work, s.basis[k]);
    for (int j = 0; j < n; ++j) s.work[j] -= along * s.basis[k][j];
  }
  const double distance = std::sqrt(dot(s.work, s.work));
  count = complete_basis(s, count);
  for (std::vector<double>& child : children) {
    std::copy(s.centre.begin(), s.centre.end(), child.begin());
    for (int k = 0; k < count; ++k) {
      // Directions below `within` come from parents and use their lengths; the completed ones all
      // share the last parent's distance.
      const double w = k < within ? within_spread * random.normal() * lengths[k]
                                  : across_spread * random.normal() * distance;
      for (int j = 0; j < n; ++j) child[j] += w * s.basis[k][j];
    }
  }
}

// Uniform within the parents' simplex expanded about its centre.
void simplex(std::span<const double* const> parents, std::span<std::vector<double>> children,
             Random64& random, RecombinationScratch& s) {
  const int mu = static_cast<int>(parents.size());
  const size_t n = s.centre.size();
  // With 10 parents the factor is sqrt(11), about 3.32, so children can fall outside [0, 1] until
  // recombine clamps them.
  const double expansion = std::sqrt(static_cast<double>(mu + 1));
  centre_of(parents, mu, s);
  const auto vertex = [&](int k, size_t j) {
    return s.centre[j] + expansion * (parents[k][j] - s.centre[j]);
  };
  for (std::vector<double>& child : children) {
    std::fill(s.work.begin(), s.work.end(), 0.0);  // C_1 = 0
    for (int k = 1; k < mu; ++k) {
      // The root depends on the step: a draw of 0.25 gives 0.25 at k = 1 and 0.5 at k = 2. These
      // powers make the points uniform in the simplex instead of crowding at some vertices.
      const double r = std::pow(random.uniform(), 1.0 / k);
      // s.work is the offset from vertex k after step k, so after the last step it belongs to
      // vertex mu - 1, which is added below.
      for (size_t j = 0; j < n; ++j) s.work[j] = r * (vertex(k - 1, j) - vertex(k, j) + s.work[j]);
    }
    for (size_t j = 0; j < n; ++j) child[j] = vertex(mu - 1, j) + s.work[j];
  }
}

}  // namespace

std::string_view recombination_name(Recombination op) {
  switch (op) {
    case Recombination::sbx:
      return "sbx";
    case Recombination::de:
      return "de";
    case Recombination::pcx:
      return "pcx";
    case Recombination::spx:
      return "spx";
    case Recombination::undx:
      return "undx";
    case Recombination::um:
      return "um";
  }
  return "";
}

// The operators index parents by these counts without checking, so a caller must pass at least
// this many.
int parent_count(Recombination op) {
  switch (op) {
    case Recombination::sbx:
      return 2;
    case Recombination::de:
      return 4;
    case Recombination::um:
      return 1;
    default:
      return MULTI_PARENT_COUNT;
  }
}

int child_count(Recombination op) {
  return op == Recombination::de || op == Recombination::um ? 1 : 2;
}

void uniform_mutation(std::span<double> genes, Random64& random) {
  // On average one gene changes per call, though a given call may change none or several.
  const double probability = 1.0 / static_cast<double>(genes.size());
  for (double& g : genes) {
    if (random.happens(probability)) g = random.uniform();
  }
}

void polynomial_mutation(std::span<double> genes, Random64& random) {
  const double probability = 1.0 / static_cast<double>(genes.size());
  for (double& g : genes) {
    if (random.happens(probability)) {
      g = bounded_polynomial_mutation(g, random.uniform(), ADAPTIVE_MUTATION_INDEX);
    }
  }
}

void recombine(Recombination op, std::span<const double* const> parents,
               std::span<std::vector<double>> children, Random64& random,
               RecombinationScratch& scratch) {
  // The children must already have their full length, since the gene count is read from the first
  // one.
  size_scratch(scratch, children[0].size());
  switch (op) {
    case Recombination::sbx:
      sbx(parents, children, random);
      break;
    case Recombination::de:
      differential_evolution(parents, children[0], random);
      break;
    case Recombination::pcx:
      parent_centric(parents, children, random, scratch);
      break;
    case Recombination::spx:
      simplex(parents, children, random, scratch);
      break;
    case Recombination::undx:
      unimodal_normal(parents, children, random, scratch);
      break;
    case Recombination::um:
      std::copy(parents[0], parents[0] + children[0].size(), children[0].begin());
      uniform_mutation(children[0], random);
      break;
  }
  for (std::vector<double>& child : children) {
    // Clamping comes before the mutation so that the bounded mutation starts from a gene in [0,
    // 1]. um has had its own mutation and gets no second one.
    clamp_genes(child);
    if (op != Recombination::um) polynomial_mutation(child, random);
  }
}

}  // namespace cascade
