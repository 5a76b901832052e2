#include "ruleopt_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cascade {

namespace {

const std::string SEE_HELP = " (ruleopt --help lists the options)";

// A whole decimal number in [low, high], the whole text and nothing else.
std::optional<long long> whole_number(const std::string& text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

std::optional<std::string> read_seed(const std::string& value, RuleoptOptions& options) {
  const auto seed = whole_number(value, 0, std::numeric_limits<std::uint32_t>::max());
  if (!seed) return "--seed " + quoted(value) + " is not a whole number from 0 to 4294967295";
  options.seed = static_cast<std::uint32_t>(*seed);
  return std::nullopt;
}

// Population and generation count: any int here; the engine's own check
// decides what it can run.
std::optional<std::string> read_search_size(const std::string& name, const std::string& value,
                                            int& target) {
  const auto number =
      whole_number(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!number) return name + " " + quoted(value) + " is not a whole number";
  target = static_cast<int>(*number);
  return std::nullopt;
}

std::optional<std::string> read_threads(const std::string& value, RuleoptOptions& options) {
  const auto threads = whole_number(value, 1, MAX_THREADS);
  if (!threads) {
    return "--threads " + quoted(value) + " is not a whole number from 1 to " +
           std::to_string(MAX_THREADS);
  }
  options.thread_count = static_cast<int>(*threads);
  return std::nullopt;
}

std::optional<std::string> read_every(const std::string& value, RuleoptOptions& options) {
  const auto every = whole_number(value, 1, std::numeric_limits<int>::max());
  if (!every) return "--checkpoint-every " + quoted(value) + " is not a whole number from 1 up";
  options.checkpoint_every = static_cast<int>(*every);
  return std::nullopt;
}

std::optional<std::string> read_operators(const std::string& value, RuleoptOptions& options) {
  const auto operators = operators_from_name(value);
  if (!operators) return "--operators " + quoted(value) + " is neither classic nor textbook";
  options.operators = *operators;
  return std::nullopt;
}

// A decimal number from 0 to MAX_CROSSOVER_INDEX, the whole text and nothing else.
std::optional<std::string> read_crossover_index(const std::string& value, RuleoptOptions& options) {
  double index = 0.0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, index);
  if (value.empty() || error != std::errc() || stop != end || !std::isfinite(index) ||
      index < 0.0 || index > MAX_CROSSOVER_INDEX) {
    return "--crossover-index " + quoted(value) + " is not a number from 0 to 1000";
  }
  options.crossover_index = index;
  return std::nullopt;
}

std::optional<std::string> read_path(const std::string& name, const std::string& value,
                                     std::filesystem::path& target) {
  if (value.empty()) return name + " needs a non-empty name";
  target = value;
  return std::nullopt;
}

std::optional<std::string> read_optional_path(const std::string& name, const std::string& value,
                                              std::optional<std::filesystem::path>& target) {
  std::filesystem::path path;
  auto failure = read_path(name, value, path);
  if (!failure) target = path;
  return failure;
}

std::optional<std::string> read_value(const std::string& name, const std::string& value,
                                      RuleoptOptions& options) {
  if (name == "--seed") return read_seed(value, options);
  if (name == "--population") return read_search_size(name, value, options.population_size);
  if (name == "--generations") return read_search_size(name, value, options.generation_count);
  if (name == "--threads") return read_threads(value, options);
  if (name == "--operators") return read_operators(value, options);
  if (name == "--crossover-index") return read_crossover_index(value, options);
  if (name == "--out") return read_path(name, value, options.result_path);
  if (name == "--data") return read_path(name, value, options.data_dir);
  if (name == "--checkpoint") return read_optional_path(name, value, options.checkpoint_path);
  if (name == "--checkpoint-every") return read_every(value, options);
  if (name == "--resume") return read_optional_path(name, value, options.resume_path);
  return read_optional_path(name, value, options.history_path);
}

bool takes_value(const std::string& name) {
  for (const char* known :
       {"--seed", "--population", "--generations", "--threads", "--out", "--history", "--data",
        "--checkpoint", "--checkpoint-every", "--resume", "--operators", "--crossover-index"}) {
    if (name == known) return true;
  }
  return false;
}

// Sizes, as the engine checks them, and files that would overwrite each other.
std::optional<std::string> check_together(const RuleoptOptions& options) {
  SearchSettings search;
  search.population_size = options.population_size;
  search.generation_count = options.generation_count;
  search.gene_count = GENE_COUNT;
  if (auto failure = check_settings(search)) {
    const bool population =
        search.population_size < MIN_POPULATION || search.population_size > MAX_POPULATION;
    return std::string(population ? "--population: " : "--generations: ") + *failure;
  }
  if (options.crossover_index && options.operators != Operators::textbook) {
    return std::string("--crossover-index applies to --operators textbook only");
  }
  if (options.history_path &&
      options.history_path->lexically_normal() == options.result_path.lexically_normal()) {
    return "--out and --history name the same file " + quoted(options.result_path.string());
  }
  const std::optional<std::filesystem::path> checkpoint =
      options.checkpoint_path ? options.checkpoint_path : options.resume_path;
  if (checkpoint) {
    const auto same = [&](const std::filesystem::path& other) {
      return checkpoint->lexically_normal() == other.lexically_normal();
    };
    const char* name = options.checkpoint_path ? "--checkpoint" : "--resume";
    if (same(options.result_path)) {
      return std::string(name) + " and --out name the same file " + quoted(checkpoint->string());
    }
    if (options.history_path && same(*options.history_path)) {
      return std::string(name) + " and --history name the same file " +
             quoted(checkpoint->string());
    }
  }
  return std::nullopt;
}

std::optional<std::string> parse_arguments(std::span<const std::string> args,
                                           RuleoptOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!takes_value(name)) {
      if (arg.rfind("-", 0) == 0) return "unknown option " + quoted(arg) + SEE_HELP;
      return "unexpected argument " + quoted(arg) + SEE_HELP;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return name + " needs a value" + SEE_HELP;
    }
    if (auto failure = read_value(name, value, options)) return failure;
  }
  return std::nullopt;
}

