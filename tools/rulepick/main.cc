// rulepick: takes one rule out of the search's final population and writes its
// genes as xinput.txt, ready for rulesim.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "exact_results.h"
#include "exit_status.h"
#include "front_pick.h"
#include "population_file.h"
#include "program_version.h"
#include "text_number.h"
#include "whole_file.h"

namespace {

using namespace cascade;

const char* const ABOUT =
    "Takes one rule out of the search's final population (My_NSGA2.txt) and writes\n"
    "its 48 genes to xinput.txt for rulesim, one gene per line. The genes are the\n"
    "search's own, with 17 significant digits, when the result file's exact\n"
    "companion (My_NSGA2.exact.csv, written by every search beside it) is there:\n"
    "rulesim then gives the candidate's values to the last bit. Without it they\n"
    "are as the result file writes them, rounded to six decimals: a slightly\n"
    "different rule, whose values may differ in the last decimals.\n"
    "\n"
    "The values of a candidate are read as the result file shows them (with all\n"
    "their digits from the exact companion, when it is there, so that no two\n"
    "candidates tie only by rounding):\n"
    "  f1 = weighted mean annual revenue   (higher is better)\n"
    "  f2 = weighted guarantee rate, %     (higher is better)\n"
    "  f3 = weighted spill rate, %         (lower is better)\n"
    "This is the search's order of its minimised objectives 200 - f1, 200 - f2, f3.\n"
    "The first front is the set of candidates that no other candidate dominates,\n"
    "i.e. none is at least as good in all three values and better in one;\n"
    "candidates with equal values are all kept.\n";

const char* const DETAILS =
    "Criteria (--criterion NAME, among the first front; default: balanced):\n"
    "  revenue    highest f1\n"
    "  guarantee  highest f2\n"
    "  spill      lowest f3\n"
    "  balanced   the compromise nearest to the ideal point: each value is\n"
    "             scaled over the first front to s = |v - best| / |worst - best|\n"
    "             (0 = the front's best value, 1 = its worst; s = 0 when the\n"
    "             whole front has one value), and the member with the smallest\n"
    "             Euclidean distance sqrt(s1^2 + s2^2 + s3^2) to (0, 0, 0) wins\n"
    "Ties go to the lowest position.\n"
    "\n"
    "Prints the candidate taken, its objective line as the result file shows it\n"
    "and, from the exact companion, its values with 17 significant digits.\n"
    "Exit status: 0 done; 2 bad options, result file unreadable, empty, cut short\n"
    "or malformed, position out of range, or gene file exists or cannot be written.\n"
    "An exact companion that is damaged or of another run is named on standard\n"
    "error and the rounded genes are written.\n";

struct Options {
  std::string input = "My_NSGA2.txt";
  std::string output = "xinput.txt";
  std::optional<long long> position;
  std::optional<PickCriterion> criterion;
  bool force = false;
  bool help = false;
};

int usage_error(const std::string& message) {
  std::fprintf(stderr, "rulepick: %s (see rulepick --help)\n", message.c_str());
  return EXIT_USAGE;
}

int input_error(const std::string& message) {
  std::fprintf(stderr, "rulepick: %s\n", message.c_str());
  return EXIT_BAD_INPUT;
}

// rulepick's words for a mistake on its command line.
std::string rulepick_words(const cli::ArgumentError& error) {
  using Kind = cli::ArgumentError::Kind;
  switch (error.kind) {
    case Kind::unknown_option:
    case Kind::unexpected_argument:
      return "unknown argument \"" + error.argument + "\"";
    case Kind::missing_value:
      return error.option + " needs a value";
    case Kind::empty_value:
      return error.option + " needs a non-empty value";
    case Kind::bad_value:
      return error.expected;
    case Kind::message:
      break;
  }
  return error.text;
}

cli::CommandLine command_line(Options& options) {
  cli::CommandLine line(
      "rulepick",
      "rulepick [--position N | --criterion NAME] [--input FILE] [--output FILE] [--force]", ABOUT,
      DETAILS);
  line.add_value("--position", "N",
                 "the candidate shown as \"The N generation situation:\" (positions count from 0 "
                 "in file order)",
                 [&options](const std::string& text) -> std::optional<std::string> {
                   options.position = parse_count(text);
                   if (options.position) return std::nullopt;
                   return "--position needs a whole number >= 0, got \"" + text + "\"";
                 });
  line.add_value("--criterion", "NAME",
                 "choose among the first front: revenue, guarantee, spill or balanced (default; "
                 "see below)",
                 [&options](const std::string& text) -> std::optional<std::string> {
                   options.criterion = criterion_from_name(text);
                   if (options.criterion) return std::nullopt;
                   return "unknown criterion \"" + text +
                          "\": use revenue, guarantee, spill or balanced";
                 });
  line.add_value("--input", "FILE", "result file to read (default: My_NSGA2.txt)",
                 [&options](const std::string& text) {
                   options.input = text;
                   return std::optional<std::string>();
                 });
  line.add_value("--output", "FILE", "gene file to write (default: xinput.txt)",
                 [&options](const std::string& text) {
                   options.output = text;
                   return std::optional<std::string>();
                 });
  line.add_flag("--force", options.force, "replace the gene file if it exists (default: refuse)");
  return line;
}

std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  cli::CommandLine line = command_line(options);
  if (auto error = line.parse(cli::arguments(argc, argv))) return rulepick_words(*error);
  options.help = line.help_requested();
  if (options.position && options.criterion) return "give --position or --criterion, not both";
  return std::nullopt;
}

