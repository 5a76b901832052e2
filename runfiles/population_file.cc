#include "population_file.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "data_text.h"
#include "message_text.h"
#include "text_number.h"

namespace cascade {
namespace {

constexpr std::string_view FIRST_LINE = "Problem ZDT1";
constexpr std::string_view BLOCK_PREFIX = "The ";
constexpr std::string_view BLOCK_SUFFIX = " generation situation:";
constexpr std::array<std::string_view, VALUE_COUNT> VALUE_LABELS{"f1(x)=", "f2(x)=", "f3(x)="};

bool is_blank_char(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
  return s;
}

// Walks the text line by line; lines are returned trimmed of blanks.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  bool at_end() const { return pos_ >= text_.size(); }
  int line_number() const { return line_number_; }
  std::string_view next() {
    // A last line without a newline ends at the end of the text. pos_ then lands one past the
    // size, where substr would throw, so callers make sure that at_end() is false before calling
    // next().
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_number_;
    return trimmed(line);
  }
  // Skips blank lines; true when a non-blank line follows.
  bool skip_blank_lines() {
    while (!at_end()) {
      const std::size_t save_pos = pos_;
      const int save_line = line_number_;
      if (!next().empty()) {
        // Looking ahead uses up the line, so position and count are both put back; the next call
        // to next() then returns this line under its right number.
        pos_ = save_pos;
        line_number_ = save_line;
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_number_ = 0;
};

class ResultParser {
 public:
  // Keeps a view of the text and a reference to the name, so both must outlive the parser.
  ResultParser(std::string_view text, const std::string& name) : lines_(text), name_(name) {}

  std::optional<std::string> parse(std::vector<Candidate>& out) {
    if (!lines_.skip_blank_lines()) return name_ + " is empty: it holds no candidates";
    const std::string_view first = lines_.next();
    if (first != FIRST_LINE) {
      return at_line() + ": expected \"Problem ZDT1\" at the start of a search result, found " +
             quoted_token(first);
    }
    while (lines_.skip_blank_lines()) {
      Candidate candidate;
      // The number expected in the heading is the count of candidates already stored, so blocks
      // must be numbered 0, 1, 2 without gaps and `out` must be empty at the start.
      candidate.position = static_cast<int>(out.size());
      if (auto error = parse_block_line(candidate.position)) return error;
      if (auto error = parse_genes(candidate)) return error;
      if (auto error = parse_values(candidate)) return error;
      out.push_back(std::move(candidate));
    }
    if (out.empty()) return name_ + " holds no candidates after its first line";
    return std::nullopt;
  }

 private:
  std::string at_line() const { return name_ + ", line " + std::to_string(lines_.line_number()); }
  std::string candidate_name(int position) const { return "candidate " + std::to_string(position); }

  std::optional<std::string> parse_block_line(int position) {
    const std::string_view line = lines_.next();
    // The length test keeps prefix and suffix from sharing a character: "The generation
    // situation:" passes both text tests with a single space but has 25 characters, short of the
    // 27 needed.
    const bool framed = line.starts_with(BLOCK_PREFIX) && line.ends_with(BLOCK_SUFFIX) &&
                        line.size() > BLOCK_PREFIX.size() + BLOCK_SUFFIX.size();
    if (!framed) {
      return at_line() + ": expected \"The " + std::to_string(position) +
             " generation situation:\", found " + quoted_token(line);
    }
    const std::string_view number =
        line.substr(BLOCK_PREFIX.size(), line.size() - BLOCK_PREFIX.size() - BLOCK_SUFFIX.size());
    const auto found = parse_count(number);
    if (!found || *found != position) {
      return at_line() + ": expected " + candidate_name(position) + ", found " + quoted_token(line);
    }
    return std::nullopt;
  }

  std::optional<std::string> parse_genes(Candidate& candidate) {
    for (int g = 0; g < GENE_COUNT; ++g) {
      if (lines_.at_end()) {
        return name_ + " is cut short: " + candidate_name(candidate.position) + " ends after " +
               std::to_string(g) + " of 48 genes";
      }
      const std::string_view line = lines_.next();
      const auto value = parse_finite_number(line);
      if (value) {
        candidate.gene_text[g] = std::string(line);
        candidate.genes[g] = *value;
        continue;
      }
      // Genes must follow each other without blank lines: an empty line here counts as the end of
      // the genes, with `g` the number read so far.
      if (line.empty() || line.starts_with(VALUE_LABELS[0])) {
        return at_line() + ": " + candidate_name(candidate.position) + " has " + std::to_string(g) +
               " genes, expected 48";
      }
      return at_line() + ": gene " + std::to_string(g) + " of " +
             candidate_name(candidate.position) + " is not a number: " + quoted_token(line);
    }
    return std::nullopt;
  }

  std::optional<std::string> parse_values(Candidate& candidate) {
    if (!lines_.skip_blank_lines()) {
      return name_ + " is cut short: " + candidate_name(candidate.position) +
             " has no line f1(x)=... f2(x)=... f3(x)=...";
    }
    const std::string_view line = lines_.next();
    // A number where the value line belongs is taken as a 49th gene, so the message can name the
    // surplus instead of a bad value line.
    if (parse_finite_number(line)) {
      return at_line() + ": " + candidate_name(candidate.position) + " has more than 48 genes";
    }
    std::istringstream fields{std::string(line)};
    std::string field;
    int k = 0;
    // The count is tested before the read, so a complete line leaves the loop at k = 3 and a
    // surplus field is still there for the check below to find. A missing, mislabelled or
    // non-numeric field leaves k lower.
    for (; k < VALUE_COUNT && fields >> field; ++k) {
      const std::string_view f = field;
      const auto value = f.starts_with(VALUE_LABELS[k])
                             ? parse_finite_number(f.substr(VALUE_LABELS[k].size()))
                             : std::nullopt;
      if (!value) break;
      // The text after the label is kept as written, since objective_line prints it instead of
      // formatting the number again.
      candidate.value_text[k] = std::string(f.substr(VALUE_LABELS[k].size()));
      candidate.values[k] = *value;
    }
    if (k < VALUE_COUNT || fields >> field) {
      return at_line() + ": expected \"f1(x)=<number> f2(x)=<number> f3(x)=<number>\" for " +
             candidate_name(candidate.position) + ", found " + quoted_token(line);
    }
    return std::nullopt;
  }

  LineCursor lines_;
  const std::string& name_;
};

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string& text,
                                          std::string_view kind) {
  const WholeFileRead read = read_whole_text(path, text);
  if (read.read) return std::nullopt;
  if (!read.refusal.empty())
    return "cannot open " + message_name(path.string()) + ": " + read.refusal;
  if (errno == EISDIR)
    return message_name(path.string()) + " is a folder, not " + std::string(kind);
  return "cannot open " + message_name(path.string()) + ": " + std::strerror(errno);
}

std::optional<std::string> parse_population_text(std::string_view text, const std::string& name,
                                                 std::vector<Candidate>& candidates) {
  candidates.clear();
  ResultParser parser(text, name);
  auto error = parser.parse(candidates);
  if (error) candidates.clear();
  return error;
}

std::optional<std::string> read_population_file(const std::filesystem::path& path,
                                                std::vector<Candidate>& candidates) {
  candidates.clear();
  std::string text;
  if (auto error = read_text_file(path, text, RESULT_FILE_KIND)) return error;
  return parse_population_text(text, message_name(path.string()), candidates);
}

std::string objective_line(const Candidate& candidate) {
  std::string line;
  for (int k = 0; k < VALUE_COUNT; ++k) {
    if (k > 0) line += ' ';
    line += std::string(VALUE_LABELS[k]) + candidate.value_text[k];
  }
  return line;
}

}  // namespace cascade
