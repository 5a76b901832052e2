// rulerobust's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "explore_options.h"
#include "robustness_measures.h"
#include "synthetic_records.h"

namespace cascade {

struct RobustOptions {
  std::filesystem::path run_folder = ".";
  std::optional<std::filesystem::path> data_dir;  // default: the run folder
  std::optional<std::filesystem::path> input;     // default: RUN_FOLDER/My_NSGA2.txt
  std::optional<std::filesystem::path> output;    // default: robustness.csv beside the input
  std::optional<std::filesystem::path> keep_records;
  int records = 100;
  RecordSettings settings;
  std::string require_text;
  std::vector<Requirement> requirements;
  int threads = 1;
  ExploreOptions explore;  // --vary, --discover
  bool help = false;

  std::filesystem::path data_folder() const { return data_dir.value_or(run_folder); }
  std::filesystem::path result_file() const { return input.value_or(run_folder / "My_NSGA2.txt"); }
  std::filesystem::path output_file() const;
};

// Reads the arguments after the program name; the one-line message of a
// mistake.
std::optional<std::string> parse_robust_options(const std::vector<std::string>& args,
                                                RobustOptions& options);

// The message when a file to write would replace one the run reads: the
// result file or its exact file, a file of the data set or of the run folder.
std::optional<std::string> robust_output_clash(const RobustOptions& options);

std::string robust_help_text();

}  // namespace cascade