std::string help_text() {
  Options unused;
  return command_line(unused).help();
}

std::string gene_file_text(const Candidate& candidate) {
  std::string text;
  for (const std::string& gene : candidate.gene_text) text += gene + '\n';
  return text;
}

// The exact companion of the result file, whose values the candidates take;
// a damaged companion, or one of another run, is named on standard error.
std::optional<ExactResults> exact_companion(const Options& options,
                                            std::vector<Candidate>& candidates) {
  std::optional<std::string> problem;
  std::optional<ExactResults> exact = take_exact_companion(options.input, candidates, problem);
  if (problem) {
    std::fprintf(stderr, "rulepick: %s; the genes are written as %s rounds them\n",
                 problem->c_str(), options.input.c_str());
  }
  return exact;
}

void print_genes_written(const Options& options, const ExactCandidate* exact) {
  if (exact != nullptr) {
    std::printf("Exact values (%s): %s\n", exact_results_path(options.input).string().c_str(),
                exact_values_text(exact->values).c_str());
    std::printf("Wrote its 48 genes to %s as the search found them (17 significant digits)\n",
                options.output.c_str());
    return;
  }
  std::printf(
      "Wrote its 48 genes to %s rounded to six decimals, as %s shows them; %s was not "
      "found, so rulesim on these rounded genes may give values that differ from the ones above "
      "in the last decimals\n",
      options.output.c_str(), options.input.c_str(),
      exact_results_path(options.input).string().c_str());
}

std::string choice_description(const Options& options, const std::vector<Candidate>& all) {
  if (options.position) return "by position";
  const std::vector<bool> mask = first_front_mask(all);
  const auto front = std::count(mask.begin(), mask.end(), true);
  const std::string how = options.criterion == PickCriterion::balanced
                              ? "as the balanced compromise"
                              : "by best " + std::string(criterion_name(*options.criterion));
  return how + " among the " + std::to_string(front) + " of the first front";
}

int run(const Options& options) {
  std::vector<Candidate> candidates;
  if (auto error = read_population_file(options.input, candidates)) return input_error(*error);
  const std::optional<ExactResults> exact = exact_companion(options, candidates);
  std::size_t index = 0;
  if (options.position) {
    if (*options.position >= static_cast<long long>(candidates.size())) {
      return input_error("position " + std::to_string(*options.position) +
                         " is out of range: " + options.input + " holds candidates 0 to " +
                         std::to_string(candidates.size() - 1));
    }
    index = static_cast<std::size_t>(*options.position);
  } else {
    index = pick_candidate(candidates, *options.criterion);
  }
  const Candidate& picked = candidates[index];
  const ExactCandidate* exact_picked = exact ? &exact->candidates[index] : nullptr;
  const std::string genes =
      exact_picked ? exact_gene_file_text(*exact_picked) : gene_file_text(picked);
  const Overwrite overwrite = options.force ? Overwrite::replace : Overwrite::refuse;
  if (auto failure = replace_file(options.output, genes, overwrite)) {
    // --force helps only against a gene file that is there; a full disk or a
    // folder without write permission is named by the system's reason alone.
    const bool exists = failure->kind == FailureKind::exists;
    return input_error(whole_file_failure(options.output, *failure) +
                       (exists ? " (use --force to replace it)" : ""));
  }
  std::printf("Candidate %d of %zu in %s, chosen %s:\n", picked.position, candidates.size(),
              options.input.c_str(), choice_description(options, candidates).c_str());
  std::printf("%s\n", objective_line(picked).c_str());
  print_genes_written(options, exact_picked);
  return EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulepick")) return EXIT_DONE;
  Options options;
  if (auto error = parse_options(argc, argv, options)) return usage_error(*error);
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return EXIT_DONE;
  }
  if (!options.position && !options.criterion) options.criterion = PickCriterion::balanced;
  return run(options);
}
