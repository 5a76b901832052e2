// ruleopt's command line: defaults that are rulesearch's run, every option in
// both forms, and one clear message for each kind of mistake.
#include "ruleopt_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace cascade {
namespace {

// Passes a list written in place to the parser, so a case can be one braced row. The list holds
// the options alone, without a program name: an empty list is a command line with no options. The
// result is nullopt when the options are accepted and the message for the user otherwise.
std::optional<std::string> parse(const std::vector<std::string>& args, RuleoptOptions& options) {
  return parse_ruleopt_options(args, options);
}

TEST(RuleoptOptions, DefaultsAreRulesearchsRunReadOnceAndReportedOnStandardError) {
  RuleoptOptions options;
  // 0 lies outside the accepted sizes (4 to 32768), so it can't be mistaken for a default if
  // parsing leaves it in place.
  options.run.search.population_size = 0;  // replaced as a whole
  // A fatal check, because the expectations below say something about the defaults only once
  // parsing has succeeded.
  ASSERT_EQ(parse({}, options), std::nullopt);
  const RulesearchSettings& settings = options.run;
  EXPECT_EQ(settings.search.population_size, STUDY_POPULATION);
  EXPECT_EQ(settings.search.generation_count, STUDY_GENERATIONS);
  EXPECT_EQ(settings.history_path, std::nullopt);
  EXPECT_EQ(settings.problem.data_dir, ".");
  EXPECT_FALSE(options.help);

  // A default-constructed RulesearchSettings is the reference, so a default changed on one side
  // only fails here. Together with the constants checked above, this ties both programs to the
  // same study size.
  const RulesearchSettings rulesearch;
  EXPECT_EQ(settings.search.population_size, rulesearch.search.population_size);
  EXPECT_EQ(settings.search.generation_count, rulesearch.search.generation_count);
  EXPECT_EQ(settings.result_path, rulesearch.result_path);
  // Unset rather than 0, because 0 is a seed a user may ask for; a run without a seed takes it
  // from the clock.
  EXPECT_EQ(settings.seed, std::nullopt);
  EXPECT_EQ(settings.problem.evaluation, evaluate_rule_fast);
  EXPECT_EQ(settings.problem.reload, DataReload::once);
  EXPECT_EQ(settings.problem.worker_count, default_worker_count());
  // Reporting and exit status are given as plain values because ruleopt differs from rulesearch
  // here: a complete rulesearch run prints its progress on standard output and exits with 1.
  EXPECT_EQ(settings.reporting, Reporting::standard_error);
  EXPECT_EQ(settings.complete_status, 0);
  EXPECT_EQ(settings.evaluator, nullptr);
}

TEST(RuleoptOptions, ReadsEveryOptionWithItsValueNextOrAfterAnEqualsSign) {
  // Both spellings carry the same values, so one set of expectations serves them. Two values sit
  // on a limit: 4294967295 is the largest seed, 2^32 - 1, and 0 is the smallest generation count.
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"--seed", "4294967295", "--population", "8", "--generations",
                                    "0", "--threads", "3", "--out", "r.txt", "--history", "h.csv",
                                    "--data", "set"},
           std::vector<std::string>{"--seed=4294967295", "--population=8", "--generations=0",
                                    "--threads=3", "--out=r.txt", "--history=h.csv", "--data=set"},
       }) {
    RuleoptOptions options;
    // The first argument is enough to tell which spelling failed: "--seed" alone or
    // "--seed=4294967295".
    ASSERT_EQ(parse(args, options), std::nullopt) << args[0];
    const RulesearchSettings& settings = options.run;
    EXPECT_EQ(settings.seed, 4294967295u);
    EXPECT_EQ(settings.search.population_size, 8);
    EXPECT_EQ(settings.search.generation_count, 0);
    EXPECT_EQ(settings.problem.worker_count, 3);
    EXPECT_EQ(settings.result_path, "r.txt");
    EXPECT_EQ(settings.history_path, "h.csv");
    EXPECT_EQ(settings.problem.data_dir, "set");
    // The given flags record what stood on the command line, apart from the values, since an
    // option may be given with the same value as its default. Options that were not named must
    // stay false.
    EXPECT_TRUE(options.given.seed && options.given.population && options.given.generations);
    EXPECT_FALSE(options.given.operators || options.given.crossover_index);
  }
  RuleoptOptions options;
  // Asking for help is a success, not a message: the caller has to look at the help flag after a
  // nullopt result. Other valid options may stand beside it.
  ASSERT_EQ(parse({"--population", "5", "--help"}, options), std::nullopt);
  EXPECT_TRUE(options.help);
}

