// The command line of rulesim: where the rule, the data set and the results
// are, and the optional spreadsheet file. Every option defaults to the classic
// run: xinput.txt and the data set of the working directory, results written
// there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cascade {

struct SimOptions {
  std::filesystem::path rule_file = "xinput.txt";
  std::filesystem::path data_dir = ".";
  std::filesystem::path out_dir = ".";
  std::optional<std::filesystem::path> csv_file;
  // Print the weighted results on standard output after a complete run.
  bool summary = false;
  bool help = false;
};

// Reads the arguments (without the program name); options take their value
// as the next argument or after '='. Returns the one-line message for an
// unknown option, a stray argument or a missing or empty value.
std::optional<std::string> parse_sim_options(const std::vector<std::string>& args,
                                             SimOptions& options);

// Checks what can be checked before anything is read or written: the data and
// result folders exist. Returns the one-line message otherwise.
std::optional<std::string> check_sim_folders(const SimOptions& options);

// The usage text of rulesim --help.
std::string sim_help();

}  // namespace cascade
