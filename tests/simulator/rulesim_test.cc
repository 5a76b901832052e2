// End-to-end tests of the rulesim program: it is run in a fresh folder on a
// small data set, and its 28 files are checked against the cascade model run
// directly through the model's own interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "cascade_data.h"
#include "daily_step.h"
#include "evaluation.h"
#include "market.h"
#include "rule_curves.h"
#include "rulesim_harness.h"

namespace rulesim_test {
namespace {

// The built-in period and scenarios, which the test data set follows.
constexpr int DAYS = 4383;
constexpr int SCENARIO_COUNT = 6;

// Record d-th of the series files: days 4263..4382, then 0..4262.
std::vector<int> record_days() {
  // With 4383 days, records 1 to 120 are days 4263 to 4382 and record 121 is day 0, so index i
  // holds day i - 120 from there on.
  std::vector<int> days;
  for (int d = 4263; d < DAYS; ++d) days.push_back(d);
  for (int d = 0; d < 4263; ++d) days.push_back(d);
  return days;
}

// What the files must hold, computed by driving the model directly. The price
// gap and the energy are taken from the daily arrays after each scenario, a
// route independent of the program's per-day recording.
struct Expected {
  // Slot 0 of each array stays empty, because scenarios are numbered 1 to 6 as in the file names.
  std::array<std::vector<std::string>, SCENARIO_COUNT + 1> output, level, release, price;
  std::string typical_year;
  std::string multi_scenario;
  std::vector<std::string> curves1, curves2;
};

// A single number goes through the record formatter too, so that its digits are written as they
// are in the records of several values.
std::string g(double v) {
  return g_record({v});
}

// The first year wraps around the end of the period like the series files: days 4263 to 4382 give
// 120 days and days 0 to 244 give 245, together 365. The second sum also covers 365 days and the
// third 366. Slot 0 stays zero.
void expect_typical_years(const cascade::MarketSeries& market, std::array<double, 4>& sums) {
  sums = {};
  for (int d = 4263; d < DAYS; ++d) sums[1] += market.revenue[d];
  for (int d = 0; d <= 244; ++d) sums[1] += market.revenue[d];
  for (int d = 245; d <= 609; ++d) sums[2] += market.revenue[d];
  for (int d = 1340; d <= 1705; ++d) sums[3] += market.revenue[d];
}

// Repeats the whole run in memory: load the data, decode the genes into parameters, build the
// curves, simulate the six scenarios, then format everything as the files should hold it. `genes`
// must not be longer than a DecisionVector, since the copy has no bound of its own.
std::unique_ptr<Expected> compute_expected(const fs::path& dir, const std::vector<double>& genes) {
  auto data = std::make_unique<cascade::CascadeData>();
  // A data set that does not load throws here, which fails the test that asked for the expected
  // values instead of comparing against empty ones.
  const auto error = cascade::load_data_set(dir, cascade::DataSetKind::simulator, *data);
  if (error) throw std::runtime_error(error->message);
  auto ws = std::make_unique<cascade::EvaluationWorkspace>();
  cascade::DecisionVector vector{};
  std::copy(genes.begin(), genes.end(), vector.begin());
  const cascade::CascadeDescription& description = data->description;
  ws->params = cascade::decode_rule(vector, description);
  cascade::build_rule_curves(ws->params, description, ws->curves);

  auto e = std::make_unique<Expected>();
  // Days of the curves count from 1, so index 0 of the lists holds day 1 and index 365 holds day
  // 366.
  for (int day = 1; day <= 366; ++day) {
    const auto& c1 = ws->curves.res1;
    const auto& c2 = ws->curves.res2;
    e->curves1.push_back(g_record({c1[1][day], c1[2][day], c1[3][day], c1[4][day]}));
    e->curves2.push_back(g_record({c2[1][day], c2[2][day], c2[3][day], c2[4][day]}));
  }

  const auto year_length = cascade::build_year_length(description.period);
  // The initial state is set once, before the loop, and not again between scenarios. The totals,
  // in contrast, have to be reset before the first scenario and after each one.
  cascade::set_initial_state(*data, ws->series);
  ws->market.size_for(data->days);
  cascade::reset_scenario_sums(ws->totals, ws->market_totals);
  cascade::OperationContext ctx{*data, ws->curves, ws->series, ws->totals};
  cascade::NoDayRecording none;
  // The demand starts 2.5 steps below 6.3 and grows by 0.45 per scenario, so the six values lie
  // evenly around 6.3: 5.175, 5.625, 6.075, 6.525, 6.975 and 7.425.
  double demand = 6.3 - 2.5 * 0.45;
  double revenue = 0, guarantee = 0, spill = 0, generation = 0, gap_sum = 0;
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    // The series and market arrays are reused by each scenario, so all that is needed from them
    // must be copied out before the next pass.
    cascade::simulate_days(ctx, year_length, demand, ws->market, ws->market_totals, none);
    const auto& s = ws->series;
    const auto& m = ws->market;
    const double w = description.scenario_weight(k);
    double energy = 0;
    for (int d = 0; d < DAYS; ++d) {
      energy += cascade::daily_energy(s.output[1][d], s.output[2][d], s.output[3][d]);
      // The gap is signed and in percent of the reference price, then weighted by scenario. A
      // price of 0.33 against a reference of 0.30 is a gap of 10, which adds 5 at a weight of 0.5.
      // Dividing by DAYS after the loop turns the sum into a daily mean.
      gap_sum += (m.price[d] - data->cor_price[k][d]) / data->cor_price[k][d] * 100 * w;
    }
    // This has to come before the reset at the end of the loop, because the result is derived from
    // the totals of the scenario just simulated.
    const cascade::ScenarioResult r =
        cascade::scenario_result(ws->totals, ws->market_totals, *data);
    revenue = r.mean_annual_revenue * w + revenue;
    guarantee = r.guarantee_rate * w + guarantee;
    spill = r.spill_rate * w + spill;
    // The energy is a sum over 4383 days, which is twelve years of 365.25 days, so dividing by 12
    // gives the annual mean before the scenario weight is applied.
    generation = energy / 12 * w + generation;

    for (int d : record_days()) {
      e->output[k].push_back(g((s.output[1][d] + s.output[2][d]) + s.output[3][d]));
      e->level[k].push_back(g_record({s.level[1][d], s.level[2][d], s.level[3][d]}));
      e->release[k].push_back(g_record({s.release[1][d], s.release[2][d], s.release[3][d]}));
      e->price[k].push_back(g(m.price[d]));
    }
    std::array<double, 4> years{};
    expect_typical_years(m, years);
    // The additions run from left to right, so each character is appended to a string. In brackets
    // of their own, '\n' + '\0' would be added as integers and the zero byte would be lost.
    e->typical_year += g_record({years[1], years[2], years[3]}) + '\n' + '\0';

    cascade::reset_scenario_sums(ws->totals, ws->market_totals);
    demand += 0.45;
  }
  // The final zero byte is added as a character, since a string literal "\0" would append nothing.
  // The file has no line feed before it, unlike the records of the other files.
  e->multi_scenario = g(revenue) + "\n" + g(guarantee) + "\n" + g(spill) +
                      "\n\nPOWER_GENERATION(100GWH)=" + g(generation) +
                      "\nPRICE_GAP_WITH_COR(%)=" + g(gap_sum / DAYS) + '\0';
  return e;
}

// A name that is missing or stands for a folder is left out of the map. Comparing two maps
// therefore also compares which files exist, and a lookup with at() throws for a file that was not
// written.
std::map<std::string, std::string> read_results(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : result_file_names()) {
    if (fs::is_regular_file(dir / name)) files[name] = read_file(dir / name);
  }
  return files;
}

