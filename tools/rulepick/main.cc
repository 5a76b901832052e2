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
#include "data_fingerprint.h"
#include "exact_results.h"
#include "exit_status.h"
#include "front_pick.h"
#include "memory_guard.h"
#include "message_text.h"
#include "output_clash.h"
#include "population_file.h"
#include "program_version.h"
#include "robust_pick.h"
#include "robustness_file.h"
#include "robustness_match.h"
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
    "Robustness (--robust [COLUMN], among all candidates): by the robustness file\n"
    "that rulerobust writes beside the result file (robustness.csv, or\n"
    "--robustness FILE), which tells how each candidate fares over many inflow\n"
    "records.\n"
    "  default    highest share_meeting, the share of records that meet the\n"
    "             thresholds rulerobust was given; without thresholds the file\n"
    "             has no share_meeting and the highest p10_revenue wins\n"
    "  COLUMN     share_meeting or MEASURE_VALUE, MEASURE one of historical,\n"
    "             mean, sd, p10, p90, worst, regret, max_regret and VALUE one\n"
    "             of revenue, guarantee, spill: lowest wins for sd, regret,\n"
    "             max_regret and every spill column, highest for the others\n"
    "Ties go to the highest p10_revenue, then to the lowest position. A file of\n"
    "another front is refused: made for another result file, without one row for\n"
    "each candidate, or, made on the search's data set, with historical values\n"
    "that are not the candidates' values (records of an earlier search). One\n"
    "made on another data set than the search's (the fingerprints of the file\n"
    "and the exact companion differ) is named on standard error.\n"
    "\n"
    "Prints the candidate taken, its objective line as the result file shows it,\n"
    "with --robust the numbers of the robustness file that chose it and, from the\n"
    "exact companion, its values with 17 significant digits.\n"
    "Exit status: 0 done; 2 bad options, result file unreadable, empty, cut short\n"
    "or malformed, position out of range, robustness file missing, malformed or\n"
    "not of the result file's candidates, or gene file exists or cannot be\n"
    "written. An exact companion that is damaged or of another run is named on\n"
    "standard error and the rounded genes are written.\n";

// What the command line asked for. Once parse_options succeeds, at most one of position, criterion
// and robust is set; main fills in the balanced criterion when none is, so run may rely on exactly
// one.
struct Options {
  std::string input = "My_NSGA2.txt";
  std::string output = "xinput.txt";
  std::optional<long long> position;
  // Stays empty until --criterion is read, so that parse_options can tell a named criterion from
  // the default.
  std::optional<PickCriterion> criterion;
  bool robust = false;
  // Empty when --robust stands alone; pick_robust then takes the default column, which depends on
  // whether the file has thresholds.
  std::optional<RobustColumn> robust_column;  // named after --robust
  std::optional<std::string> robustness;      // --robustness FILE
  bool force = false;
  bool help = false;
};

// For mistakes in the options themselves, which the help text can clear up. Trouble with files, or
// a position beyond the last candidate, goes through input_error, which leaves out the pointer to
// --help.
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
  // The kinds that return build their words from the parts of the error. Kind::message leaves the
  // switch and gets the error's own text, as would a kind not listed here.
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

// Declares the options and where their values go. The callbacks hold a reference to the caller's
// Options, so that object has to outlive the returned CommandLine.
cli::CommandLine command_line(Options& options) {
  cli::CommandLine line(
      "rulepick",
      "rulepick [--position N | --criterion NAME | --robust [COLUMN]] [--robustness FILE]\n"
      "                [--input FILE] [--output FILE] [--force]",
      ABOUT, DETAILS);
  line.add_value("--position", "N",
                 "the candidate shown as \"The N generation situation:\" (positions count from 0 "
                 "in file order)",
                 [&options](const std::string& text) -> std::optional<std::string> {
                   // A callback returns nothing to accept its value and a message to refuse it.
                   // Text that parse_count turns down leaves position empty and is quoted in the
                   // message.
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
  line.add_optional_value(
      "--robust", "[COLUMN]",
      "choose by how the candidates fare over many inflow records, from the robustness file "
      "rulerobust writes; by COLUMN of it when named (see below)",
      [&options](const std::string& text) -> std::optional<std::string> {
        // Set before the text is looked at, so that --robust without a column still selects this
        // way of choosing and leaves robust_column empty.
        options.robust = true;
        if (text.empty()) return std::nullopt;
        options.robust_column = robust_column(text);
        if (options.robust_column) return std::nullopt;
        return "unknown robustness column \"" + text +
               "\": use share_meeting or MEASURE_VALUE, such as p10_revenue or sd_spill";
      });
  // This callback has no way to refuse: the name is only stored here, and pick_robust finds out
  // whether the file exists and can be used.
  line.add_name("--robustness", "FILE",
                "robustness file for --robust (default: robustness.csv beside the result file)",
                [&options](const std::string& text) { options.robustness = text; });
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

// Fills options and returns the message of a mistake, or nothing. The rules that join several
// options are checked after the parse, because a single callback can not know what follows it;
// this way the order of the options does not matter.
std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  cli::CommandLine line = command_line(options);
  if (auto error = line.parse(cli::arguments(argc, argv))) return rulepick_words(*error);
  options.help = line.help_requested();
  // Each condition counts as 0 or 1: --position 3 with --robust gives 1 + 0 + 1 = 2 and is
  // refused. A sum of 0 is accepted and leaves the choice to the default that main sets.
  const int choices =
      int{options.position.has_value()} + int{options.criterion.has_value()} + int{options.robust};
  if (choices > 1) return "give one of --position, --criterion and --robust, not more";
  // Only pick_robust reads this name, so without --robust the option would have no effect; it is
  // refused rather than ignored.
  if (options.robustness && !options.robust)
    return "--robustness is the file of --robust: give both";
  return std::nullopt;
}

// The Options object only gives command_line something to bind its references to; nothing is
// parsed into it.
std::string help_text() {
  Options unused;
  return command_line(unused).help();
}

// The gene file must not replace a file the run reads (the result file, its
// exact file, the robustness file of --robust) nor the data set of the result
// file's folder, which the rule is for.
std::optional<std::string> output_clash(const Options& options) {
  const std::filesystem::path input = options.input;
  OutputGate gate;
  gate.add_result_file(input);
  gate.add_inputs(data_files_in(input.parent_path()));
  if (options.robust) {
    gate.add_input(options.robustness.value_or(input.parent_path() / ROBUSTNESS_FILE));
  }
  return gate.take_output("--output", options.output);
}

// The genes for a run without exact companion. Their text is copied as the candidate holds it, not
// converted to numbers and back, so no digit can change on the way.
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
                 problem->c_str(), message_name(options.input).c_str());
  }
  return exact;
}

