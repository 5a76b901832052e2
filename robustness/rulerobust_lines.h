// The files that rulerobust writes (robustness.csv, the records file, the
// discovery file) share one layout: a first line "# rulerobust <kind><version>",
// then "# key: value" lines whose values are escaped (see comment_text.h), then
// a table of comma-separated cells. Their readers go through these lines one
// at a time, so that every reader numbers lines, drops line ends and words
// its refusals alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data_fingerprint.h"
#include "data_text.h"
#include "text_number.h"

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

// The "# key: value" lines that robustness.csv and the records file both
// carry for the records a run made: front, records, seed, inflow scale,
// spread, require and data set fingerprint, read into the fields of the same
// names of `run`. True when `key` is one of them; `refusal` then holds the
// message for a value that is not valid, if it is not.
template <class Run>
bool take_records_key(const std::string& key, const std::string& value, Run& run,
                      std::optional<std::string>& refusal) {
  const auto bad = [&] { refusal = quoted_token(value) + " is not a valid " + key; };
  if (key == "front") {
    run.front = value;
  } else if (key == "records") {
    const auto n = parse_count(value);
    if (!n || *n < 1 || *n > 1000000000) {
      bad();
    } else {
      run.records = static_cast<int>(*n);
    }
  } else if (key == "seed") {
    const auto n = parse_count(value);
    if (!n) {
      bad();
    } else {
      run.seed = static_cast<std::uint64_t>(*n);
    }
  } else if (key == "inflow scale" || key == "spread") {
    const auto x = parse_finite_number(value);
    if (!x) {
      bad();
    } else {
      (key == "spread" ? run.spread : run.inflow_scale) = *x;
    }
  } else if (key == "require") {
    run.require = value == "none" ? "" : value;
  } else if (key == "data set fingerprint") {
    const auto f = parse_fingerprint(value);
    if (!f) {
      bad();
    } else {
      run.fingerprint = *f;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace cascade
