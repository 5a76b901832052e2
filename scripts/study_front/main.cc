// study_front: the runs of a study on one common scale. Reads result files,
// prints every run's first-front hypervolume after normalising all fronts by
// their joint ideal and nadir points, and can write the merged front of all
// runs as a result file that rulepick and rulereport read.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "exact_results.h"
#include "exit_status.h"
#include "memory_guard.h"
#include "output_clash.h"
#include "program_version.h"
#include "replacing_file.h"
#include "study_front.h"

namespace {

using namespace cascade;

// The bound 1.331 is 1.1 cubed, the volume of a front with a member at (0, 0, 0). Text here that
// gives the formula, the reference point or the column names has to change together with
// STUDY_REFERENCE and the printing in main.
const char* const ABOUT =
    "Puts the final fronts of several searches on one scale. The first front of\n"
    "each result file (My_NSGA2.txt of rulesearch or ruleopt) is every rule that\n"
    "no other rule of the same file dominates. The objectives as the search\n"
    "minimises them (200 - f1, 200 - f2, f3) are normalised over all those fronts\n"
    "together: n = (v - ideal) / (nadir - ideal), where the joint ideal and nadir\n"
    "are the smallest and largest value of the objective on any of the fronts\n"
    "(an objective with one value everywhere maps to 0). Every front then lies in\n"
    "[0, 1] in each objective, and its hypervolume is the exact volume that it\n"
    "dominates below the reference point (1.1, 1.1, 1.1): at most 1.331, larger\n"
    "is better. The scale depends on the set of files, so only volumes printed\n"
    "together compare. The values are taken with all their digits from the exact\n"
    "file beside each result file (My_NSGA2.exact.csv for My_NSGA2.txt) when it is\n"
    "there, so that no two rules tie or dominate only by the six-decimal rounding;\n"
    "one that is damaged or of another run is named on standard error.\n"
    "\n"
    "Output on standard output: comment lines starting with '#' (the joint ideal\n"
    "and nadir, the reference point), the header file,front_size,hypervolume and\n"
    "one row per result file in the order given.\n";

const char* const DETAILS =
    "Exit status: 0 done; 2 for bad options or a result file that cannot be read,\n"
    "is empty or malformed (named in one line; nothing is written then), or a\n"
    "merged file that cannot be written.\n";

// Returns the exit status so that main can report and leave in one statement. Messages go to
// standard error, which keeps the table on standard output free of them.
int fail(const std::string& message) {
  std::fprintf(stderr, "study_front: %s\n", message.c_str());
  return EXIT_FAILED;
}

// What the command line asked for. An unset `merged` means that no merged file is written. The
// order of `inputs` is kept to the end, because main pairs inputs[i] with fronts[i] by position.
struct Options {
  std::optional<std::filesystem::path> merged;
  std::vector<std::filesystem::path> inputs;
  bool help = false;
};

// study_front's words for a mistake on its command line.
std::string study_front_words(const cli::ArgumentError& error) {
  using Kind = cli::ArgumentError::Kind;
  // Only Kind::message leaves the switch and falls through to the parser's own text. The three
  // value errors share one sentence because --merged, the only option added here that takes a
  // value, takes a file name.
  switch (error.kind) {
    case Kind::unknown_option:
    case Kind::unexpected_argument:
      return "unknown option '" + error.argument + "' (study_front --help lists the options)";
    case Kind::missing_value:
    case Kind::empty_value:
    case Kind::bad_value:
      return error.option + " needs a file name";
    case Kind::message:
      break;
  }
  return error.text;
}

// Builds the parser around `options`: the --merged callback and the positional list both refer to
// that object, so it must outlive the returned CommandLine. Parsing and the help text both come
// through here, which keeps them in agreement.
cli::CommandLine command_line(Options& options) {
  cli::CommandLine line("study_front", "study_front [--merged FILE] RESULT_FILE...", ABOUT,
                        DETAILS);
  line.add_name("--merged", "FILE",
                "also write the first front of all files together (a reference set; rules "
                "written alike in two files are kept once) as a result file in the same layout, "
                "each rule's numbers exactly as its own file wrote them",
                [&options](const std::string& text) { options.merged = text; });
  line.add_positional("RESULT_FILE", options.inputs, "the result files, in the order shown");
  return line;
}

// Fills `options` and returns the message for a mistake, or nothing when the program can go on.
std::optional<std::string> read_options(const std::vector<std::string>& args, Options& options) {
  cli::CommandLine line = command_line(options);
  // A parse error returns before the help flag is looked at.
  if (auto error = line.parse(args)) return study_front_words(*error);
  options.help = line.help_requested();
  // A request for help is excused from naming a file. For a run, this check ensures that there is
  // at least one front to take bounds from.
  if (!options.help && options.inputs.empty()) return "no result file given";
  return std::nullopt;
}

// The callbacks need an Options to refer to even though nothing is parsed, and `unused` lives
// until the text has been made.
std::string help_text() {
  Options unused;
  return command_line(unused).help();
}

// The merged front must not replace a result file read, nor its exact file.
std::optional<std::string> merged_clash(const Options& options) {
  if (!options.merged) return std::nullopt;
  OutputGate gate;
  for (const std::filesystem::path& input : options.inputs) gate.add_result_file(input);
  return gate.take_output("--merged", *options.merged);
}

// Prints a joint point in the units of the result files by undoing the subtraction from 200. With
// f1 values 120 and 105 the minimised values are 80 and 95; the ideal is 80 and is printed as 120,
// so the ideal line shows the largest f1.
void print_point(const char* name, const Objectives& f) {
  std::printf("# joint %s: f1 (revenue) %.6f, f2 (guarantee rate) %.6f, f3 (spill rate) %.6f\n",
              name, 200.0 - f[0], 200.0 - f[1], f[2]);
}

}  // namespace