std::string variation_note(const VariationSettings& variation) {
  if (variation.operators == Operators::classic) return "classic operators";
  char index[32];
  std::snprintf(index, sizeof index, "%g", variation.crossover_index);
  return std::string("textbook operators, crossover distribution index ") + index;
}

}  // namespace

std::optional<std::string> parse_ruleopt_options(std::span<const std::string> args,
                                                 RuleoptOptions& options) {
  RuleoptOptions read;
  auto failure = parse_arguments(args, read);
  if (!failure && !read.help) failure = check_together(read);
  if (failure) return "ruleopt: " + *failure;
  options = read;
  return std::nullopt;
}

RulesearchSettings ruleopt_settings(const RuleoptOptions& options) {
  RulesearchSettings settings;
  settings.population_size = options.population_size;
  settings.generation_count = options.generation_count;
  settings.seed = options.seed;
  settings.variation.operators = options.operators;
  settings.variation.crossover_index = options.crossover_index.value_or(DEFAULT_CROSSOVER_INDEX);
  settings.result_path = options.result_path;
  settings.history_path = options.history_path;
  settings.problem.data_dir = options.data_dir;
  settings.problem.reload = DataReload::once;
  settings.problem.worker_count = options.thread_count;
  settings.problem.evaluation = evaluate_rule_fast;
  settings.reporting = Reporting::standard_error;
  settings.complete_status = 0;
  settings.replace_files_at_end = true;
  settings.checkpoint_path =
      options.checkpoint_path ? options.checkpoint_path : options.resume_path;
  settings.checkpoint_every = options.checkpoint_every;
  settings.resume_path = options.resume_path;
  settings.history_notes.push_back(variation_note(settings.variation));
  return settings;
}

