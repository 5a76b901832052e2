// The search's result file My_NSGA2.txt: a "Problem ZDT1" line, then one block
// per member of the final population with its position, its 48 genes (one
// number per line) and the line "f1(x)=... f2(x)=... f3(x)=...".
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rule_curves.h"

namespace cascade {

// Number of values on a candidate's objective line.
constexpr int VALUE_COUNT = 3;

// One member of the final population, with its numbers both as written and as read.
struct Candidate {
  int position = 0;                               // n of "The n generation situation:"
  std::array<std::string, GENE_COUNT> gene_text;  // each gene line as written
  DecisionVector genes{};
  // f1 = weighted mean annual revenue, f2 = weighted guarantee rate (%),
  // f3 = weighted spill rate (%): the search's objectives with the first two
  // turned back by 200 - x, as the file shows them.
  std::array<std::string, VALUE_COUNT> value_text;
  std::array<double, VALUE_COUNT> values{};
};

// Reads every candidate of the result file at `path`. A file that cannot be read,
// is empty, lacks its first line, holds a block cut short, a text where a number
// belongs or positions out of order gives a one-line message naming the file and,
// where there is one, the line; `candidates` is then left empty.
std::optional<std::string> read_population_file(const std::filesystem::path& path,
                                                std::vector<Candidate>& candidates);

// The same on text in memory; `name` stands for the file in messages.
std::optional<std::string> parse_population_text(std::string_view text, const std::string& name,
                                                 std::vector<Candidate>& candidates);

// The objective line of a candidate as the file shows it.
std::string objective_line(const Candidate& candidate);

// What a result file is, for the message on a folder standing in its place.
constexpr std::string_view RESULT_FILE_KIND = "a result file";

// Reads a whole text file into `text` (without a byte-order mark); a message
// naming the file when it cannot be read: "<path> is a folder, not <kind>"
// for a folder, "cannot open <path>: <reason>" otherwise.
std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string& text,
                                          std::string_view kind = "a file");

}  // namespace cascade
