// Reads rules (48 genes each) from text: numbers separated by white space or
// commas, a rule on one line or spread over several; or the candidates of a
// search result file.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rule_curves.h"

namespace cascade {

// Takes text a line at a time and completes a rule with every 48th gene, so
// that a rule on one line is ready the moment its line arrives.
class RuleAssembler {
 public:
  explicit RuleAssembler(std::string source) : source_(std::move(source)) {}

  // Appends every rule that `line` completes to `rules` (a byte-order mark
  // before the first line is skipped). Returns a one-line
  // message for a value that is not a number, a gene outside [0, 1] (or NaN),
  // or an empty value between commas.
  std::optional<std::string> add_line(std::string_view line, std::vector<DecisionVector>& rules);

  // At the end of the input: a message when the last rule has fewer than 48 genes.
  std::optional<std::string> finish() const;

  std::size_t rules_completed() const { return rules_; }

 private:
  std::optional<std::string> add_value(std::string_view text, std::vector<DecisionVector>& rules);
  std::string where() const;

  std::string source_;
  DecisionVector genes_{};
  int count_ = 0;          // genes of the rule being read
  std::size_t rules_ = 0;  // rules completed so far
  bool first_line_ = true;
};

// Appends every complete rule of `in` to `rules`; `source` names the stream in
// messages.
std::optional<std::string> read_rules(std::istream& in, const std::string& source,
                                      std::vector<DecisionVector>& rules);

// Appends the rules of a file: the candidates' genes when it is a search
// result file (it starts with its "Problem" line), otherwise its numbers as
// read_rules takes them. Returns a one-line message naming the file.
std::optional<std::string> read_rule_file(const std::filesystem::path& path,
                                          std::vector<DecisionVector>& rules);

}  // namespace cascade