int study_front_main(int argc, char** argv) {
  if (version_requested(argc, argv, "study_front")) return EXIT_DONE;
  Options options;
  if (auto failure = read_options(cli::arguments(argc, argv), options)) return fail(*failure);
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return EXIT_DONE;
  }
  if (auto clash = merged_clash(options)) return fail(*clash);
  std::vector<std::vector<Candidate>> fronts;
  for (const std::filesystem::path& input : options.inputs) {
    std::vector<Candidate> candidates;
    if (auto failure = read_population_file(input, candidates)) return fail(*failure);
    // The exact values, when the search wrote them, so that no two members
    // tie only by the result file's rounding.
    std::optional<std::string> problem;
    take_exact_companion(input, candidates, problem);
    if (problem)
      std::fprintf(stderr, "study_front: %s; its six-decimal values are used\n", problem->c_str());
    fronts.push_back(first_front(candidates));
  }
  const JointBounds bounds = joint_bounds(fronts);
  if (options.merged) {
    const std::vector<Candidate> merged = merged_front(fronts);
    if (auto failure = replace_file(*options.merged, population_text(merged))) {
      return fail("cannot write the merged front '" + options.merged->string() +
                  "': " + failure->message);
    }
  }
  print_point("ideal", bounds.ideal);
  print_point("nadir", bounds.nadir);
  std::printf(
      "# normalised n = (v - ideal) / (nadir - ideal) of v = 200 - f1, 200 - f2, f3;"
      " reference point 1.1 1.1 1.1\n");
  std::printf("file,front_size,hypervolume\n");
  Hypervolume3 hypervolume;
  for (size_t i = 0; i < fronts.size(); ++i) {
    std::printf("%s,%zu,%.9f\n", options.inputs[i].string().c_str(), fronts[i].size(),
                common_scale_hypervolume(fronts[i], bounds, hypervolume));
  }
  return EXIT_DONE;
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("study_front", [&] { return study_front_main(argc, argv); });
}
