// Outputs that would take the place of an input: every file a run writes is
// checked against every file the run reads and against the other files it
// writes, before any work is done. Paths are compared by file identity, so
// that another spelling or a link does not slip through.
//
// Every program gathers its inputs in one OutputGate (the data folder's files
// through data_files_in or run_folder_files, then the result file, the rule,
// a checkpoint or a robustness file it reads) and takes each of its outputs
// through it; an output that would replace one of them is refused before
// anything is written.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// Whether two paths name one file: the same device and inode when both exist,
// otherwise the same absolute path once ".", ".." and the symbolic links of
// the folders that exist are resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The files of `dir` that a program reads as its data set: every data file of
// the search's and the simulator's data sets and the cascade description
// (cascade.toml), each as `dir / name`.
std::vector<std::filesystem::path> data_files_in(const std::filesystem::path& dir);

// The files of a run folder that no output may replace: its data set
// (data_files_in) and the rule that rulesim runs there, xinput.txt.
std::vector<std::filesystem::path> run_folder_files(const std::filesystem::path& dir);

// The inputs of one run and the outputs taken so far. Every message is one
// line without the program's name, which the program puts before it.
class OutputGate {
 public:
  void add_input(const std::filesystem::path& input);
  void add_inputs(std::span<const std::filesystem::path> inputs);
  // A result file that the run reads, and the exact file beside it.
  void add_result_file(const std::filesystem::path& result);

  // Checks `output`, written for `option` (the option's name, or what the
  // file is): "<option> \"<output>\" would replace <input>" when it names an
  // input, "<option> and <other> name the same file '<output>'" when it names
  // an output taken before. Otherwise it is taken: later outputs are checked
  // against it.
  std::optional<std::string> take_output(std::string_view option,
                                         const std::filesystem::path& output);
  // As take_output for a file that the run means to write over one of its own
  // inputs (a checkpoint that a resumed search goes on writing): every input
  // but `replaced` counts.
  std::optional<std::string> take_output_replacing(std::string_view option,
                                                   const std::filesystem::path& output,
                                                   const std::filesystem::path& replaced);
  // A result file and its exact file, "the exact file of <option>".
  std::optional<std::string> take_result_output(std::string_view option,
                                                const std::filesystem::path& result);

 private:
  struct Output {
    std::string option;
    std::filesystem::path file;
  };
  std::optional<std::string> take(std::string_view option, const std::filesystem::path& output,
                                  const std::filesystem::path* replaced);

  std::vector<std::filesystem::path> inputs_;
  std::vector<Output> outputs_;
};

}  // namespace cascade
