// The options that choose synthetic inflow records, defined once for the
// programs that make them (rulerobust, and ruleopt's robust search): --records,
// --method, the records' seed, --require, --inflow-scale and --spread, with
// one set of names, limits and refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "robustness_measures.h"
#include "synthetic_records.h"

namespace cascade::cli {

// Most records a run takes.
constexpr int MAX_RECORDS = 100000;

// Where the options put what they read.
struct RecordTargets {
  int& records;
  RecordSettings& settings;
  std::string& require_text;
};

struct RecordOptionWords {
  std::string records_help;  // what --records N means to the program
  // --seed (rulerobust), or --records-seed where --seed is the search's (ruleopt).
  std::string seed_name = "--seed";
};

// The options on `line`, in this order: --records, --method, the seed,
// --require, --inflow-scale, --spread. The seed goes into `seed` when given.
void add_record_options(CommandLine& line, const RecordTargets& targets,
                        std::optional<std::uint32_t>& seed, const RecordOptionWords& words);

// After the parse: the seed given into the settings and the thresholds of
// --require read; "--require: <what is wrong>" when they cannot be.
std::optional<std::string> take_record_options(const CommandLine& line,
                                               const RecordTargets& targets,
                                               const std::optional<std::uint32_t>& seed,
                                               std::vector<Requirement>& requirements);

// The names of the options, in the order of add_record_options.
std::vector<std::string> record_option_names(const std::string& seed_name);

}  // namespace cascade::cli