void print_genes_written(const Options& options, const ExactCandidate* exact) {
  if (exact != nullptr) {
    std::printf("Exact values (%s): %s\n",
                message_name(exact_results_path(options.input).string()).c_str(),
                exact_values_text(exact->values).c_str());
    std::printf("Wrote its 48 genes to %s as the search found them (17 significant digits)\n",
                message_name(options.output).c_str());
    return;
  }
  std::printf(
      "Wrote its 48 genes to %s rounded to six decimals, as %s shows them; %s was not "
      "found, so rulesim on these rounded genes may give values that differ from the ones above "
      "in the last decimals\n",
      message_name(options.output).c_str(), message_name(options.input).c_str(),
      message_name(exact_results_path(options.input).string()).c_str());
}

// A choice by the robustness file: the file, how its records were made, the
// column ranked by and the row taken.
struct RobustPick {
  // The path read, whether named with --robustness or found beside the result file; messages and
  // the final report quote it.
  std::string file;
  RobustnessRun run;
  // The column named by the user or the default one; it is settled only after the file is read,
  // because the default depends on its thresholds.
  RobustColumn column;
  // Its row is an index into the rows of the file, not a candidate's position; its tie counts
  // serve print_robustness.
  RobustChoice choice;
  // A copy, since the rows themselves are local to pick_robust. Its position tells run which
  // candidate to take.
  RobustnessRow row;
};

// Takes the candidate with the best robustness column (see DETAILS). The
// file must hold the candidates of the result file, as rulereport checks it
// (match_robustness); one made on another data set than the search's is named
// on standard error.
std::optional<std::string> pick_robust(const Options& options,
                                       const std::vector<Candidate>& candidates,
                                       const std::optional<ExactResults>& exact, RobustPick& pick) {
  namespace fs = std::filesystem;
  const bool beside = !options.robustness;
  pick.file = beside ? (fs::path(options.input).parent_path() / ROBUSTNESS_FILE).string()
                     : *options.robustness;
  std::error_code error;
  const fs::file_status status = fs::status(pick.file, error);
  if (status.type() == fs::file_type::not_found) {
    if (!beside) return message_name(pick.file) + " not found";
    return std::string(ROBUSTNESS_FILE) + " not found beside " + message_name(options.input) +
           ": run rulerobust first";
  }
  std::vector<RobustnessRow> rows;
  if (auto failure = read_robustness_file(pick.file, pick.run, rows)) return failure;
  std::optional<std::uint32_t> search_data;
  if (exact) search_data = exact->fingerprint;
  const RobustnessMatch match =
      match_robustness(pick.run, rows, pick.file, {candidates, options.input, search_data});
  if (match.mismatch) return *match.mismatch + ": it is of another front (run rulerobust again)";
  const bool thresholds = !pick.run.require.empty();
  pick.column = options.robust_column.value_or(default_robust_column(thresholds));
  if (!thresholds && pick.column.value < 0) {
    return message_name(pick.file) +
           " has no share_meeting: rulerobust was given no thresholds; rank by another column, "
           "such as p10_revenue";
  }
  pick.choice = best_robust_row(rows, pick.column);
  pick.row = rows[pick.choice.row];
  if (exact && exact->fingerprint != pick.run.fingerprint) {
    std::fprintf(stderr,
                 "rulepick: %s was made on another data set (fingerprint %s) than the search's "
                 "(%s in %s); the choice follows its records all the same\n",
                 message_name(pick.file).c_str(), fingerprint_text(pick.run.fingerprint).c_str(),
                 fingerprint_text(exact->fingerprint).c_str(),
                 message_name(exact_results_path(options.input).string()).c_str());
  }
  return std::nullopt;
}

