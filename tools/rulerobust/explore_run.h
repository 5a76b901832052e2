// What --vary and --discover add to a run of rulerobust: the candidate of a
// discovery picked out of the front, the factors of every record drawn, the
// records made with them, and the records file and the discovery file
// written beside robustness.csv.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "inflow_record.h"
#include "output_clash.h"
#include "robust_options.h"
#include "robust_run.h"
#include "run_lock.h"

namespace cascade {

// Whether the run writes robustness.csv: not for the discovery of one
// candidate, which runs that candidate alone (its regret and its place among
// the others are not known).
bool writes_robustness_file(const RobustOptions& options);

std::filesystem::path records_file(const RobustOptions& options);
std::filesystem::path discovery_file(const RobustOptions& options);

// Takes the records file and the discovery file through the run's gate, and
// refuses a target that cannot be written, before any record is run.
std::optional<std::string> explore_output_clash(const RobustOptions& options, OutputGate& gate);

// Adds the records file and the discovery file to the run's locks.
void lock_explore_outputs(const RobustOptions& options, OutputLocks& locks);

// Once the inputs are read: the candidate of a one-candidate discovery kept
// alone (a message when it is not on the front), and the factors of every
// record drawn (a message when the data set cannot take them).
std::optional<std::string> prepare_exploration(const RobustOptions& options, RobustInputs& inputs);

// Record `index` of the run: made by the record maker, with its factors.
void make_run_record(const RobustInputs& inputs, int index, InflowRecord& record);

// Writes what the run writes: robustness.csv (unless writes_robustness_file
// says no), then the records file and the discovery file together; each
// said on standard output, with the planner's summary of every discovery.
std::optional<std::string> write_run_outputs(const RobustOptions& options,
                                             const RobustInputs& inputs, const RobustValues& values,
                                             double seconds);

}  // namespace cascade