std::string ruleopt_help(bool with_mpi) {
  std::string text =
      "Usage: ruleopt [options]\n"
      "\n"
      "Searches rule curves for the cascade with NSGA-II, on the same engine and\n"
      "model as rulesearch, and writes the final population to a result file in\n"
      "rulesearch's format. The defaults are rulesearch's settings: with them,\n"
      "ruleopt --seed S writes byte for byte the file that rulesearch writes when\n"
      "started at clock second S.\n"
      "\n"
      "Options (also as --name=value):\n"
      "  --seed N         seed of the random generator, 0 to 4294967295\n"
      "                   (default: the clock in seconds, as rulesearch)\n"
      "  --population N   parents, and children per generation (default 200;\n"
      "                   " +
      std::to_string(MIN_POPULATION) + " to " + std::to_string(MAX_POPULATION) +
      ")\n"
      "  --generations N  generations after the initial population (default 500;\n"
      "                   0 or more)\n"
      "  --operators SET  variation operators (default classic):\n"
      "                   classic: rulesearch's own; every gene of a child is\n"
      "                   crossed from its own pair of tournament winners or\n"
      "                   mutated from its own winner\n"
      "                   textbook: parents in pairs from binary tournaments;\n"
      "                   a pair is crossed with probability 0.9 by bounded\n"
      "                   simulated binary crossover (each gene with\n"
      "                   probability 0.5), then each gene of a child is\n"
      "                   mutated with probability 1/48 by bounded polynomial\n"
      "                   mutation (distribution index 20)\n"
      "  --crossover-index X  distribution index of the textbook crossover, 0 to\n"
      "                   1000 (default 20)\n"
      "  --threads N      threads that evaluate rules (default: every hardware\n"
      "                   thread, here " +
      std::to_string(default_worker_count()) +
      "); the result does not depend on it\n"
      "  --out FILE       result file (default My_NSGA2.txt)\n"
      "  --history FILE   also write the search history, a CSV file (see below)\n"
      "  --data DIR       folder of the data set (default: the working directory)\n"
      "  --checkpoint FILE\n"
      "                   keep the whole state of the search in FILE, replaced\n"
      "                   every --checkpoint-every generations, at a stop and at\n"
      "                   the end\n"
      "  --checkpoint-every N\n"
      "                   generations between two checkpoints (default 10)\n"
      "  --resume FILE    go on from the checkpoint FILE; give the same options\n"
      "                   as the run that wrote it (the number of threads or\n"
      "                   ranks may differ; without --seed the checkpoint's seed\n"
      "                   is taken). The checkpoints go on to FILE unless\n"
      "                   --checkpoint names another file\n"
      "  --help           show this text and end (--version: the version)\n"
      "\n"
      "The data set (the 16 files that rulesearch reads) is read once, before the\n"
      "first evaluation; a file changed during the run has no effect on it.\n"
      "\n"
      "Files: the result file and the history are written beside their names\n"
      "(the name, a dot and six characters; the history's rows can be watched\n"
      "there) and replace the old files only when the run ends well: a failed\n"
      "or stopped run leaves the files of the run before as they were.\n"
      "\n"
      "Checkpoints and stops: SIGINT (Ctrl-C) or SIGTERM stops the search at the\n"
      "end of the generation under way. With --checkpoint it then writes the\n"
      "checkpoint and, with --history, the history so far to FILE.history.csv,\n"
      "and prints one line saying how to go on. A resumed run writes the same\n"
      "result file and history rows (but for the seconds) as a run that never\n"
      "stopped. A checkpoint of other settings or another data set, a truncated\n"
      "or damaged one is refused with one line before any file is touched.\n"
      "\n"
      "History: comment lines starting with '#' (the seed and sizes, what the\n"
      "columns mean, the normalisation and the reference point), then the header\n"
      "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,\n"
      "hypervolume (one line) and one row for the initial population (generation\n"
      "0) and for every generation after survivor selection. The first front is\n"
      "the parents that no other parent dominates; best_revenue, best_guarantee\n"
      "and least_spill are its highest revenue and guarantee rate and its lowest\n"
      "spill rate, as the result file shows them. The search minimises f1 = 200 -\n"
      "revenue, f2 = 200 - guarantee rate and f3 = spill rate. The hypervolume is\n"
      "the exact volume that the first front dominates after the fixed\n"
      "normalisation n1 = f1 / 200, n2 = (f2 - 100) / 100, n3 = f3 / 100, below the\n"
      "reference point (1.1, 1.1, 1.1); it is the same for every run and data set,\n"
      "so rows of different runs compare.\n"
      "\n"
      "Output: nothing on standard output. Messages and progress go to standard\n"
      "error: on a terminal a live line (generation, evaluations per second, time\n"
      "left), otherwise one line at every tenth of the run.\n"
      "\n";
  if (with_mpi) {
    text +=
        "Cluster: started by mpirun -np N with N > 1, rank 0 runs the search and\n"
        "ranks 1 to N-1 evaluate rules, one at a time each; every one of them reads\n"
        "the data set from its own working directory (or --data, relative to it),\n"
        "and --threads is not used. A rank that cannot read the data set stops the\n"
        "whole run with its message. The result file is the same for any N and for\n"
        "a run on threads. With N = 1, or without mpirun, threads do the work.\n"
        "\n";
  } else {
    text += "This build has no cluster (MPI) back end.\n\n";
  }
  text +=
      "Exit status: 0 after a complete run; 2 for an invalid option (found before\n"
      "any file is touched) or a failure: a data file missing or unreadable, a\n"
      "file that can not be created or written, a checkpoint refused; 3 when\n"
      "stopped by SIGINT or SIGTERM.\n";
  return text;
}

}  // namespace cascade
