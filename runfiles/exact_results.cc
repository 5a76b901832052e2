#include "exact_results.h"

#include <cstdio>
#include <string_view>

#include "comment_text.h"
#include "data_fingerprint.h"
#include "evaluation.h"
#include "message_text.h"
#include "text_number.h"

namespace cascade {

namespace {

constexpr std::string_view FINGERPRINT_LINE = "# data set fingerprint: ";
constexpr std::string_view FIRST_LINE = "# Exact values of ";

// Whether the result file's number (read as `shown`) is `exact` printed with
// six decimals; compared as numbers, so that a file written another way
// (fewer zeros, a plus sign) still agrees.
bool shows(double shown, double exact) {
  // Both sides have gone through the same rounding, so plain equality works: an exact 95.12345678
  // becomes 95.123457 and equals a shown 95.123457. Text that does not parse gives an empty
  // optional, which equals no number.
  return parse_finite_number(six_decimal_text(exact)) == shown;
}

void append_field(std::string& text, double value) {
  text += ',';
  text += exact_text(value);
}

std::string header_line() {
  std::string line = "position,f1,f2,f3";
  for (int g = 1; g <= GENE_COUNT; ++g) line += ",x" + std::to_string(g);
  return line;
}

// Empty fields are kept: "a,,b" gives three fields and an empty line gives one. The views point
// into the caller's text and must not outlive it.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma the length is huge, and substr cuts it at the end of the line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Messages are fragments that read_exact_results completes with the path and line number in front.
std::optional<std::string> parse_row(std::string_view line, ExactCandidate& candidate) {
  const std::vector<std::string_view> fields = split_fields(line);
  const std::size_t expected = 1 + VALUE_COUNT + GENE_COUNT;
  if (fields.size() != expected) {
    return "holds " + std::to_string(fields.size()) + " fields where " + std::to_string(expected) +
           " belong";
  }
  const std::optional<long long> position = parse_count(fields[0]);
  // The bound keeps the cast to int below in range.
  if (!position || *position > 1000000000) return "has no position in its first field";
  candidate.position = static_cast<int>(*position);
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::optional<double> value = parse_finite_number(fields[i]);
    if (!value) return "holds \"" + std::string(fields[i]) + "\" where a number belongs";
    // Field 0 is the position, so with three values fields 1 to 3 fill values[0] to values[2], and
    // field 4 is genes[0].
    if (i <= VALUE_COUNT) {
      candidate.values[i - 1] = *value;
    } else {
      candidate.genes[i - 1 - VALUE_COUNT] = *value;
    }
  }
  return std::nullopt;
}

// One line of the file into `out`; `seen_header` tells whether the column
// line has passed.
std::optional<std::string> take_line(std::string_view line, bool& seen_header,
                                     bool& seen_fingerprint, ExactResults& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with(FINGERPRINT_LINE)) {
    const auto value = parse_fingerprint(std::string(line.substr(FINGERPRINT_LINE.size())));
    if (!value) return std::string("has a fingerprint that is not eight hexadecimal digits");
    out.fingerprint = *value;
    seen_fingerprint = true;
    return std::nullopt;
  }
  if (seen_fingerprint && !seen_header && line.starts_with("# ") &&
      line.find(": ") != std::string_view::npos) {
    const std::size_t colon = line.find(": ");
    out.notes.emplace_back(std::string(line.substr(2, colon - 2)),
                           comment_unescaped(std::string(line.substr(colon + 2))));
    return std::nullopt;
  }
  if (line.starts_with("#") || (line.empty() && !seen_header)) return std::nullopt;
  if (!seen_header) {
    if (line != header_line()) return std::string("does not begin with the column line");
    seen_header = true;
    return std::nullopt;
  }
  ExactCandidate candidate;
  if (auto problem = parse_row(line, candidate)) return problem;
  out.candidates.push_back(candidate);
  return std::nullopt;
}

}  // namespace

// Only the last extension is replaced: "run.a.csv" gives "run.a.exact.csv".
std::filesystem::path exact_results_path(const std::filesystem::path& result_path) {
  std::filesystem::path path = result_path;
  path.replace_filename(result_path.stem().string() + ".exact.csv");
  return path;
}

