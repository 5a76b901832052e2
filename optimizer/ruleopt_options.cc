#include "ruleopt_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "command_line.h"
#include "output_clash.h"
#include "record_options.h"
#include "shared_options.h"
#include "text_number.h"

namespace cascade {

namespace {

using cli::ArgumentError;
using cli::whole_number;

const std::string SEE_HELP = " (ruleopt --help lists the options)";

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// ruleopt's words for a mistake on its command line.
std::string ruleopt_words(const ArgumentError& error) {
  switch (error.kind) {
    case ArgumentError::Kind::unknown_option:
      return "unknown option " + quoted(error.argument) + SEE_HELP;
    case ArgumentError::Kind::unexpected_argument:
      return "unexpected argument " + quoted(error.argument) + SEE_HELP;
    case ArgumentError::Kind::missing_value:
      return error.option + " needs a value" + SEE_HELP;
    case ArgumentError::Kind::empty_value:
      return error.option + " needs a non-empty name";
    // The expected text completes the sentence: "--population 'ten' is not a whole number", but
    // "--operators 'new' is neither classic nor textbook". Another option whose text begins with
    // "neither" has to be added to this condition.
    case ArgumentError::Kind::bad_value:
      // "is neither classic nor textbook" for the one option with two words,
      // otherwise "is not a whole number ..."
      return error.option + " " + quoted(error.value) +
             (error.option == "--operators" || error.option == "--algorithm" ? " is "
                                                                             : " is not ") +
             error.expected;
    // This kind brings its finished sentence along, returned below the switch.
    case ArgumentError::Kind::message:
      break;
  }
  return error.text;
}

// Population and generation count: any int here; the engine's own check
// decides what it can run.
cli::ValueReader int_reader(int& target) {
  // take_setting uses this reader for a checkpoint's text too, so both sources follow one rule.
  // Negative numbers pass here and are left to check_settings.
  return cli::parsed_into(
      target, cli::whole_numbers(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
      "a whole number");
}

// The lower limit is enforced while parsing because check_search looks only at the search
// settings, and the checkpoint interval is not one of them.
cli::ValueReader every_reader(int& target) {
  return cli::parsed_into(target, cli::whole_numbers(1, std::numeric_limits<int>::max()),
                          "a whole number from 1 up");
}

// The wording starts with "neither" to fit the sentence that ruleopt_words builds for --operators;
// the same holds for --algorithm below.
cli::ValueReader operators_reader(Operators& target) {
  return cli::parsed_into(target, operators_from_name, "neither classic nor textbook");
}

cli::ValueReader algorithm_reader(Algorithm& target) {
  return cli::parsed_into(target, algorithm_from_name, "neither nsga2 nor adaptive");
}

// A decimal number, the whole text and nothing else.
std::optional<double> decimal_number(const std::string& text) {
  // strtod alone would also take leading blanks, hexadecimal numbers, "inf" and "nan". Limiting
  // the characters first rules these out.
  if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) {
    return std::nullopt;
  }
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  // The stop position catches text such as "1.5-2", made of allowed characters but not one number.
  // The finite test catches overflow, such as 1e999.
  if (stop != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A decimal number from 0 to MAX_CROSSOVER_INDEX.
std::optional<double> crossover_index(const std::string& text) {
  const std::optional<double> index = decimal_number(text);
  // Both limits are allowed values. A NaN can not get here, since decimal_number returns finite
  // numbers only.
  if (!index || *index < 0.0 || *index > MAX_CROSSOVER_INDEX) return std::nullopt;
  return index;
}

// Three numbers above 0, separated by commas.
std::optional<Objectives> epsilon_list(const std::string& text) {
  Objectives epsilons{};
  size_t begin = 0;
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    // The last number takes all the remaining text. In "1,2,3,4" it is therefore "3,4", which
    // decimal_number refuses for its comma, so a fourth number is never silently dropped.
    const size_t end = k + 1 < OBJECTIVE_COUNT ? text.find(',', begin) : text.size();
    if (end == std::string::npos) return std::nullopt;
    const std::optional<double> value = decimal_number(text.substr(begin, end - begin));
    // A number too small for a double can be read as 0 and is refused here as well.
    if (!value || !(*value > 0.0)) return std::nullopt;
    epsilons[k] = *value;
    // Steps over the comma. For "1,2," this leaves an empty last piece, which decimal_number
    // refuses.
    begin = end + 1;
  }
  return epsilons;
}

cli::ValueReader epsilons_reader(Objectives& target) {
  return cli::parsed_into(target, epsilon_list,
                          "three numbers above 0 separated by commas, such as 0.001,0.02,0.002");
}

// The target stays empty unless the option is given. The count becomes generations only in
// check_search, when the algorithm and the population are settled.
cli::ValueReader evaluations_reader(std::optional<std::int64_t>& target) {
  return cli::parsed_into(target, cli::whole_numbers(1, std::numeric_limits<std::int64_t>::max()),
                          "a whole number from 1 up");
}

// The limit in this wording repeats MAX_CROSSOVER_INDEX as plain text, so the two must be changed
// together.
cli::ValueReader crossover_reader(double& target) {
  return cli::parsed_into(target, crossover_index, "a number from 0 to 1000");
}

// The run of ruleopt before any option: rulesearch's search, with the data set
// read once, on every core the process may run on, the files replaced at the end.
RulesearchSettings ruleopt_defaults() {
  // Whatever is not assigned here, such as the population and generation count, keeps the default
  // of RulesearchSettings itself.
  RulesearchSettings run;
  run.problem.reload = DataReload::once;
  run.problem.worker_count = default_worker_count();
  run.problem.evaluation = evaluate_rule_fast;
  run.reporting = Reporting::standard_error;
  run.complete_status = EXIT_DONE;
  run.replace_files_at_end = true;
  // Passed as a function, so the run can build the line when it stops and knows the generation.
  run.stop_line = ruleopt_stop_line;
  return run;
}

std::string threads_help() {
  return "threads that evaluate rules (default: every core this process may run on, here " +
         std::to_string(default_worker_count()) + "); the result does not depend on it";
}

std::string population_help() {
  return "parents, and children per generation (default " + std::to_string(STUDY_POPULATION) +
         "; " + std::to_string(MIN_POPULATION) + " to " + std::to_string(MAX_POPULATION) +
         "); adaptive: the random rules it starts from, and the children of each generation";
}

// Printed through ruleopt_help only; parse_into gives its command line empty texts instead.
const char* const ABOUT =
    "Searches rule curves for the cascade with NSGA-II, on the same engine and\n"
    "model as rulesearch, and writes the final population to a result file in\n"
    "rulesearch's format. The defaults are rulesearch's settings: with them,\n"
    "ruleopt --seed S writes byte for byte the file that rulesearch writes when\n"
    "started at clock second S. --algorithm adaptive runs the adaptive search\n"
    "instead and writes its final archive in the same format.\n";

const char* const OPERATORS_HELP =
    "variation operators (default classic). classic: rulesearch's own; every gene of a "
    "child is crossed from its own pair of tournament winners or mutated from its own "
    "winner. textbook: the algorithm as its paper gives it, with 64-bit draws: every parent "
    "takes part in two binary tournaments (dominance, then crowding); the winners in pairs "
    "are crossed with probability 0.9 by bounded simulated binary crossover (each gene with "
    "probability 0.5), then each gene of a child is mutated with probability 1/48 by "
    "bounded polynomial mutation (distribution index 20)";

const char* const ALGORITHM_HELP =
    "the search (default nsga2). nsga2: NSGA-II with --operators. adaptive: an "
    "epsilon-dominance archive of every good rule found (see --epsilons), six "
    "recombination operators (sbx, de, pcx, spx, undx, um) used as often as they have "
    "recently made archive members, a population of four times the archive and restarts "
    "when the archive stops gaining; --population rules start it and every generation "
    "makes as many children. Its result file holds the final archive";

const char* const EVALUATIONS_HELP =
    "instead of --generations: as many generations as fit in N evaluations (nsga2 "
    "evaluates twice the population first, adaptive once, then each generation one "
    "population)";

const char* const EPSILONS_HELP =
    "the adaptive search's box sizes of 200 - revenue, 200 - guarantee rate and spill "
    "rate (default 0.001,0.02,0.002: about a fiftieth of what each spans on a front of "
    "the sample data); smaller ones keep more rules";

const char* const RESUME_HELP =
    "go on from the checkpoint FILE with its settings (seed, population, generations, "
    "algorithm, operators, crossover index, epsilons, and a robust search's records and "
    "measures); those given here must agree with it, the "
    "number of "
    "threads or ranks and --checkpoint-every may differ. --out, --history and --data are "
    "not kept in it: give them again. The checkpoints go on to FILE unless --checkpoint "
    "names another file";

const char* const RECORDS_HELP =
    "search on N synthetic inflow records (1 to 100000), made once from the data set as "
    "rulerobust makes them: every rule is evaluated on all of them and ranked by its "
    "robustness measures over them (--objectives); without --records the search ranks by "
    "the data set's own record";

const char* const OBJECTIVES_HELP =
    "with --records: the three measures the search ranks by, columns of robustness.csv "
    "(default p10_revenue,p10_guarantee,p90_spill): historical_, mean_, sd_, p10_, p90_ or "
    "worst_ with revenue, guarantee or spill, or share_meeting (with --require); the first "
    "two better higher, the third better lower";

// The options of the robust search, after the others.
void declare_robust_options(cli::CommandLine& line, RuleoptOptions& options) {
  RobustSearch& robust = options.robust;
  RobustOptionTexts& texts = options.robust_texts;
  cli::add_record_options(line, {robust.records, robust.settings, texts.require}, texts.seed,
                          {.records_help = RECORDS_HELP, .seed_name = "--records-seed"});
  line.add_value("--objectives", "LIST", OBJECTIVES_HELP,
                 [&texts](const std::string& text) -> std::optional<std::string> {
                   texts.objectives = text;
                   return std::nullopt;
                 });
}

// Declares every option of ruleopt on `line`, writing into `options`.
void declare_options(cli::CommandLine& line, RuleoptOptions& options) {
  RulesearchSettings& run = options.run;
  cli::add_seed_option(line, run.seed,
                       "seed of the random generator, 0 to 4294967295 (default: the clock in "
                       "seconds, as rulesearch)");
  line.add_value("--population", "N", population_help(), int_reader(run.search.population_size));
  line.add_value("--generations", "N",
                 "generations after the initial population (default 500; 0 or more)",
                 int_reader(run.search.generation_count));
  line.add_value("--algorithm", "NAME", ALGORITHM_HELP, algorithm_reader(run.search.algorithm));
  line.add_value("--evaluations", "N", EVALUATIONS_HELP, evaluations_reader(options.evaluations));
  line.add_value("--epsilons", "A,B,C", EPSILONS_HELP, epsilons_reader(run.search.epsilons));
  line.add_value("--operators", "SET", OPERATORS_HELP,
                 operators_reader(run.search.variation.operators));
  line.add_value("--crossover-index", "X",
                 "distribution index of the textbook crossover, 0 to 1000 (default 20)",
                 crossover_reader(run.search.variation.crossover_index));
  cli::add_threads_option(line, run.problem.worker_count, threads_help());
  line.add_name("--out", "FILE", "result file (default My_NSGA2.txt)",
                [&run](const std::string& text) { run.result_path = text; });
  line.add_name("--history", "FILE", "also write the search history, a CSV file (see below)",
                [&run](const std::string& text) { run.history_path = text; });
  cli::add_data_option(line, run.problem.data_dir);
  line.add_name("--checkpoint", "FILE",
                "keep the whole state of the search in FILE, replaced every "
                "--checkpoint-every generations, at a stop and at the end",
                [&run](const std::string& text) { run.checkpoint_path = text; });
  line.add_value("--checkpoint-every", "N", "generations between two checkpoints (default 10)",
                 every_reader(run.checkpoint_every));
  line.add_name("--resume", "FILE", RESUME_HELP,
                [&run](const std::string& text) { run.resume_path = text; });
  declare_robust_options(line, options);
}

// One line for the history that says which search made the rows.
std::string variation_note(const SearchSettings& search) {
  const VariationSettings& variation = search.variation;
  if (search.algorithm == Algorithm::adaptive) {
    // Three %g numbers take at most 13 characters each, so with their separators they stay well
    // within the buffer.
    char epsilons[96];
    std::snprintf(epsilons, sizeof epsilons, "%g, %g, %g", search.epsilons[0], search.epsilons[1],
                  search.epsilons[2]);
    return std::string("adaptive search, epsilons ") + epsilons + "; the rows measure its archive";
  }
  // The crossover index is named for the textbook operators only, because check_search refuses the
  // option with the classic ones.
  if (variation.operators == Operators::classic) return "classic operators";
  char index[32];
  std::snprintf(index, sizeof index, "%g", variation.crossover_index);
  return std::string("textbook operators, crossover distribution index ") + index;
}

// Options of one search given with the other.
std::optional<std::string> check_algorithm_options(const RuleoptOptions& options) {
  // The tests use what was typed, not the values: defaults of the other search are always present
  // in the settings and must not count as a conflict.
  const GivenSearchOptions& given = options.given;
  const bool adaptive = options.run.search.algorithm == Algorithm::adaptive;
  if (adaptive && (given.operators || given.crossover_index)) {
    // When both options were given, the message names --operators only.
    return std::string(given.operators ? "--operators" : "--crossover-index") +
           " applies to --algorithm nsga2 only";
  }
  if (!adaptive && given.epsilons)
    return std::string("--epsilons applies to --algorithm adaptive only");
  // Applies to both algorithms. Without this test the converted evaluation count would silently
  // replace the generations asked for.
  if (options.evaluations && given.generations) {
    return std::string(
        "--evaluations and --generations both set the length of the search: give one");
  }
  return std::nullopt;
}

// The generations that fit in `evaluations`: NSGA-II evaluates its parents and
// their children first, the adaptive search its random rules.
std::optional<std::string> generations_of_evaluations(std::int64_t evaluations,
                                                      SearchSettings& search) {
  const int first = search.algorithm == Algorithm::adaptive ? 1 : 2;
  // The population has not been checked yet at this point, so a 0 or negative size is raised to 1
  // to keep the division defined; check_settings judges the real value afterwards.
  const std::int64_t population = std::max(1, search.population_size);
  // Whole populations only, the rest is dropped. With a population of 100, 10050 evaluations hold
  // 100 populations: 98 generations for nsga2 and 99 for adaptive.
  const std::int64_t generations = evaluations / population - first;
  // Zero generations are accepted, which means that only the initial evaluations are made.
  if (generations < 0) {
    return "--evaluations " + std::to_string(evaluations) + " is fewer than the " +
           std::to_string(first * population) + " evaluations before the first generation";
  }
  // generation_count is an int while the evaluations are 64-bit, so the range is tested before the
  // cast below.
  if (generations > std::numeric_limits<int>::max()) {
    return "--evaluations " + std::to_string(evaluations) + " makes too many generations";
  }
  search.generation_count = static_cast<int>(generations);
  return std::nullopt;
}

// The robust search's options without --records, or their thresholds and
// measures with it.
std::optional<std::string> check_robust(RuleoptOptions& options) {
  const GivenSearchOptions& given = options.given;
  RobustSearch& robust = options.robust;
  if (robust.records == 0) {
    const bool given_alone[] = {given.record_method, given.records_seed, given.require,
                                given.inflow_scale,  given.spread,       given.objectives};
    const char* names[] = {"--method",       "--records-seed", "--require",
                           "--inflow-scale", "--spread",       "--objectives"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (given_alone[i])
        return std::string(names[i]) + " applies to a search on records (--records N) only";
    }
    return std::nullopt;
  }
  const RobustOptionTexts& texts = options.robust_texts;
  robust.ranking.requirements.clear();
  if (given.require || !texts.require.empty()) {
    if (auto error = parse_requirements(texts.require, robust.ranking.requirements))
      return "--require: " + *error;
  }
  if (auto error = parse_robust_measures(texts.objectives, !robust.ranking.requirements.empty(),
                                         robust.ranking.measures))
    return "--objectives: " + *error;
  options.run.companion_paths = {robustness_beside(options.run.result_path)};
  return std::nullopt;
}

// Sizes, as the engine checks them, and the crossover index of the operators
// that have one; then the note of the operators for the history.
std::optional<std::string> check_search(RuleoptOptions& options) {
  SearchSettings& search = options.run.search;
  if (auto failure = check_robust(options)) return failure;
  if (auto failure = check_algorithm_options(options)) return failure;
  if (options.evaluations) {
    if (auto failure = generations_of_evaluations(*options.evaluations, search)) return failure;
  }
  if (auto failure = check_settings(search)) {
    const bool population =
        search.population_size < MIN_POPULATION || search.population_size > MAX_POPULATION;
    return std::string(population ? "--population: " : "--generations: ") + *failure;
  }
  if (options.given.crossover_index && search.variation.operators != Operators::textbook) {
    return std::string("--crossover-index applies to --operators textbook only");
  }
  options.run.history_notes = {variation_note(search)};
  if (options.robust.records > 0) {
    options.run.history_notes.push_back(
        "robust search: " + robust_description(options.robust) +
        "; best_revenue, best_guarantee and least_spill are the best of these measures on the "
        "first front, and the hypervolume is of them");
  }
  return std::nullopt;
}

// The files a run reads (the data set, a checkpoint it resumes from) and those
// it writes: none may take the place of another. The history comes first, so
// that a clash of the result file with it is named by --out.
std::optional<std::string> check_files(const RulesearchSettings& run, bool checkpoint_given) {
  OutputGate gate;
  gate.add_inputs(run_folder_files(run.problem.data_dir));
  if (run.resume_path) gate.add_input(*run.resume_path);
  if (run.history_path) {
    if (auto clash = gate.take_output("--history", *run.history_path)) return clash;
  }
  if (auto clash = gate.take_result_output("--out", run.result_path)) return clash;
  // A robust search writes robustness.csv beside its result file.
  for (const std::filesystem::path& companion : run.companion_paths) {
    if (auto clash = gate.take_output("the robustness file beside --out", companion)) return clash;
  }
  if (!run.checkpoint_path) return std::nullopt;
  const std::string name = checkpoint_given ? "--checkpoint" : "--resume";
  const std::filesystem::path& checkpoint = *run.checkpoint_path;
  // A resumed run may go on writing the checkpoint it was resumed from.
  if (auto clash = run.resume_path ? gate.take_output_replacing(name, checkpoint, *run.resume_path)
                                   : gate.take_output(name, checkpoint)) {
    return clash;
  }
  // A stopped run leaves the history so far beside the checkpoint.
  if (!run.history_path) return std::nullopt;
  return gate.take_output("the history beside " + name,
                          std::filesystem::path(checkpoint.string() + ".history.csv"));
}

// Which of the robust search's options were given; the seed of the records
// and the thresholds read as rulerobust reads them.
std::optional<std::string> take_robust_given(const cli::CommandLine& line, RuleoptOptions& read) {
  GivenSearchOptions& given = read.given;
  given.records = line.given("--records");
  given.record_method = line.given("--method");
  given.records_seed = line.given("--records-seed");
  given.require = line.given("--require");
  given.inflow_scale = line.given("--inflow-scale");
  given.spread = line.given("--spread");
  given.objectives = line.given("--objectives");
  given.checkpoint = line.given("--checkpoint");
  RobustSearch& robust = read.robust;
  return cli::take_record_options(line,
                                  {robust.records, robust.settings, read.robust_texts.require},
                                  read.robust_texts.seed, robust.ranking.requirements);
}

std::optional<std::string> parse_into(std::span<const std::string> args, RuleoptOptions& read) {
  cli::CommandLine line("ruleopt", "ruleopt [options]", "", "");
  declare_options(line, read);
  if (auto error = line.parse(args)) return ruleopt_words(*error);
  read.help = line.help_requested();
  read.given = {
      line.given("--seed"),      line.given("--population"),      line.given("--generations"),
      line.given("--operators"), line.given("--crossover-index"), line.given("--algorithm"),
      line.given("--epsilons")};
  if (auto failure = take_robust_given(line, read)) return failure;
  if (read.help) return std::nullopt;
  // Beside --resume without --records the checkpoint may hold a robust search.
  if (!read.run.resume_path || read.robust.records > 0) {
    if (auto failure = check_robust(read)) return failure;
  }
  // Without --checkpoint, a resumed run goes on writing to the checkpoint it
  // was resumed from.
  if (!read.run.checkpoint_path) read.run.checkpoint_path = read.run.resume_path;
  if (auto failure = check_files(read.run, read.given.checkpoint)) return failure;
  // Beside --resume the search is checked once the checkpoint's settings are in.
  if (read.run.resume_path) return std::nullopt;
  return check_search(read);
}

// The epsilons as a checkpoint keeps them: three numbers in %a form.
void take_exact_epsilons(const std::string& text, Objectives& epsilons) {
  // Read into a local array first, so that text with a bad number leaves the caller's epsilons
  // unchanged.
  Objectives read{};
  const char* at = text.c_str();
  for (double& value : read) {
    char* stop = nullptr;
    // strtod reads the %a form exactly, without decimal rounding, and skips the blanks in front of
    // each number. decimal_number would refuse the x of that form.
    value = std::strtod(at, &stop);
    if (stop == at) return;
    at = stop;
  }
  // Anything after the third number, even a blank, makes the whole text count as unreadable.
  if (*at == '\0') epsilons = read;
}

// A number as exact_text wrote it.
void take_exact_number(const std::string& text, double& target) {
  if (const auto value = parse_finite_number(text)) target = *value;
}

// A robust search's setting of a checkpoint, when it is one (true); the
// records' checksum is no option, but compared with the records made again.
bool take_robust_setting(const SettingText& kept, RuleoptOptions& options) {
  const GivenSearchOptions& given = options.given;
  RobustSearch& robust = options.robust;
  const std::string& name = kept.name;
  const std::string& value = kept.value;
  if (name == "records") {
    if (!given.records)
      cli::parsed_into(robust.records, cli::whole_numbers(1, cli::MAX_RECORDS), "")(value);
  } else if (name == "record method") {
    if (const auto method = record_method_from_name(value); method && !given.record_method)
      robust.settings.method = *method;
  } else if (name == "records seed") {
    if (const auto seed = whole_number(value, 0, std::numeric_limits<std::uint32_t>::max());
        seed && !given.records_seed)
      robust.settings.seed = static_cast<std::uint64_t>(*seed);
  } else if (name == "inflow scale") {
    if (!given.inflow_scale) take_exact_number(value, robust.settings.inflow_scale);
  } else if (name == "spread") {
    if (!given.spread) take_exact_number(value, robust.settings.spread);
  } else if (name == "require") {
    if (!given.require) options.robust_texts.require = value;
  } else if (name == "objectives") {
    if (!given.objectives) options.robust_texts.objectives = value;
  } else {
    return name == "records checksum";
  }
  return true;
}

// A checkpoint's setting as the option's value, when it reads as one; one
// that does not is left to the comparison of the settings.
void take_setting(const SettingText& kept, RuleoptOptions& options) {
  SearchSettings& search = options.run.search;
  const GivenSearchOptions& given = options.given;
  if (kept.name == "seed" && !given.seed) {
    if (auto seed = whole_number(kept.value, 0, std::numeric_limits<std::uint32_t>::max())) {
      options.run.seed = static_cast<std::uint32_t>(*seed);
    }
  } else if (kept.name == "population" && !given.population) {
    int_reader(search.population_size)(kept.value);
  } else if (kept.name == "generations" && !given.generations) {
    int_reader(search.generation_count)(kept.value);
  } else if (kept.name == "operators" && !given.operators) {
    operators_reader(search.variation.operators)(kept.value);
  } else if (kept.name == "algorithm" && !given.algorithm) {
    algorithm_reader(search.algorithm)(kept.value);
  } else if (kept.name == "epsilons" && !given.epsilons) {
    take_exact_epsilons(kept.value, search.epsilons);
  } else if (take_robust_setting(kept, options)) {
    return;
  } else if (kept.name == "crossover index" && !given.crossover_index) {
    char* stop = nullptr;
    const double index = std::strtod(kept.value.c_str(), &stop);
    if (!kept.value.empty() && stop == kept.value.c_str() + kept.value.size()) {
      search.variation.crossover_index = index;
    }
  }
}

}  // namespace

// Returns the message to print, or nothing when the options are good. On failure `options` is left
// as it was, because all work is done on a local copy.
std::optional<std::string> parse_ruleopt_options(std::span<const std::string> args,
                                                 RuleoptOptions& options) {
  RuleoptOptions read;
  // Defaults go in before parsing, so every option given on the command line overrides them.
  read.run = ruleopt_defaults();
  if (auto failure = parse_into(args, read)) return "ruleopt: " + *failure;
  options = std::move(read);
  return std::nullopt;
}

std::optional<std::string> take_checkpoint_settings(const Checkpoint& checkpoint,
                                                    RuleoptOptions& options) {
  for (const SettingText& kept : checkpoint.settings) take_setting(kept, options);
  if (auto failure = check_search(options)) return "ruleopt: " + *failure;
  // A robust search taken from the checkpoint writes robustness.csv too.
  if (options.robust.records > 0 && !options.given.records) {
    if (auto failure = check_files(options.run, options.given.checkpoint))
      return "ruleopt: " + *failure;
  }
  return std::nullopt;
}

// Also installed as run.stop_line by ruleopt_defaults. For generation 120 of 500 it starts
// "ruleopt: stopped after generation 120 of 500".
std::string ruleopt_stop_line(int generation, int generation_count,
                              const std::optional<std::filesystem::path>& checkpoint) {
  const std::string where = "ruleopt: stopped after generation " + std::to_string(generation) +
                            " of " + std::to_string(generation_count);
  // Without a checkpoint there is nothing to go on from, so the line says that instead of giving a
  // command. Otherwise the path is printed as the argument for --resume.
  if (!checkpoint) {
    return where + "; no checkpoint was asked for (--checkpoint FILE), so it can not be resumed";
  }
  return where + "; to go on, run ruleopt with the same options and --resume " +
         checkpoint->string();
}

std::string ruleopt_help(bool with_mpi) {
  std::string text =
      "The data set (the 16 files that rulesearch reads) is read once, before the\n"
      "first evaluation; a file changed during the run has no effect on it.\n"
      "\n"
      "Files: the result file and the history are written beside their names\n"
      "(NAME.partial-PID-XXXXXX, PID the process id; the history's rows can be\n"
      "watched there) and replace the old files only when the run ends well: a\n"
      "failed or stopped run leaves the files of the run before as they were.\n"
      "Such files of a killed run are removed by the next run that writes the\n"
      "same file. A symbolic link at a file's name is replaced, not followed.\n"
      "While a run writes a result file, history or checkpoint, another run that\n"
      "would write it is refused at once with one line naming the file and the\n"
      "process that writes it (a lock file .NAME.lock beside it, removed at the\n"
      "end).\n"
      "\n"
      "Checkpoints and stops: SIGINT (Ctrl-C), SIGTERM or SIGHUP (the terminal\n"
      "closed; ignored under nohup) ends ruleopt at once before the search\n"
      "starts (while the checkpoint or the data set is read), and once it runs\n"
      "stops it at the end of the generation under way. With\n"
      "--checkpoint it then writes the checkpoint and, with --history, the\n"
      "history so far to FILE.history.csv, and prints one line saying how to go\n"
      "on. A resumed run writes the same result file and history rows (but for\n"
      "the seconds) as a run that never stopped. A checkpoint of other settings\n"
      "or another data set (data files or cascade.toml), a truncated or damaged\n"
      "one is refused with one line before any file is touched.\n"
      "\n"
      "History: comment lines starting with '#' (the seed and sizes, the cascade\n"
      "description, what the columns mean, the normalisation and the reference\n"
      "point), then the header\n"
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
      "Robust search: with --records N the records are made once, before the\n"
      "search, as rulerobust --records N --seed S makes them (S the\n"
      "--records-seed; the data set's own record is not one of them), and every\n"
      "rule is evaluated on all of them. It minimises the --objectives measures,\n"
      "200 - value for those better higher (revenue, guarantee, share_meeting)\n"
      "and the others as they are, so the result file shows the measures as\n"
      "f1, f2 and f3; its exact file names them and the records, and\n"
      "robustness.csv beside it holds the final front on the search's records,\n"
      "marked in-sample. To see how the front fares on records it has not seen:\n"
      "rulerobust --records 1000 --seed 2. A checkpoint keeps the records'\n"
      "settings; a resumed run makes the records again and checks them.\n"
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
        "In a robust search every rank makes the records itself (rank 0 for\n"
        "robustness.csv) and a worker evaluates each rule it is sent on all of\n"
        "them; a resumed one reads the checkpoint for the records' settings.\n"
        "\n";
  } else {
    text += "This build has no cluster (MPI) back end.\n\n";
  }
  text +=
      "Exit status: 0 after a complete run; 2 for an invalid option (found before\n"
      "any file is touched) or a failure: a data file missing or unreadable, a\n"
      "file that can not be created or written or that another run writes, a\n"
      "checkpoint refused; 3 when the search was stopped by SIGINT, SIGTERM or\n"
      "SIGHUP.\n";
  RuleoptOptions unused;
  cli::CommandLine line("ruleopt", "ruleopt [options]", ABOUT, text);
  declare_options(line, unused);
  return line.help();
}

}  // namespace cascade
