// Whether a robustness file describes the candidates of a result file. rulepick
// checks it before it chooses by the file, rulereport before it shows it, so
// that the records of an earlier front (a robustness.csv left in a folder where
// a new search has run since) are never taken for those of the front at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "population_file.h"
#include "robustness_file.h"

namespace cascade {

// The largest difference between a candidate's value on the historical
// record (robustness.csv) and its value in the result file that still counts
// as the same candidate, when both were computed on the same data set. Genes
// rounded to six decimals move the values by some 1e-5; another run's
// candidate at the same position lies much further off.
inline constexpr double HISTORICAL_TOLERANCE = 1e-3;

// The front a robustness file should describe: the candidates of the result
// file `name`, with their exact values when its exact companion belongs to
// them, and the fingerprint of the search's data set that the companion
// records (nothing without one).
struct RecordedFront {
  const std::vector<Candidate>& candidates;
  std::string name;
  std::optional<std::uint32_t> fingerprint;
};

struct RobustnessMatch {
  // Why the file is not of the front: a one-line message that begins with
  // the robustness file's name. Nothing when it is.
  std::optional<std::string> mismatch;
  // When it is: the row of each candidate, in the candidates' order.
  std::vector<std::size_t> row_of;
};

// Matches the robustness file `robust_name`, read as `run` and `rows`, to
// `front`. It is of another front when its "# front:" line names another
// file name than the result file's, when it does not hold exactly one row for
// each candidate (by position), or when, made on the search's own data set
// (the fingerprints agree), a candidate's historical values are not its
// values within HISTORICAL_TOLERANCE. A file of a robust search's front
// ("# front values:") is of another front when its "# front genes:" are not
// the front's genes, and it is compared by those measures instead of the
// historical values when its records are the very ones the front was
// searched on ("# sample: in-sample"): a front's values on other records are
// not known.
RobustnessMatch match_robustness(const RobustnessRun& run, const std::vector<RobustnessRow>& rows,
                                 const std::string& robust_name, const RecordedFront& front);

// The CRC-32 of the candidates' genes as their result file shows them (six
// decimals, read back): what "# front genes:" holds.
std::uint32_t front_genes_checksum(const std::vector<Candidate>& candidates);

// For the robustness file of a robust search's front: the front's measures
// from its exact file's notes (ExactResults::notes) as "# front values:",
// `front_genes` (front_genes_checksum) as "# front genes:", and "# sample:"
// from whether `run`'s records are the search's own: "in-sample" when they
// are the very records (same method, seed, inflow scale, spread and number,
// and no factors drawn per record: `run.vary` empty),
// "partly in-sample" when only their number differs (the first records are
// then shared). Nothing for the front of a classic search, whose file stays
// as it was.
void mark_search_front(const std::vector<std::pair<std::string, std::string>>& exact_notes,
                       std::uint32_t front_genes, RobustnessRun& run);

}  // namespace cascade