std::string exact_results_text(std::span<const ResultParent> parents,
                               const std::string& result_name, std::uint32_t fingerprint,
                               const ResultNotes& notes) {
  const std::string values =
      notes.values.empty()
          ? "f1 weighted revenue, f2 weighted guarantee rate (%), f3 weighted spill rate (%)"
          : notes.values;
  std::string text = std::string(FIRST_LINE) + comment_escaped(result_name) + ": " + values +
                     ", as that file shows them with six decimals; x1..x48 the genes\n";
  text += std::string(FINGERPRINT_LINE) + fingerprint_text(fingerprint) + "\n";
  for (const auto& [key, value] : notes.lines)
    text += "# " + key + ": " + comment_escaped(value) + "\n";
  text += header_line() + "\n";
  for (std::size_t i = 0; i < parents.size(); ++i) {
    const ResultParent& parent = parents[i];
    const std::array<double, VALUE_COUNT> values = shown_values(parent.objectives);
    text += std::to_string(i);
    for (double value : values) append_field(text, value);
    for (double gene : parent.genes) append_field(text, gene);
    text += '\n';
  }
  return text;
}

std::optional<std::string> read_exact_results(const std::filesystem::path& path, ExactResults& out,
                                              bool& present) {
  out = ExactResults{};
  present = false;
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
  present = true;
  std::string text;
  if (auto message = read_text_file(path, text, "an exact results file")) return message;
  bool seen_header = false;
  bool seen_fingerprint = false;
  std::size_t start = 0;
  for (int line_number = 1; start < text.size(); ++line_number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (auto problem = take_line(line, seen_header, seen_fingerprint, out)) {
      out = ExactResults{};
      return message_name(path.string()) + " line " + std::to_string(line_number) + " " + *problem;
    }
    start = end + 1;
  }
  if (!seen_header || !seen_fingerprint) {
    out = ExactResults{};
    return message_name(path.string()) + " lacks its " +
           (seen_fingerprint ? "column line" : "data set fingerprint line");
  }
  return std::nullopt;
}

std::optional<std::string> exact_results_mismatch(const ExactResults& exact,
                                                  const std::vector<Candidate>& candidates,
                                                  const std::string& exact_name) {
  const std::string other = exact_name + " is of another run";
  if (exact.candidates.size() != candidates.size()) {
    return other + ": it holds " + std::to_string(exact.candidates.size()) + " candidates, the " +
           "result file " + std::to_string(candidates.size());
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ExactCandidate& e = exact.candidates[i];
    const Candidate& c = candidates[i];
    const std::string which = ": candidate " + std::to_string(c.position);
    if (e.position != c.position)
      return other + which + " stands at its place " + std::to_string(i);
    for (int v = 0; v < VALUE_COUNT; ++v) {
      // The exact number is shown rounded and the other as the result file spells it, so the
      // message can be checked against that file.
      if (!shows(c.values[v], e.values[v])) {
        return other + which + " has f" + std::to_string(v + 1) + " " +
               six_decimal_text(e.values[v]) + " there, " + c.value_text[v] + " in the result file";
      }
    }
    for (int g = 0; g < GENE_COUNT; ++g) {
      if (!shows(c.genes[g], e.genes[g])) {
        return other + which + " has gene " + std::to_string(g + 1) + " " +
               six_decimal_text(e.genes[g]) + " there, " + c.gene_text[g] + " in the result file";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> ExactResults::note(const std::string& key) const {
  for (const auto& [k, value] : notes)
    if (k == key) return value;
  return std::nullopt;
}

// Call only after exact_results_mismatch has found nothing, since the index relies on equal counts
// and order. The candidates' genes keep their six-decimal values; the exact genes stay in `exact`.
void take_exact_values(const ExactResults& exact, std::vector<Candidate>& candidates) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    candidates[i].values = exact.candidates[i].values;
  }
}

std::optional<ExactResults> take_exact_companion(const std::filesystem::path& result_path,
                                                 std::vector<Candidate>& candidates,
                                                 std::optional<std::string>& problem) {
  const std::filesystem::path path = exact_results_path(result_path);
  ExactResults exact;
  bool present = false;
  problem = read_exact_results(path, exact, present);
  if (!present) return std::nullopt;
  if (!problem) problem = exact_results_mismatch(exact, candidates, message_name(path.string()));
  if (problem) return std::nullopt;
  take_exact_values(exact, candidates);
  return exact;
}

std::string exact_values_text(const std::array<double, VALUE_COUNT>& values) {
  return "f1 " + exact_text(values[0]) + " f2 " + exact_text(values[1]) + " f3 " +
         exact_text(values[2]);
}

std::string exact_gene_file_text(const ExactCandidate& candidate) {
  std::string text;
  for (double gene : candidate.genes) text += exact_text(gene) + "\n";
  return text;
}

}  // namespace cascade
