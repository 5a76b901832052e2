// One run of rulerobust: what every rank reads, the values of every candidate
// on every record, and robustness.csv made from them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "folder_claim.h"
#include "record_factors.h"
#include "robust_options.h"
#include "robustness_measures.h"
#include "rule_curves.h"
#include "run_lock.h"
#include "synthetic_records.h"

namespace cascade {

// The index that stands for the data set's own record in the work of a run.
constexpr int HISTORICAL = -1;

struct RobustInputs {
  std::vector<DecisionVector> genes;  // the search's own, from the exact companion when there
  std::vector<int> positions;
  std::unique_ptr<CascadeData> data = std::make_unique<CascadeData>();
  std::unique_ptr<RecordMaker> maker;
  // With --vary or --discover: the factors of every record.
  std::unique_ptr<RecordVariation> variation;
  std::uint32_t fingerprint = 0;  // of the data set
  std::uint32_t genes_checksum = 0;
  // A note for standard error: an exact companion that could not be taken.
  std::optional<std::string> note;
  // The exact companion's notes: a robust search's measures and records;
  // and the checksum of the front's genes as the result file shows them.
  std::vector<std::pair<std::string, std::string>> search_notes;
  std::uint32_t front_genes = 0;
};

// Checks that the output spares the run's inputs (robust_output_clash), then
// reads the result file, the data set and fits the record maker. The one-line
// message (two for a data file that cannot be opened) of a failure.
std::optional<std::string> read_robust_inputs(const RobustOptions& options, RobustInputs& inputs);

// values[c * records + r]: candidate c on record r; historical[c] on the data
// set's own.
struct RobustValues {
  std::vector<RecordValues> historical;
  std::vector<RecordValues> values;
  int records = 0;

  RobustValues(int candidates, int record_count)
      : historical(candidates),
        values(static_cast<std::size_t>(candidates) * record_count),
        records(record_count) {}
  // Stores the values of every candidate on record `index` (or HISTORICAL).
  void store(int index, std::span<const RecordValues> of_candidates);
};

// Locks the robustness file for this run, or says which run writes it.
std::optional<std::string> take_output_lock(const RobustOptions& options, OutputLocks& locks);

// A message when the values of `candidates` on `records` records, and what
// the measures then need beside them, cannot fit in this process's memory.
std::optional<std::string> check_values_fit(int candidates, int records);

// The records are kept as data folders: `dir` is made unless it is there and
// claimed for this run (see folder_claim.h); a message when it holds anything
// (nothing is overwritten) or another run has claimed it.
std::optional<std::string> prepare_record_folders(const std::filesystem::path& dir,
                                                  FolderClaim& claim);
// "DIR/record_007": the folder of record `index` (0-based) among `records`.
std::filesystem::path record_folder(const std::filesystem::path& dir, int index, int records);

// Progress on standard error: a live line on a terminal, else a plain line at
// every tenth of the records.
class RecordProgress {
 public:
  RecordProgress(int records, int candidates);
  ~RecordProgress();
  void record_done();
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes robustness.csv (replaced whole) and says so on standard output.
std::optional<std::string> write_robustness(const RobustOptions& options,
                                            const RobustInputs& inputs, const RobustValues& values,
                                            double seconds);

// The whole run on this process's threads; the exit status.
int run_robust_on_threads(const RobustOptions& options);

}  // namespace cascade