// Records of a result file; fails the test when the record ends are broken.
std::vector<std::string> records_of(const std::string& content, const std::string& name) {
  // The check does not stop the test, so the caller goes on with the records that were split and
  // may report further failures.
  std::vector<std::string> records;
  std::string problem;
  EXPECT_TRUE(split_records(content, records, problem)) << name << ": " << problem;
  return records;
}

// Compares record by record and reports the first differing record.
void expect_records(const std::vector<std::string>& actual,
                    const std::vector<std::string>& expected, const std::string& name) {
  // Equal sizes are required first, as the loop indexes both lists. A failed ASSERT leaves only
  // this function; the calling test continues with its next file.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << name << ", record " << i + 1;
  }
}

std::string sce(int k, const char* kind) {
  return "sce" + std::to_string(k) + kind + ".txt";
}

// One reference run shared by the tests: the fixture data set and the fixture
// rule, one gene per line.
class RulesimRun : public testing::Test {
 protected:
  // The folder lives as long as this object, because the expected values are computed later from
  // the data files that are still in it.
  struct Reference {
    TempDir dir;
    ProgramRun run;
    std::set<std::string> inputs;
    std::map<std::string, std::string> files;
    std::unique_ptr<Expected> expected;
  };

  static void SetUpTestSuite() {
    ref_ = std::make_unique<Reference>();
    write_files(ref_->dir.path(), fixture_data_set());
    write_file(ref_->dir.path() / "xinput.txt", rule_text(fixture_genes(), "\n"));
    // The names are taken after the inputs are written and before the program starts, so that
    // whatever appears later can be put down to the run.
    ref_->inputs = entry_names(ref_->dir.path());
    ref_->run = run_rulesim(ref_->dir.path());
    ref_->files = read_results(ref_->dir.path());
  }
  static void TearDownTestSuite() { ref_.reset(); }

