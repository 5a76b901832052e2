#include "rulerobust_lines.h"

#include <algorithm>

#include "comment_text.h"

namespace cascade {

std::vector<std::string> split_commas(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(',', start);
    parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

RulerobustLines::RulerobustLines(const std::string& text, std::string name)
    : text_(text), name_(std::move(name)) {}

bool RulerobustLines::next(std::string& line) {
  if (start_ >= text_.size()) return false;
  const std::size_t end = std::min(text_.find('\n', start_), text_.size());
  line = text_.substr(start_, end - start_);
  start_ = end + 1;
  ++number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string RulerobustLines::at(const std::string& what) const {
  return name_ + ": line " + std::to_string(number_) + ": " + what;
}

std::string RulerobustLines::whole(const std::string& what) const {
  return name_ + ": " + what;
}

std::optional<std::string> version_after(const std::string& line, std::string_view mark) {
  if (line.rfind(mark, 0) != 0) return std::nullopt;
  return comment_unescaped(line.substr(mark.size()));
}

bool is_note_line(const std::string& line) {
  return line.rfind("# ", 0) == 0;
}

std::optional<std::pair<std::string, std::string>> note_of(const std::string& line) {
  const std::size_t colon = line.find(": ");
  if (!is_note_line(line) || colon == std::string::npos) return std::nullopt;
  return std::make_pair(line.substr(2, colon - 2), comment_unescaped(line.substr(colon + 2)));
}

}  // namespace cascade
