// rulepick: takes one rule out of the search's final population and writes its
// genes as xinput.txt, ready for rulesim.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_pick.h"
#include "population_file.h"
#include "program_version.h"
#include "text_number.h"
#include "whole_file.h"

namespace {

using namespace cascade;

constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;

const char* const HELP =
    "Usage: rulepick [--position N | --criterion NAME] [--input FILE] [--output FILE] [--force]\n"
    "\n"
    "Takes one rule out of the search's final population (My_NSGA2.txt) and writes\n"
    "its 48 genes to xinput.txt for rulesim: one gene per line, each exactly as the\n"
    "result file writes it.\n"
    "\n"
    "The values of a candidate are read as the result file shows them:\n"
    "  f1 = weighted mean annual revenue   (higher is better)\n"
    "  f2 = weighted guarantee rate, %     (higher is better)\n"
    "  f3 = weighted spill rate, %         (lower is better)\n"
    "This is the search's order of its minimised objectives 200 - f1, 200 - f2, f3.\n"
    "The first front is the set of candidates that no other candidate dominates,\n"
    "i.e. none is at least as good in all three values and better in one;\n"
    "candidates with equal values are all kept.\n"
    "\n"
    "Options:\n"
    "  --position N      the candidate shown as \"The N generation situation:\"\n"
    "                    (positions count from 0 in file order)\n"
    "  --criterion NAME  choose among the first front (default: balanced):\n"
    "      revenue    highest f1\n"
    "      guarantee  highest f2\n"
    "      spill      lowest f3\n"
    "      balanced   the compromise nearest to the ideal point: each value is\n"
    "                 scaled over the first front to s = |v - best| / |worst - best|\n"
    "                 (0 = the front's best value, 1 = its worst; s = 0 when the\n"
    "                 whole front has one value), and the member with the smallest\n"
    "                 Euclidean distance sqrt(s1^2 + s2^2 + s3^2) to (0, 0, 0) wins\n"
    "      Ties go to the lowest position.\n"
    "  --input FILE      result file to read (default: My_NSGA2.txt)\n"
    "  --output FILE     gene file to write (default: xinput.txt)\n"
    "  --force           replace the gene file if it exists (default: refuse)\n"
    "  --help            show this text (--version: the version)\n"
    "\n"
    "Prints the candidate taken and its objective line as the result file shows it.\n"
    "Exit status: 0 done; 1 result file unreadable, empty, cut short or malformed,\n"
    "position out of range, or gene file exists or cannot be written; 2 bad options.\n";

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

// Splits "--name=value" or takes the value from the next argument.
std::optional<std::string> option_value(std::string_view arg, std::string_view name, int& i,
                                        int argc, char** argv, std::string& error) {
  if (arg == name) {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return std::nullopt;
    }
    return std::string(argv[++i]);
  }
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    return std::string(arg.substr(name.size() + 1));
  }
  return std::nullopt;
}

std::optional<std::string> apply_value(Options& options, std::string_view name,
                                       const std::string& value) {
  if (name == "--input") {
    options.input = value;
  } else if (name == "--output") {
    options.output = value;
  } else if (name == "--position") {
    options.position = parse_count(value);
    if (!options.position) return "--position needs a whole number >= 0, got \"" + value + "\"";
  } else {
    options.criterion = criterion_from_name(value);
    if (!options.criterion) {
      return "unknown criterion \"" + value + "\": use revenue, guarantee, spill or balanced";
    }
  }
  return std::nullopt;
}

std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  constexpr std::string_view VALUED[] = {"--input", "--output", "--position", "--criterion"};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--force") {
      options.force = true;
      continue;
    }
    bool known = false;
    for (std::string_view name : VALUED) {
      std::string error;
      const auto value = option_value(arg, name, i, argc, argv, error);
      if (!error.empty()) return error;
      if (!value) continue;
      if (auto bad = apply_value(options, name, *value)) return bad;
      known = true;
      break;
    }
    if (!known) return "unknown argument \"" + std::string(arg) + "\"";
  }
  if (options.position && options.criterion) return "give --position or --criterion, not both";
  return std::nullopt;
}

std::string gene_file_text(const Candidate& candidate) {
  std::string text;
  for (const std::string& gene : candidate.gene_text) text += gene + '\n';
  return text;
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
  const Overwrite overwrite = options.force ? Overwrite::replace : Overwrite::refuse;
  if (auto error = write_whole_file(options.output, gene_file_text(picked), overwrite)) {
    return input_error(*error + (options.force ? "" : " (use --force to replace it)"));
  }
  std::printf("Candidate %d of %zu in %s, chosen %s:\n", picked.position, candidates.size(),
              options.input.c_str(), choice_description(options, candidates).c_str());
  std::printf("%s\n", objective_line(picked).c_str());
  std::printf("Wrote its 48 genes to %s\n", options.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulepick")) return 0;
  Options options;
  if (auto error = parse_options(argc, argv, options)) return usage_error(*error);
  if (options.help) {
    std::fputs(HELP, stdout);
    return 0;
  }
  if (!options.position && !options.criterion) options.criterion = PickCriterion::balanced;
  return run(options);
}