  static const std::string& file(const std::string& name) { return ref_->files.at(name); }
  // Computed on first use: not every test needs the model's own run.
  static const Expected& expected() {
    // The result is kept in the shared reference, so the six scenarios are simulated at most once
    // for the suite, however many tests ask for it.
    if (!ref_->expected) ref_->expected = compute_expected(ref_->dir.path(), fixture_genes());
    return *ref_->expected;
  }

  static std::unique_ptr<Reference> ref_;
};
std::unique_ptr<RulesimRun::Reference> RulesimRun::ref_;

TEST_F(RulesimRun, CompleteRunIsSilentAndWritesTheTwentyEightFiles) {
  EXPECT_EQ(ref_->run.status, 0);
  EXPECT_EQ(ref_->run.out, "");
  // The folder must hold the inputs plus the result names and nothing else, so a leftover
  // temporary file fails this test as well as a missing result.
  std::set<std::string> all = ref_->inputs;
  for (const std::string& name : result_file_names()) all.insert(name);
  EXPECT_EQ(entry_names(ref_->dir.path()), all);
  EXPECT_EQ(ref_->files.size(), 28u);
}

TEST_F(RulesimRun, EveryRecordEndsWithLineFeedAndOneZeroByte) {
  for (const std::string& name : result_file_names()) {
    if (name == MULTI_SCENARIO_NAME) continue;  // its own layout, tested below
    // The six scenarios have four series files each, with one record per day. The two rule curve
    // files have one record per day of a 366-day year, and the typical year file has one record
    // per scenario.
    const std::size_t expected_records = name.starts_with("sce")           ? DAYS
                                         : name.starts_with("rule_curves") ? 366
                                                                           : SCENARIO_COUNT;
    EXPECT_EQ(records_of(file(name), name).size(), expected_records) << name;
  }
}

TEST_F(RulesimRun, SeriesFilesListTheDaysFrom4263OnThenFromDay0) {
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    const Expected& e = expected();
    expect_records(records_of(file(sce(k, "PP")), sce(k, "PP")), e.output[k], sce(k, "PP"));
    expect_records(records_of(file(sce(k, "Zup")), sce(k, "Zup")), e.level[k], sce(k, "Zup"));
    expect_records(records_of(file(sce(k, "Qout")), sce(k, "Qout")), e.release[k], sce(k, "Qout"));
    expect_records(records_of(file(sce(k, "PRICE")), sce(k, "PRICE")), e.price[k], sce(k, "PRICE"));
  }
  // Record 121 holds day 0, whose levels are those of the initial storages.
  const auto levels = records_of(file("sce1Zup.txt"), "sce1Zup.txt");
  // Index 120 is record 121, after the 120 records of days 4263 to 4382. The first record must
  // differ from it, otherwise a file that began at day 0 could go unnoticed here.
  EXPECT_EQ(levels.at(120), expected().level[1].at(120));
  EXPECT_NE(levels.at(0), levels.at(120));
}

