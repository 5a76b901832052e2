// The search's result file, "My_NSGA2.txt": the final parents with their genes
// and objective values, in the fixed text layout that later tools read.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "evaluation.h"
#include "replacing_file.h"

namespace cascade {

constexpr const char* RESULT_FILE_NAME = "My_NSGA2.txt";

// One parent of the final population as the result file shows it.
struct ResultParent {
  std::span<const double> genes;
  ObjectiveVector objectives{};
};

class ResultFile {
 public:
  ResultFile() = default;
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Creates the file, or empties it if it exists, so that it is there, empty,
  // from the start of the search. Returns the one-line message when it cannot
  // be created.
  std::optional<std::string> open(const std::filesystem::path& path);
  // Instead of open(): leaves an existing file as it is and writes the new
  // one beside it, to replace it only once it is complete; a run that fails
  // or stops keeps the old file.
  std::optional<std::string> open_replacing(const std::filesystem::path& path);

  // Writes every parent in position order and closes the file: the header
  // "Problem ZDT1" and a blank line, then per parent a line break, "The i
  // generation situation:", one gene per line, three line breaks and the
  // objective line "f1(x)=.. f2(x)=.. f3(x)=.." with 200 less the first two
  // objectives and the third as it is, all with six decimals. No line break
  // follows the last objective line. A replacing file then replaces the old one.
  std::optional<std::string> write_and_close(std::span<const ResultParent> parents);

 private:
  std::string failure(FailureKind kind) const;

  std::FILE* file_ = nullptr;
  ReplacingFile replacing_;
  bool replace_ = false;
  std::string name_;
};

}  // namespace cascade
