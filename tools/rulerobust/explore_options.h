// rulerobust's options for exploring the records: --vary (factors drawn per
// record over ranges) and --discover (where a candidate misses its
// thresholds, by PRIM), with the settings of the discovery and the names of
// the two files they write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "record_factors.h"
#include "scenario_discovery.h"

namespace cascade {

struct ExploreOptions {
  std::string vary_text;
  std::vector<FactorRange> ranges;  // --vary
  bool discover = false;
  // What --discover names: "" for the rule of xinput.txt, "all", or a position.
  std::string candidate;
  DiscoverySettings discovery;
  std::optional<std::filesystem::path> records_out;    // default: records.csv beside --out
  std::optional<std::filesystem::path> discovery_out;  // default: discovery.csv beside --out

  // The records file is written with --vary or --discover.
  bool writes_records() const { return !ranges.empty() || discover; }
  // A discovery of one candidate runs that candidate alone.
  bool one_candidate() const { return discover && candidate != "all"; }
};

// --vary, --discover and its settings, --records-out and --discovery-out.
void add_explore_options(cli::CommandLine& line, ExploreOptions& options);

// After the parse: the ranges of --vary read, and the discovery's options
// checked against each other; `requirements_given` when --require was. The
// one-line message of a mistake ("--vary: ...", "--discover needs --require
// ...").
std::optional<std::string> take_explore_options(const cli::CommandLine& line,
                                                ExploreOptions& options, bool requirements_given);

}  // namespace cascade
