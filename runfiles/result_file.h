// The search's result file, "My_NSGA2.txt": the final parents with their genes
// and objective values, in the fixed text layout that later tools read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "replacing_file.h"

namespace cascade {

constexpr const char* RESULT_FILE_NAME = "My_NSGA2.txt";

// What the values of a result are, when they are not the values on the data
// set's own record (a robust search's measures): said in the exact companion,
// whose first line then names them (`values`, in place of "f1 weighted
// revenue, ..."), followed by one "# key: value" line each.
struct ResultNotes {
  std::string values;
  std::vector<std::pair<std::string, std::string>> lines;
};

// A file made from the result and replaced together with it and its exact
// companion (a robust search's robustness.csv).
struct ResultCompanion {
  std::filesystem::path path;
  std::string text;
};

// One parent of the final population as the result file shows it.
struct ResultParent {
  std::span<const double> genes;
  ObjectiveVector objectives{};
};

// The file is written whole at the end, beside its target, and then moved
// into place: whatever is at the path, a symbolic link included, is replaced,
// never written through. Its exact companion (see exact_results.h) is written
// with it: the two replace their targets together or not at all.
class ResultFile {
 public:
  // Puts an empty file at `path`, so that it is there, empty, from the start
  // of the search; an existing file, or a link, is replaced by it, and the
  // exact companion of an earlier run is removed. Returns the one-line
  // message when either cannot be done.
  std::optional<std::string> open(const std::filesystem::path& path);
  // Instead of open(): leaves an existing file as it is and only tries that
  // the new one and its companion can be made beside it, and the files at
  // `more` (companions to come); a run that fails or stops keeps the old files.
  std::optional<std::string> open_replacing(const std::filesystem::path& path,
                                            std::span<const std::filesystem::path> more = {});

  // Writes every parent in position order: the header "Problem ZDT1" and a
  // blank line, then per parent a line break, "The i generation situation:",
  // one gene per line, three line breaks and the objective line "f1(x)=..
  // f2(x)=.. f3(x)=.." with 200 less the first two objectives and the third as
  // it is, all with six decimals. No line break follows the last objective
  // line. The complete file and its exact companion, which records
  // `fingerprint` of the data set (and `notes`, when given), then replace the
  // ones at their paths, together with `companions`.
  std::optional<std::string> write_and_close(std::span<const ResultParent> parents,
                                             std::uint32_t fingerprint,
                                             const ResultNotes& notes = {},
                                             std::span<const ResultCompanion> companions = {});

 private:
  std::optional<std::string> try_create(const std::filesystem::path& path) const;

  std::string name_;
};

}  // namespace cascade
