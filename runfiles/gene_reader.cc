#include "gene_reader.h"

#include <algorithm>
#include <sstream>

#include "data_text.h"
#include "message_text.h"
#include "population_file.h"

namespace cascade {
namespace {

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool is_result_file(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text.substr(first).starts_with("Problem ");
}

}  // namespace

std::string RuleAssembler::where() const {
  std::ostringstream out;
  // Rules count from 1 and genes from 0 here: the first value of the second rule is "rule 2, gene
  // 0".
  out << source_ << ": rule " << rules_ + 1 << ", gene " << count_;
  return out.str();
}

std::optional<std::string> RuleAssembler::add_value(std::string_view text,
                                                    std::vector<DecisionVector>& rules) {
  double v = 0.0;
  if (read_token_value(text, v) == TokenValue::not_a_number)
    return where() + ": " + quoted_token(text) + " is not a number";
  if (!(v >= 0.0 && v <= 1.0))
    return where() + ": " + printable_token(text) + " lies outside [0, 1]";
  genes_[count_++] = v;
  if (count_ == GENE_COUNT) {
    rules.push_back(genes_);
    ++rules_;
    count_ = 0;
  }
  return std::nullopt;
}

std::optional<std::string> RuleAssembler::add_line(std::string_view line,
                                                   std::vector<DecisionVector>& rules) {
  if (first_line_) line = without_byte_order_mark(line);
  first_line_ = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (is_separator(line[i])) {
      ++i;
      continue;
    }
    // One white-space separated word; commas inside it separate values, and
    // two commas in a row mark a value left out.
    std::size_t end = i;
    while (end < line.size() && !is_separator(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    std::size_t start = 0;
    while (start <= word.size()) {
      const std::size_t comma = std::min(word.find(',', start), word.size());
      // "0.1,,0.2" gives 0.1, then start and comma meet at 4 and the word is refused. A comma that
      // opens or ends a word passes, so "0.1, 0.2" and "0.1 ,0.2" both read as two values.
      if (comma > start) {
        if (auto error = add_value(word.substr(start, comma - start), rules)) return error;
      } else if (start > 0 && comma < word.size()) {
        return where() + ": an empty value between commas";
      }
      start = comma + 1;
    }
    i = end;
  }
  return std::nullopt;
}

std::optional<std::string> RuleAssembler::finish() const {
  if (count_ == 0) return std::nullopt;
  std::ostringstream out;
  out << source_ << ": rule " << rules_ + 1 << " has only " << count_ << " of " << GENE_COUNT
      << " genes";
  return out.str();
}

std::optional<std::string> read_rules(std::istream& in, const std::string& source,
                                      std::vector<DecisionVector>& rules) {
  RuleAssembler assembler(source);
  std::string line;
  while (std::getline(in, line)) {
    // Rules completed before the faulty value stay in the caller's vector.
    if (auto error = assembler.add_line(line, rules)) return error;
  }
  return assembler.finish();
}

std::optional<std::string> read_rule_file(const std::filesystem::path& path,
                                          std::vector<DecisionVector>& rules) {
  const std::string name = message_name(path.string());
  std::string content;
  const WholeFileRead read = read_whole_text(path, content);
  if (!read.refusal.empty()) return "The " + name + " can not be opened: " + read.refusal;
  if (!read.read) return "The " + name + " can not be opened!";
  if (!is_result_file(content)) {
    std::istringstream lines{content};
    return read_rules(lines, name, rules);
  }
  std::vector<Candidate> candidates;
  if (auto error = parse_population_text(content, name, candidates)) return error;
  for (const Candidate& c : candidates) {
    for (int g = 0; g < GENE_COUNT; ++g) {
      if (!(c.genes[g] >= 0.0 && c.genes[g] <= 1.0)) {
        return name + ": candidate " + std::to_string(c.position) + ", gene " + std::to_string(g) +
               ": " + c.gene_text[g] + " lies outside [0, 1]";
      }
    }
    rules.push_back(c.genes);
  }
  return std::nullopt;
}

}  // namespace cascade