TEST_F(RulesimRun, ReservoirFilesAreTheSameInEveryScenarioButPricesAreNot) {
  // The scenarios differ in demand, which moves the price but not the releases, so scenario 1 can
  // serve as the pattern for the other five. Comparing inside EXPECT_TRUE keeps whole files out of
  // a failure message.
  for (int k = 2; k <= SCENARIO_COUNT; ++k) {
    for (const char* kind : {"PP", "Zup", "Qout"}) {
      EXPECT_TRUE(file(sce(k, kind)) == file(sce(1, kind))) << sce(k, kind);
    }
  }
  EXPECT_FALSE(file("sce1PRICE.txt") == file("sce6PRICE.txt"));
}

TEST_F(RulesimRun, TypicalYearFileHoldsTheRevenueOfThreeTypicalYearsPerScenario) {
  EXPECT_EQ(file(TYPICAL_YEAR_NAME), expected().typical_year);
}

TEST_F(RulesimRun, MultiScenarioFileHasItsLabelledLayoutAndEndsInAZeroByte) {
  const std::string& content = file(MULTI_SCENARIO_NAME);
  EXPECT_EQ(content, expected().multi_scenario);
  // The layout alone, whatever the numbers: three lines, an empty line, two
  // labelled lines and a zero byte right after the last digit.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\0');
  // One line feed follows each of the first two numbers, two follow the third, and one stands
  // between the labelled lines: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 5);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\0'), 1);
  EXPECT_NE(content.find("\n\nPOWER_GENERATION(100GWH)="), std::string::npos);
  EXPECT_NE(content.find("\nPRICE_GAP_WITH_COR(%)="), std::string::npos);
  EXPECT_NE(content[content.size() - 2], '\n');
}

TEST_F(RulesimRun, RuleCurveFilesHold366DaysWithDay366EqualToDay1) {
  const auto curves1 = records_of(file("rule_curves.txt"), "rule_curves.txt");
  const auto curves2 = records_of(file("rule_curves2.txt"), "rule_curves2.txt");
  expect_records(curves1, expected().curves1, "rule_curves.txt");
  expect_records(curves2, expected().curves2, "rule_curves2.txt");
  ASSERT_EQ(curves1.size(), 366u);
  ASSERT_EQ(curves2.size(), 366u);
  // The equality is checked on the program's own records, apart from the comparison with the
  // model, so it would still catch a model that broke this rule in both places.
  EXPECT_EQ(curves1[365], curves1[0]);
  EXPECT_EQ(curves2[365], curves2[0]);
}

// Curves are built from the genes and the description alone, so a data set with other daily values
// must leave both curve files unchanged while outputs and prices move.
TEST_F(RulesimRun, OtherDailyDataChangesTheSeriesButNotTheRuleCurves) {
  TempDir dir;
  write_files(dir.path(), fixture_data_set(1));
  write_file(dir.path() / "xinput.txt", rule_text(fixture_genes(), "\n"));
  // The status has to be checked with ASSERT, because the lookups below throw when a failed run
  // has left no files.
  ASSERT_EQ(run_rulesim(dir.path()).status, 0);
  const auto files = read_results(dir.path());
  EXPECT_TRUE(files.at("rule_curves.txt") == file("rule_curves.txt"));
  EXPECT_TRUE(files.at("rule_curves2.txt") == file("rule_curves2.txt"));
  EXPECT_FALSE(files.at("sce1PP.txt") == file("sce1PP.txt"));
  EXPECT_FALSE(files.at("sce1PRICE.txt") == file("sce1PRICE.txt"));
}