// The index may come before the operators it belongs to, as in "--crossover-index 2.5 --operators
// textbook", so whether the two fit together can be judged only after the last argument. The note
// mentions the index for textbook operators only and prints it without trailing zeros: 20, 2.5, 0.
TEST(RuleoptOptions, ChoosesTheOperatorsClassicByDefaultAndTheCrossoverIndexForTextbook) {
  struct Case {
    std::vector<std::string> args;
    Operators operators;
    double index;
    // Serves twice: as the expected history note and as the label of a failed case.
    std::string note;
  };
  const Case cases[] = {
      {{}, Operators::classic, DEFAULT_CROSSOVER_INDEX, "classic operators"},
      {{"--operators", "classic"},
       Operators::classic,
       DEFAULT_CROSSOVER_INDEX,
       "classic operators"},
      {{"--operators=textbook"},
       Operators::textbook,
       DEFAULT_CROSSOVER_INDEX,
       "textbook operators, crossover distribution index 20"},
      {{"--crossover-index", "2.5", "--operators", "textbook"},
       Operators::textbook,
       2.5,
       "textbook operators, crossover distribution index 2.5"},
      {{"--operators", "textbook", "--crossover-index=0"},
       Operators::textbook,
       0.0,
       "textbook operators, crossover distribution index 0"},
  };
  for (const Case& c : cases) {
    RuleoptOptions options;
    ASSERT_EQ(parse(c.args, options), std::nullopt) << c.note;
    const RulesearchSettings& settings = options.run;
    EXPECT_EQ(settings.search.variation.operators, c.operators) << c.note;
    EXPECT_EQ(settings.search.variation.crossover_index, c.index) << c.note;
    // Compares the whole list, so a second note or a missing one fails as well.
    EXPECT_EQ(settings.history_notes, std::vector<std::string>{c.note});
  }
}

TEST(RuleoptOptions, ChoosesTheSearchAndItsLengthInGenerationsOrEvaluations) {
  struct Case {
    std::vector<std::string> args;
    Algorithm algorithm;
    int generations;
    Objectives epsilons;
    std::string note;
  };
  // The evaluation cases work out as follows. With 100 rules NSGA-II has (30000 - 2 * 100) / 100 =
  // 298 generations; the adaptive search has (30099 - 100) / 100 = 299, with 99 evaluations left
  // over. At the default population of 200, 400 evaluations are used up before the first
  // generation, which leaves 0 and is still accepted. Population and algorithm follow
  // --evaluations in these rows, so the length can be computed only when all options are known.
  const Case cases[] = {
      {{}, Algorithm::nsga2, STUDY_GENERATIONS, DEFAULT_EPSILONS, "classic operators"},
      {{"--algorithm", "adaptive"},
       Algorithm::adaptive,
       STUDY_GENERATIONS,
       DEFAULT_EPSILONS,
       "adaptive search, epsilons 0.001, 0.02, 0.002; the rows measure its archive"},
      {{"--algorithm=adaptive", "--epsilons", "0.5,1e-3,2"},
       Algorithm::adaptive,
       STUDY_GENERATIONS,
       {0.5, 1e-3, 2.0},
       "adaptive search, epsilons 0.5, 0.001, 2; the rows measure its archive"},
      // NSGA-II evaluates twice its population before the first generation,
      // the adaptive search once; whatever is left over is not used.
      {{"--evaluations", "30000", "--population", "100"},
       Algorithm::nsga2,
       298,
       DEFAULT_EPSILONS,
       "classic operators"},
      {{"--evaluations", "30099", "--population", "100", "--algorithm", "adaptive"},
       Algorithm::adaptive,
       299,
       DEFAULT_EPSILONS,
       "adaptive search, epsilons 0.001, 0.02, 0.002; the rows measure its archive"},
      {{"--evaluations", "400"}, Algorithm::nsga2, 0, DEFAULT_EPSILONS, "classic operators"},
  };
  for (const Case& c : cases) {
    RuleoptOptions options;
    ASSERT_EQ(parse(c.args, options), std::nullopt) << c.note;
    const SearchSettings& search = options.run.search;
    EXPECT_EQ(search.algorithm, c.algorithm) << c.note;
    EXPECT_EQ(search.generation_count, c.generations) << c.note;
    // Exact comparison of doubles: "1e-3" on the command line must become the same double as the
    // literal 1e-3. The nsga2 cases expect the default epsilons too, although that search does not
    // accept the option.
    EXPECT_EQ(search.epsilons, c.epsilons) << c.note;
    EXPECT_EQ(options.run.history_notes, std::vector<std::string>{c.note});
  }
}

