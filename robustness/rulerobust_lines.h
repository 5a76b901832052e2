// The files that rulerobust writes (robustness.csv, the records file, the
// discovery file) share one layout: a first line "# rulerobust <kind><version>",
// then "# key: value" lines whose values are escaped (see comment_text.h), then
// a table of comma-separated cells. Their readers go through these lines one
// at a time, so that every reader numbers lines, drops line ends and words
// its refusals alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cascade {

// The cells of a table line; an empty line is one empty cell.
std::vector<std::string> split_commas(const std::string& line);

class RulerobustLines {
 public:
  // `text` is the whole file, `name` how messages name it.
  RulerobustLines(const std::string& text, std::string name);

  // The next line without its line end ("\n" or "\r\n"); false at the end.
  bool next(std::string& line);
  // The number of the line last given by next(), from 1; 0 before the first.
  int number() const { return number_; }

  // "<name>: line <number>: <what>".
  std::string at(const std::string& what) const;
  // "<name>: <what>", for what concerns the whole file.
  std::string whole(const std::string& what) const;

 private:
  const std::string& text_;
  std::string name_;
  std::size_t start_ = 0;
  int number_ = 0;
};

// The version after `mark` on a first line, unescaped; nothing when the line
// does not begin with `mark`.
std::optional<std::string> version_after(const std::string& line, std::string_view mark);

// Whether `line` is a "# ..." note line.
bool is_note_line(const std::string& line);

// A "# key: value" line as its key and its unescaped value; nothing when it
// has no ": ".
std::optional<std::pair<std::string, std::string>> note_of(const std::string& line);

}  // namespace cascade
