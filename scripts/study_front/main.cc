// study_front: the runs of a study on one common scale. Reads result files,
// prints every run's first-front hypervolume after normalising all fronts by
// their joint ideal and nadir points, and can write the merged front of all
// runs as a result file that rulepick and rulereport read.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "study_front.h"
#include "whole_file.h"

namespace {

using namespace cascade;

constexpr int EXIT_FAILED = 2;

const char* const HELP =
    "Usage: study_front [--merged FILE] RESULT_FILE...\n"
    "\n"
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
    "together compare.\n"
    "\n"
    "Output on standard output: comment lines starting with '#' (the joint ideal\n"
    "and nadir, the reference point), the header file,front_size,hypervolume and\n"
    "one row per result file in the order given.\n"
    "\n"
    "Options:\n"
    "  --merged FILE  also write the first front of all files together (a\n"
    "                 reference set; rules written alike in two files are kept\n"
    "                 once) as a result file in the same layout, each rule's\n"
    "                 numbers exactly as its own file wrote them\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 done; 2 for bad options or a result file that cannot be read,\n"
    "is empty or malformed (named in one line; nothing is written then), or a\n"
    "merged file that cannot be written.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "study_front: %s\n", message.c_str());
  return EXIT_FAILED;
}

struct Options {
  std::optional<std::filesystem::path> merged;
  std::vector<std::filesystem::path> inputs;
  bool help = false;
};

std::optional<std::string> read_options(const std::vector<std::string>& args, Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--merged" || arg.rfind("--merged=", 0) == 0) {
      std::string value;
      if (arg != "--merged") {
        value = arg.substr(9);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return "--merged needs a file name";
      }
      if (value.empty()) return "--merged needs a file name";
      options.merged = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + arg + "' (study_front --help lists the options)";
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (!options.help && options.inputs.empty()) return "no result file given";
  return std::nullopt;
}

void print_point(const char* name, const Objectives& f) {
  std::printf("# joint %s: f1 (revenue) %.6f, f2 (guarantee rate) %.6f, f3 (spill rate) %.6f\n",
              name, 200.0 - f[0], 200.0 - f[1], f[2]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  if (auto failure = read_options(args, options)) return fail(*failure);
  if (options.help) {
    std::fputs(HELP, stdout);
    return 0;
  }
  std::vector<std::vector<Candidate>> fronts;
  for (const std::filesystem::path& input : options.inputs) {
    std::vector<Candidate> candidates;
    if (auto failure = read_population_file(input, candidates)) return fail(*failure);
    fronts.push_back(first_front(candidates));
  }
  const JointBounds bounds = joint_bounds(fronts);
  if (options.merged) {
    const std::vector<Candidate> merged = merged_front(fronts);
    if (write_whole_file(*options.merged, population_text(merged), Overwrite::replace)) {
      return fail("cannot write the merged front '" + options.merged->string() + "'");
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
  return 0;
}