// The picked row's numbers that decided: the ranked column, then share_meeting
// and p10_revenue, each once.
void print_robustness(const RobustPick& pick) {
  // The ranked column comes first. Ranking by sd_spill lists sd_spill, share_meeting and
  // p10_revenue; ranking by p10_revenue lists p10_revenue and share_meeting.
  std::vector<std::string> names = {pick.column.name};
  for (const char* name : {"share_meeting", "p10_revenue"})
    if (name != pick.column.name) names.emplace_back(name);
  std::string numbers;
  for (const std::string& name : names) {
    // The lookup can be dereferenced: the names are two that robust_column knows and one that it
    // produced itself. The value is empty for share_meeting when the file has no thresholds, and
    // that entry is then left out.
    const std::optional<double> value = column_value(*robust_column(name), pick.row);
    if (!value) continue;
    numbers += (numbers.empty() ? "" : ", ") + name + " " + six_decimal_text(*value);
  }
  const std::string require =
      pick.run.require.empty() ? "no thresholds" : "require " + pick.run.require;
  std::printf("Over %d records (%s; %s): %s\n", pick.run.records, pick.run.method.c_str(),
              require.c_str(), numbers.c_str());
  // The count includes the row taken, so 1 means that no other row had the same value and no
  // tie-breaker was needed.
  if (pick.choice.tied == 1) return;
  const std::string& name = pick.column.name;
  // Here the first tie-breaker is the ranked column itself and can not separate the rows, which
  // leaves the position.
  if (name == "p10_revenue") {
    std::printf("%d candidates share this p10_revenue; the lowest position decided\n",
                pick.choice.tied);
  } else if (pick.choice.tied_on_p10 == 1) {
    // For example, three rows share the best share_meeting but differ in p10_revenue: tied is 3
    // and tied_on_p10 is 1, so the second value settled it.
    std::printf("%d candidates share this %s; the highest p10_revenue decided\n", pick.choice.tied,
                name.c_str());
  } else {
    // At least two rows agree in both values. The count printed is that smaller group, not all the
    // rows tied on the ranked column.
    std::printf("%d candidates share this %s and p10_revenue; the lowest position decided\n",
                pick.choice.tied_on_p10, name.c_str());
  }
}

// Finishes the sentence "chosen ..." in run's report. The robust argument is filled only with
// --robust, so it must not be read in the other branches.
std::string choice_description(const Options& options, const std::vector<Candidate>& all,
                               const RobustPick& robust) {
  if (options.position) return "by position";
  if (options.robust) {
    const std::string how = robust.column.higher_is_better ? "highest " : "lowest ";
    // True when the user left the column open and the file had no thresholds, so that the default
    // became p10_revenue; the note then explains why share_meeting was not used.
    const bool no_share = !options.robust_column && robust.run.require.empty();
    return "by the " + how + robust.column.name + " of all " + std::to_string(all.size()) + " in " +
           robust.file + (no_share ? " (no thresholds there, so no share_meeting)" : "");
  }
  // The front is worked out here just to count its members for the report; the choice itself has
  // already been made by pick_candidate.
  const std::vector<bool> mask = first_front_mask(all);
  const auto front = std::count(mask.begin(), mask.end(), true);
  // The criterion can be dereferenced here, because the two other ways of choosing have returned
  // above and main sets a default when none was given.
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
  RobustPick robust;
  if (options.robust) {
    if (auto error = pick_robust(options, candidates, exact, robust)) return input_error(*error);
    index = static_cast<std::size_t>(robust.row.position);
  } else if (options.position) {
    if (*options.position >= static_cast<long long>(candidates.size())) {
      return input_error("position " + std::to_string(*options.position) +
                         " is out of range: " + message_name(options.input) +
                         " holds candidates 0 to " + std::to_string(candidates.size() - 1));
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
              message_name(options.input).c_str(),
              choice_description(options, candidates, robust).c_str());
  std::printf("%s\n", objective_line(picked).c_str());
  if (options.robust) print_robustness(robust);
  print_genes_written(options, exact_picked);
  return EXIT_DONE;
}

}  // namespace

int rulepick_main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "rulepick")) return EXIT_DONE;
  Options options;
  if (auto error = parse_options(argc, argv, options)) return usage_error(*error);
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return EXIT_DONE;
  }
  if (!options.position && !options.criterion && !options.robust)
    options.criterion = PickCriterion::balanced;
  if (auto clash = output_clash(options)) return input_error(*clash);
  return run(options);
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("rulepick", [&] { return rulepick_main(argc, argv); });
}