// Some rows break two rules at once and so fix which message wins: "--algorithm adaptive
// --crossover-index 15" lacks textbook operators as well, yet the message is about the algorithm.
TEST(RuleoptOptions, NamesTheOptionThatIsWrongAndKeepsTheOptionsUntouched) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Ends the messages about an unknown option, a stray argument or a missing value. Messages about
  // a bad value do without it and mostly state what is accepted.
  const std::string see_help = " (ruleopt --help lists the options)";
  // Limits are tried one step outside: 4294967296 for the seed, 3 and 32769 for the population, 0
  // and 1025 for the threads. A generation count of -1 is read as a number and then refused as
  // negative, while 99999999999 does not fit an int and counts as no whole number. "nan" needs its
  // own row because it compares false with both limits, so a test for "below 0 or above 1000"
  // would let it through. "./My_NSGA2.txt" must be recognised as the default result file despite
  // its different spelling. 399 and 199 are one short of 2 * 200 and 1 * 200.
  const Case cases[] = {
      {{"--sede", "1"}, "ruleopt: unknown option '--sede'" + see_help},
      {{"-s"}, "ruleopt: unknown option '-s'" + see_help},
      {{"My_NSGA2.txt"}, "ruleopt: unexpected argument 'My_NSGA2.txt'" + see_help},
      {{"--population"}, "ruleopt: --population needs a value" + see_help},
      {{"--seed", "-1"}, "ruleopt: --seed '-1' is not a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"},
       "ruleopt: --seed '4294967296' is not a whole number from 0 to 4294967295"},
      {{"--seed="}, "ruleopt: --seed '' is not a whole number from 0 to 4294967295"},
      {{"--population", "8x"}, "ruleopt: --population '8x' is not a whole number"},
      {{"--population", "3"},
       "ruleopt: --population: population size 3 is out of range (4 to 32768)"},
      {{"--population", "32769"},
       "ruleopt: --population: population size 32769 is out of range (4 to 32768)"},
      {{"--generations", "-1"}, "ruleopt: --generations: generation count -1 is negative"},
      {{"--generations", "1e3"}, "ruleopt: --generations '1e3' is not a whole number"},
      {{"--generations", "99999999999"},
       "ruleopt: --generations '99999999999' is not a whole number"},
      {{"--threads", "0"}, "ruleopt: --threads '0' is not a whole number from 1 to 1024"},
      {{"--threads", "1025"}, "ruleopt: --threads '1025' is not a whole number from 1 to 1024"},
      {{"--out", ""}, "ruleopt: --out needs a non-empty name"},
      {{"--history="}, "ruleopt: --history needs a non-empty name"},
      {{"--history", "./My_NSGA2.txt"},
       "ruleopt: --out and --history name the same file 'My_NSGA2.txt'"},
      {{"--operators", "Textbook"},
       "ruleopt: --operators 'Textbook' is neither classic nor textbook"},
      {{"--operators="}, "ruleopt: --operators '' is neither classic nor textbook"},
      {{"--operators", "textbook", "--crossover-index", "-1"},
       "ruleopt: --crossover-index '-1' is not a number from 0 to 1000"},
      {{"--operators", "textbook", "--crossover-index", "1000.5"},
       "ruleopt: --crossover-index '1000.5' is not a number from 0 to 1000"},
      {{"--operators", "textbook", "--crossover-index", "nan"},
       "ruleopt: --crossover-index 'nan' is not a number from 0 to 1000"},
      {{"--operators", "textbook", "--crossover-index", "20x"},
       "ruleopt: --crossover-index '20x' is not a number from 0 to 1000"},
      {{"--crossover-index", "15"},
       "ruleopt: --crossover-index applies to --operators textbook only"},
      {{"--operators", "classic", "--crossover-index", "15"},
       "ruleopt: --crossover-index applies to --operators textbook only"},
      {{"--algorithm", "borg"}, "ruleopt: --algorithm 'borg' is neither nsga2 nor adaptive"},
      {{"--algorithm", "adaptive", "--operators", "textbook"},
       "ruleopt: --operators applies to --algorithm nsga2 only"},
      {{"--algorithm", "adaptive", "--crossover-index", "15"},
       "ruleopt: --crossover-index applies to --algorithm nsga2 only"},
      {{"--epsilons", "0.1,0.1,0.1"}, "ruleopt: --epsilons applies to --algorithm adaptive only"},
      {{"--algorithm", "adaptive", "--epsilons", "0.1,0,0.1"},
       "ruleopt: --epsilons '0.1,0,0.1' is not three numbers above 0 separated by commas, such "
       "as 0.001,0.02,0.002"},
      {{"--algorithm", "adaptive", "--epsilons", "0.1,0.1"},
       "ruleopt: --epsilons '0.1,0.1' is not three numbers above 0 separated by commas, such as "
       "0.001,0.02,0.002"},
      {{"--algorithm", "adaptive", "--epsilons", "0.1,0.1,0.1,0.1"},
       "ruleopt: --epsilons '0.1,0.1,0.1,0.1' is not three numbers above 0 separated by commas, "
       "such as 0.001,0.02,0.002"},
      {{"--evaluations", "0"}, "ruleopt: --evaluations '0' is not a whole number from 1 up"},
      {{"--evaluations", "1000", "--generations", "3"},
       "ruleopt: --evaluations and --generations both set the length of the search: give one"},
      {{"--evaluations", "399"},
       "ruleopt: --evaluations 399 is fewer than the 400 evaluations before the first "
       "generation"},
      {{"--evaluations", "199", "--algorithm", "adaptive"},
       "ruleopt: --evaluations 199 is fewer than the 200 evaluations before the first "
       "generation"},
  };
  for (const Case& c : cases) {
    RuleoptOptions options;
    // 99 is neither the default nor a size asked for in the table, so a parser that stored its
    // defaults or a part of the options before finding the mistake would be noticed.
    options.run.search.population_size = 99;
    // The label reads args[0], so every row needs at least one argument.
    EXPECT_EQ(parse(c.args, options), c.message) << c.args[0];
    EXPECT_EQ(options.run.search.population_size, 99) << c.args[0];
  }
}

TEST(RuleoptOptions, HelpStatesTheDataReadingTheHistoryAndTheExitStatuses) {
  const std::string help = ruleopt_help(true);
  for (const char* part :
       {"--seed N",
        "--population N",
        "--generations N",
        "--threads N",
        "--out FILE",
        "--history FILE",
        "--data DIR",
        "--checkpoint FILE",
        "--checkpoint-every N",
        "--resume FILE",
        "--help",
        "is read once",
        "SIGINT (Ctrl-C), SIGTERM or SIGHUP",
        "--operators SET",
        "--crossover-index X",
        "probability 0.9",
        "probability 1/48",
        "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,",
        "n1 = f1 / 200, n2 = (f2 - 100) / 100, n3 = f3 / 100",
        "(1.1, 1.1, 1.1)",
        "mpirun -np N",
        "Exit status: 0 after a complete run; 2",
        "or that another run writes",
        "; 3 when the search was stopped by SIGINT, SIGTERM or\nSIGHUP"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_NE(ruleopt_help(false).find("no cluster (MPI) back end"), std::string::npos);
}

}  // namespace
}  // namespace cascade
