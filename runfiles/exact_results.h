// The exact companion of a result file: every candidate's genes and values
// with 17 significant digits, which read back as the very doubles the search
// found, and the fingerprint of the data set they were evaluated on. The
// result file "My_NSGA2.txt" keeps its six-decimal layout; its companion is
// "My_NSGA2.exact.csv" beside it, a CSV file:
//
//   # Exact values of My_NSGA2.txt: f1 weighted revenue, f2 weighted ...
//   # data set fingerprint: 1a2b3c4d
//   position,f1,f2,f3,x1,...,x48
//   0,50.682479458812345,...
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "population_file.h"
#include "result_file.h"
#include "rule_curves.h"

namespace cascade {

// "<folder>/<stem>.exact.csv" for the result file "<folder>/<stem>.<ext>".
std::filesystem::path exact_results_path(const std::filesystem::path& result_path);

// The whole file for `parents` in position order; the values are those the
// result file prints (f1 = 200 - objective 1, f2 = 200 - objective 2, f3).
// With `notes` (a robust search), the first line names the values as they say
// and their "# key: value" lines follow the fingerprint's, values escaped.
std::string exact_results_text(std::span<const ResultParent> parents,
                               const std::string& result_name, std::uint32_t fingerprint,
                               const ResultNotes& notes = {});

struct ExactCandidate {
  int position = 0;
  std::array<double, VALUE_COUNT> values{};
  DecisionVector genes{};
};

struct ExactResults {
  std::uint32_t fingerprint = 0;
  std::vector<ExactCandidate> candidates;
  // The "# key: value" lines after the fingerprint's (a robust search's
  // measures and records), unescaped; none for a search on the data set's
  // own record.
  std::vector<std::pair<std::string, std::string>> notes;

  // The value of the note `key`, if there is one.
  std::optional<std::string> note(const std::string& key) const;
};

// Reads an exact file. A file that is not there gives nothing and leaves
// `present` false; a file that is there but cannot be read or is malformed
// gives a one-line message naming it and, where there is one, the line.
std::optional<std::string> read_exact_results(const std::filesystem::path& path, ExactResults& out,
                                              bool& present);

// Whether `exact` holds the candidates of the result file read as
// `candidates`: the same positions, and every gene and value printing as the
// result file shows it. A message naming the first disagreement otherwise
// (the exact file is then of another run, left behind).
std::optional<std::string> exact_results_mismatch(const ExactResults& exact,
                                                  const std::vector<Candidate>& candidates,
                                                  const std::string& exact_name);

// Gives every candidate the exact values of `exact` (which belongs to them),
// keeping the text the result file shows: fronts and choices then follow the
// values the search found, not ties made by rounding to six decimals.
void take_exact_values(const ExactResults& exact, std::vector<Candidate>& candidates);

// For a program that reads a result file: the exact companion of the result
// file at `result_path` when it is there and belongs to `candidates` (read
// from that file), whose values the candidates then take; nothing when it is
// not there. `problem` receives the one-line reason when it is there but
// damaged or of another run; the candidates then keep the file's values.
std::optional<ExactResults> take_exact_companion(const std::filesystem::path& result_path,
                                                 std::vector<Candidate>& candidates,
                                                 std::optional<std::string>& problem);

// "f1 A f2 B f3 C", each value with 17 significant digits: how rulepick and
// rulesim print a rule's exact values, so that the two lines compare.
std::string exact_values_text(const std::array<double, VALUE_COUNT>& values);

// The gene file text of an exact candidate: one gene per line, 17
// significant digits, which the gene readers take back bit for bit.
std::string exact_gene_file_text(const ExactCandidate& candidate);

}  // namespace cascade