// The same rule written differently, and over stale result files of another
// run, gives the same 28 files byte for byte.
TEST_F(RulesimRun, AnyLayoutOfTheSameGenesGivesIdenticalFiles) {
  const std::vector<double> genes = fixture_genes();
  struct Case {
    const char* name;
    std::string text;
  };
  // The last case puts 2.5e9 and a word behind the 48 genes. Both would be refused as genes, so
  // the run succeeds only if reading stops after the 48th number.
  const Case cases[] = {
      {"48 numbers on one line", rule_text(genes, " ", "")},
      {"tabs, blank lines and CRLF", "\n\n" + rule_text(genes, "\t\r\n\n", "\r\n\r\n")},
      {"extra numbers and text after the 48th", rule_text(genes, "\n", "\n0.5 7 2.5e9 text\n")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_files(dir.path(), fixture_data_set());
    write_file(dir.path() / "xinput.txt", c.text);
    // The stale file is filled with 200000 bytes so that a tail of x would remain, and break the
    // comparison, if the new content were written over it without cutting it off.
    write_file(dir.path() / "sce1PP.txt", std::string(200000, 'x'));
    const ProgramRun run = run_rulesim(dir.path());
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_TRUE(read_results(dir.path()) == ref_->files) << c.name;
  }
}

// Output files that cannot be written (a folder stands in their place): each
// is named with the reason, status 2, and the files of the run before stay as
// they were, for the files of a run replace them only all together.
TEST_F(RulesimRun, UnwritableResultFilesAreNamedAndTheEarlierFilesKept) {
  TempDir dir;
  write_files(dir.path(), fixture_data_set());
  write_file(dir.path() / "xinput.txt", rule_text(fixture_genes(), "\n"));
  // The order matters: the expected console text is built in this order and must match the order
  // in which the program reports the files.
  const std::vector<std::string> blocked = {"sce3PP.txt", MULTI_SCENARIO_NAME, "rule_curves2.txt"};
  for (const std::string& name : result_file_names()) {
    if (std::find(blocked.begin(), blocked.end(), name) == blocked.end()) {
      write_file(dir.path() / name, "an earlier run");
    } else {
      fs::create_directory(dir.path() / name);
    }
  }
  const std::set<std::string> entries = entry_names(dir.path());

  const ProgramRun run = run_rulesim(dir.path());
  EXPECT_EQ(run.status, 2);
  std::string expected_console;
  for (const std::string& name : blocked) {
    expected_console += "The " + name + " can not be written: Is a directory\n";
  }
  EXPECT_EQ(run.out, expected_console);
  EXPECT_EQ(entry_names(dir.path()), entries) << "no temporary file is left";
  // The three folders are skipped by read_results, which takes regular files only, so this loop
  // checks the 25 other names for their old content.
  for (const auto& [name, content] : read_results(dir.path())) {
    EXPECT_EQ(content, "an earlier run") << name;
  }
}

// A symbolic link in place of a result file or the CSV file is replaced by the
// file; the file it points to, outside the result folder, is left alone.
TEST_F(RulesimRun, LinksInPlaceOfOutputFilesAreReplacedNotWrittenThrough) {
  TempDir dir;
  write_files(dir.path(), fixture_data_set());
  write_file(dir.path() / "xinput.txt", rule_text(fixture_genes(), "\n"));
  fs::create_directory(dir.path() / "out");
  write_file(dir.path() / "elsewhere.txt", "not a result");
  write_file(dir.path() / "elsewhere.csv", "not a result either");
  // A relative link is resolved from the folder that holds it, so "../elsewhere.txt" in "out"
  // leads to the file one level up. The second link is built from the full folder path, so both
  // kinds of link are covered.
  fs::create_symlink("../elsewhere.txt", dir.path() / "out" / "sce1PP.txt");
  fs::create_symlink(dir.path() / "elsewhere.csv", dir.path() / "out" / "daily.csv");

  const ProgramRun run = run_rulesim(dir.path(), {"--out", "out", "--csv", "out/daily.csv"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_file(dir.path() / "elsewhere.txt"), "not a result");
  EXPECT_EQ(read_file(dir.path() / "elsewhere.csv"), "not a result either");
  for (const char* name : {"sce1PP.txt", "daily.csv"}) {
    // The status of the link itself is asked for, since a plain is_regular_file follows links and
    // would accept one that was still in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "out" / name))) << name;
  }
  EXPECT_TRUE(read_results(dir.path() / "out") == ref_->files);
}

// Input failures: one line on standard output, exit status 2, and the folder
// holds exactly what it held before.
TEST(RulesimInput, BadDataOrRuleStopsBeforeAnyFileIsWritten) {
  const std::map<std::string, std::string> data = fixture_data_set();
  const std::vector<double> genes = fixture_genes();
  const std::string good_rule = rule_text(genes, "\n");
  // Builds a rule in which only gene i has the given text. Genes count from 0 and the numbers in
  // the messages from 1, so with_gene(10, "0.5x") is reported as number 11 (gene 10).
  auto with_gene = [&](int i, const std::string& text) {
    std::string rule;
    for (int j = 0; j < 48; ++j) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.6f", genes[j]);
      rule += (j == i ? text : std::string(buf)) + "\n";
    }
    return rule;
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::string console;
  };
  auto remove = [](const char* file) {
    return [file](const fs::path& dir) { fs::remove(dir / file); };
  };
  auto rule = [](const std::string& text) {
    return [text](const fs::path& dir) { write_file(dir / "xinput.txt", text); };
  };
  // When a data file and the rule are both missing, only the data file is named, so the data must
  // be read first. "nan" is expected as a number outside the range, not as text. The byte-order
  // mark is a literal of its own because a hex escape takes every hex digit that follows: joined
  // to "0.5", its last byte would swallow the 0.
  const Case cases[] = {
      {"first data file missing", remove("TGRZQ.txt"), "The TGRZQ.txt can not be opened!\n"},
      {"reference prices missing", remove("COR_PRICE.txt"),
       "The COR_PRICE.txt can not be opened!\n"},
      {"local inflows missing", remove("intervalflow.txt"),
       "The interval.txt can not be opened!\n"},
      {"data file and rule missing",
       [](const fs::path& dir) {
         fs::remove(dir / "GZB.txt");
         fs::remove(dir / "xinput.txt");
       },
       "The GZB.txt can not be opened!\n"},
      {"rule missing", remove("xinput.txt"), "The xinput.txt can not be opened!\n"},
      {"rule is a folder",
       [](const fs::path& dir) {
         fs::remove(dir / "xinput.txt");
         fs::create_directory(dir / "xinput.txt");
       },
       "The xinput.txt can not be opened!\n"},
      {"empty rule", rule(""),
       "xinput.txt: number 1 (gene 0) is missing: the file holds 0 numbers, a rule needs 48\n"},
      {"47 numbers", rule(rule_text({genes.begin(), genes.end() - 1}, "\n")),
       "xinput.txt: number 48 (gene 47) is missing: the file holds 47 numbers, a rule needs 48\n"},
      {"text among the genes", rule(with_gene(10, "0.5x")),
       "xinput.txt: number 11 (gene 10) is not a number: \"0.5x\"\n"},
      {"comma as decimal separator", rule(with_gene(0, "0,5")),
       "xinput.txt: number 1 (gene 0) is not a number: \"0,5\"\n"},
      {"byte-order mark before a later gene",
       rule(with_gene(1,
                      "\xEF\xBB\xBF"
                      "0.5")),
       "xinput.txt: number 2 (gene 1) is not a number: \"\\xEF\\xBB\\xBF0.5\"\n"},
      {"gene above 1", rule(with_gene(21, "1.0000001")),
       "xinput.txt: number 22 (gene 21) is \"1.0000001\", not in [0, 1]\n"},
      {"gene below 0", rule(with_gene(3, "-0.25")),
       "xinput.txt: number 4 (gene 3) is \"-0.25\", not in [0, 1]\n"},
      {"gene NaN", rule(with_gene(47, "nan")),
       "xinput.txt: number 48 (gene 47) is \"nan\", not in [0, 1]\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_files(dir.path(), data);
    write_file(dir.path() / "xinput.txt", good_rule);
    c.spoil(dir.path());
    // Taken after the spoiling step, so that a removed file or an added folder counts as part of
    // the state the run must leave unchanged.
    const std::set<std::string> before = entry_names(dir.path());
    const ProgramRun run = run_rulesim(dir.path());
    EXPECT_EQ(run.out, c.console) << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(entry_names(dir.path()), before) << c.name;
  }
}

}  // namespace
}  // namespace rulesim_test
