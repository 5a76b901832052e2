#include "cascade_description_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cascade_description_warnings.h"
#include "fixture_data.h"
#include "message_text.h"

namespace cascade {
namespace {

// CASCADE_SAMPLE_DIR must be a string literal, since the file name is joined to it at compile
// time.
const std::filesystem::path SAMPLE_FILE = CASCADE_SAMPLE_DIR "/cascade.toml";

// Binary mode keeps the bytes as they are on disk, which the comparison of a parsed text's
// checksum with that of the file depends on. A file that can't be opened gives an empty text, and
// edited() then reports the missing passage.
std::string sample_text() {
  std::ifstream in(SAMPLE_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One change to the sample text: the first `from` after the first `anchor`
// becomes `to`; with `through`, the text from `from` through the first
// `through` after it does.
struct Edit {
  // Anchors are plain text, matched without regard to TOML. "[reservoir2]" with its closing
  // bracket doesn't match "[reservoir2.may_sep]", so it leads to the reservoir's own keys. To
  // reach a later table of an array, a case anchors on a line of the table before it:
  // "demand_level = 6.075" followed by "weight" changes scenario 4.
  std::string_view anchor;
  std::string_view from;
  std::string_view to;
  std::string_view through = {};
};

// An empty anchor matches at the start of the text, and an empty `from` matches at the anchor
// itself, so the anchor's own line can be removed too. The default text is read from disk at each
// call; passing the result of another edited() call chains two edits, the inner one first.
std::string edited(const Edit& edit, std::string text = sample_text()) {
  const std::size_t anchor = text.find(edit.anchor);
  const std::size_t at = anchor == std::string::npos ? anchor : text.find(edit.from, anchor);
  const std::size_t end = at == std::string::npos ? at
                          : edit.through.empty()  ? at + edit.from.size()
                                                  : text.find(edit.through, at);
  // A passage that isn't found fails the test but doesn't end it: the text comes back unchanged,
  // so a refusal case then fails a second time because the sample parses.
  if (end == std::string::npos) {
    ADD_FAILURE() << "the sample has no \"" << edit.from << "\" after \"" << edit.anchor << "\"";
    return text;
  }
  // `end` is where `through` starts, or the end of `from` when `through` is empty. Adding
  // through.size() covers both cases, as it adds 0 in the second.
  return text.replace(at, end + edit.through.size() - at, edit.to);
}

// Every number of two descriptions, to the bit, with the field it is in.
void expect_same_bounds(const LevelBounds& a, const LevelBounds& b, const std::string& where) {
  EXPECT_EQ(a.upper, b.upper) << where << ".upper";
  EXPECT_EQ(a.lower, b.lower) << where << ".lower";
}

// EXPECT_EQ compares floating-point numbers exactly, so a sample value written with too few digits
// fails. Fields that the file doesn't take for a reservoir, such as min_release of reservoir 3,
// are compared as well: what the parser leaves there must equal the built-in value.
void expect_same_reservoir(const ReservoirDescription& a, const ReservoirDescription& b,
                           const std::string& where) {
  EXPECT_EQ(a.initial_storage, b.initial_storage) << where;
  EXPECT_EQ(a.initial_level, b.initial_level) << where;
  EXPECT_EQ(a.output_coefficient, b.output_coefficient) << where;
  EXPECT_EQ(a.head_loss, b.head_loss) << where;
  EXPECT_EQ(a.min_release, b.min_release) << where;
  EXPECT_EQ(a.substitute_release, b.substitute_release) << where;
  expect_same_bounds(a.may_sep, b.may_sep, where + ".may_sep");
  expect_same_bounds(a.oct_dec, b.oct_dec, where + ".oct_dec");
  expect_same_bounds(a.jan_apr, b.jan_apr, where + ".jan_apr");
  EXPECT_EQ(a.summer_level, b.summer_level) << where;
  EXPECT_EQ(a.full_level, b.full_level) << where;
  // The index here starts at 0, while the parser's messages count from 1: zone_solver[3] in this
  // loop is zone_solver[4] in a message. The same holds for the curves below.
  for (int z = 0; z < ZONES; ++z) {
    const SolverVariant& u = a.zone_solver[z];
    const SolverVariant& v = b.zone_solver[z];
    const std::string at = where + ".zone_solver[" + std::to_string(z) + "]";
    EXPECT_EQ(u.station, v.station) << at;
    EXPECT_EQ(u.target, v.target) << at;
    EXPECT_EQ(u.tolerance, v.tolerance) << at;
    EXPECT_EQ(u.upper_start, v.upper_start) << at;
    EXPECT_EQ(u.output_coefficient, v.output_coefficient) << at;
    EXPECT_EQ(u.head_loss, v.head_loss) << at;
  }
  for (std::size_t c = 0; c < a.curve.size(); ++c) {
    for (int j = 0; j < 3; ++j) {
      const std::string at = where + ".curve[" + std::to_string(c) + "][" + std::to_string(j) + "]";
      EXPECT_EQ(a.curve[c].level[j].low, b.curve[c].level[j].low) << at;
      EXPECT_EQ(a.curve[c].level[j].high, b.curve[c].level[j].high) << at;
      EXPECT_EQ(a.curve[c].day[j].low, b.curve[c].day[j].low) << at;
      EXPECT_EQ(a.curve[c].day[j].high, b.curve[c].day[j].high) << at;
    }
  }
}

// The ASSERTs on sizes come before the loops that index both sides, so a shorter list is never
// read past its end. A failed ASSERT leaves this helper but not the test that called it, and needs
// the helper to return void.
void expect_same_description(const CascadeDescription& a, const CascadeDescription& b) {
  EXPECT_EQ(a.period.first_year, b.period.first_year);
  EXPECT_EQ(a.period.years, b.period.years);
  for (int y = 0; y < TYPICAL_YEARS; ++y) {
    ASSERT_EQ(a.period.typical_years[y].size(), b.period.typical_years[y].size()) << y;
    for (std::size_t s = 0; s < a.period.typical_years[y].size(); ++s) {
      EXPECT_EQ(a.period.typical_years[y][s].first, b.period.typical_years[y][s].first);
      EXPECT_EQ(a.period.typical_years[y][s].last, b.period.typical_years[y][s].last);
    }
  }
  const MarketDescription& m = a.market;
  const MarketDescription& n = b.market;
  EXPECT_EQ(m.demand_slope, n.demand_slope);
  EXPECT_EQ(m.price_floor, n.price_floor);
  EXPECT_EQ(m.price_cap, n.price_cap);
  EXPECT_EQ(m.contract_energy, n.contract_energy);
  EXPECT_EQ(m.contract_price, n.contract_price);
  EXPECT_EQ(m.firm_output, n.firm_output);
  EXPECT_EQ(m.supply_offset_base, n.supply_offset_base);
  EXPECT_EQ(m.sx_weight, n.sx_weight);
  EXPECT_EQ(m.supply_quadratic, n.supply_quadratic);
  EXPECT_EQ(m.supply_linear, n.supply_linear);
  EXPECT_EQ(m.clearing_step, n.clearing_step);
  EXPECT_EQ(m.clearing_max_steps, n.clearing_max_steps);
  // Not a key of the file: the parser works it out from the contract's energy and price, so it is
  // checked apart from the two.
  EXPECT_EQ(m.contract_value, n.contract_value);
  ASSERT_EQ(a.scenarios.size(), b.scenarios.size());
  for (std::size_t k = 0; k < a.scenarios.size(); ++k) {
    EXPECT_EQ(a.scenarios[k].weight, b.scenarios[k].weight) << "scenario " << k + 1;
    EXPECT_EQ(a.scenarios[k].demand_level, b.scenarios[k].demand_level) << "scenario " << k + 1;
  }
  // Reservoirs are numbered from 1, as in the file's table names; slot 0 isn't compared.
  for (int i = 1; i <= 3; ++i) {
    expect_same_reservoir(a.reservoir[i], b.reservoir[i], "reservoir" + std::to_string(i));
  }
  EXPECT_EQ(a.oct_dec_zone5_floor, b.oct_dec_zone5_floor);
  EXPECT_EQ(a.solver_max_iterations, b.solver_max_iterations);
  EXPECT_EQ(a.solver_negative_fallback, b.solver_negative_fallback);
}

// Eight lowercase hex digits. The length test also turns down an empty text, in which
// find_first_not_of would find nothing wrong.
bool is_checksum(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Ties the sample file to the built-in numbers: a change to one must be made in the other as well,
// or this test fails.
TEST(CascadeDescriptionFile, SampleFileReadsAsTheBuiltInNumbers) {
  CascadeDescription d;
  const std::optional<Failure> failure = read_cascade_description(SAMPLE_FILE, d);
  // GoogleTest evaluates the streamed message just when the assertion fails, so the empty optional
  // of a successful read is not dereferenced.
  ASSERT_FALSE(failure) << failure->message;
  expect_same_description(d, built_in_description());
  EXPECT_EQ(d.source, SAMPLE_FILE.string());
  EXPECT_TRUE(is_checksum(d.checksum)) << d.checksum;
}

// The two texts differ in the case of one letter, and both must parse, so the differing checksums
// come from the bytes and not from a failed read.
TEST(CascadeDescriptionFile, ChecksumFollowsEveryByte) {
  const std::string text = sample_text();
  std::string changed = text;
  changed[text.find("cascade's numbers")] = 'C';
  CascadeDescription a, b, from_file;
  ASSERT_FALSE(parse_cascade_description(text, "cascade.toml", a));
  ASSERT_FALSE(parse_cascade_description(changed, "cascade.toml", b));
  ASSERT_FALSE(read_cascade_description(SAMPLE_FILE, from_file));
  EXPECT_NE(a.checksum, b.checksum);
  // One text was parsed under a bare name and the other read through its full path; equal
  // checksums show that the name plays no part.
  EXPECT_EQ(a.checksum, from_file.checksum);
  // A byte-order mark is read past but is one of the file's bytes.
  CascadeDescription marked;
  ASSERT_FALSE(parse_cascade_description("\xEF\xBB\xBF" + text, "cascade.toml", marked));
  EXPECT_NE(marked.checksum, a.checksum);
}

// Edits that keep the file valid and what they must change.
TEST(CascadeDescriptionFile, ReadsEditedValues) {
  CascadeDescription d;
  // Shortening the period alone would be refused. Three years from May 2008 have 3 * 365 = 1095
  // days, numbered 0 to 1094, and the sample's spans reach day 4382. The outer edit therefore
  // replaces the whole list, up to the bracket after the comment on 2012, with spans that fit.
  const std::string text = edited(
      {"[period]", "typical_years = [",
       "typical_years = [[[0, 244]], [[245, 609], [0, 0]], [[975, 1094]]]", "# calendar 2012\n]"},
      edited({"[period]", "years = 12", "years = 3"}));
  ASSERT_FALSE(parse_cascade_description(text, "cascade.toml", d));
  EXPECT_EQ(d.period.years, 3);
  // The second typical year takes two spans that aren't in date order, and [0, 0] is a valid span
  // of one day.
  ASSERT_EQ(d.period.typical_years[1].size(), 2u);
  EXPECT_EQ(d.period.typical_years[2][0].last, 1094);  // 30 April 2011, the last day

  // An integer stands for a float; a day gene may be a float.
  ASSERT_FALSE(parse_cascade_description(edited({"[market]", "price_cap = 0.4", "price_cap = 1"}),
                                         "cascade.toml", d));
  EXPECT_EQ(d.market.price_cap, 1.0);
  ASSERT_FALSE(parse_cascade_description(
      edited({"[[reservoir2.curve]]", "day_low = [30, 90, 250]", "day_low = [30.5, 90, 250]"}),
      "cascade.toml", d));
  // The file holds the lows of the three points in one array and the highs in another; the struct
  // pairs low and high per point. The first entry of day_low in the first curve table thus lands
  // in curve[0].day[0].low.
  EXPECT_EQ(d.reservoir[2].curve[0].day[0].low, 30.5);

  // The contract value and the solvers' station numbers are completed.
  ASSERT_FALSE(parse_cascade_description(
      edited({"[reservoir2]", "output_coefficient = 8.5", "output_coefficient = 9"}),
      "cascade.toml", d));
  // A zone solver has no output_coefficient key, so the reservoir's edited 9 must have been copied
  // to its zones. The last zone stands for the others.
  EXPECT_EQ(d.reservoir[2].zone_solver[4].output_coefficient, 9.0);
  EXPECT_EQ(d.reservoir[2].zone_solver[4].station, 2);
  // The expected value is the same product of the same two doubles. A literal 0.0377 could differ
  // in the last bit and fail the exact comparison.
  EXPECT_EQ(d.market.contract_value, 0.1 * 0.377);
}

// The message is compared in full, so a change to the parser's wording, to its list of keys or to
// the way it prints numbers must be made in the table below too. Some cases also depend on the
// sample's layout, such as the line and column of a syntax error.
struct Refusal {
  Edit edit;
  std::string_view message;
};

// Each case changes, removes or adds one key of the sample file.
const Refusal REFUSALS[] = {
    // TOML syntax.
    {{"[period]", "years = 12", "years = "},
     "cascade.toml: line 8, column 18: Error while parsing key-value pair: expected value, saw "
     "'#'"},
    {{"[market]", "price_cap = 0.4", "price_cap = 1e400"},
     "cascade.toml: line 21, column 18: Error while parsing floating-point: '1e400' could not be "
     "interpreted as a value"},
    // Unknown keys and tables.
    {{"[reservoir3]", "head_loss = 0.3", "head_loss = 0.3\nmin_release = 46.0"},
     "cascade.toml: unknown key reservoir3.min_release (reservoir3 takes initial_storage, "
     "initial_level, output_coefficient, head_loss, substitute_release, may_sep, oct_dec, "
     "jan_apr)"},
    {{"[reservoir2]", "full_level = 200.0", "full_level = 200.0\noct_dec_zone5_floor = 150"},
     "cascade.toml: unknown key reservoir2.oct_dec_zone5_floor (reservoir2 takes "
     "initial_storage, initial_level, output_coefficient, head_loss, min_release, "
     "substitute_release, summer_level, full_level, may_sep, oct_dec, jan_apr, zone_solver, "
     "curve)"},
    {{"", "[market]", "[markets]"},
     "cascade.toml: unknown key markets (the file takes period, market, scenario, solver, "
     "reservoir1, reservoir2, reservoir3)"},
    {{"", "[reservoir1.may_sep]", "[reservoir1.may_sept]"},
     "cascade.toml: unknown key reservoir1.may_sept (reservoir1 takes initial_storage, "
     "initial_level, output_coefficient, head_loss, min_release, substitute_release, "
     "summer_level, full_level, oct_dec_zone5_floor, may_sep, oct_dec, jan_apr, zone_solver, "
     "curve)"},
    {{"demand_level = 6.075", "weight", "wieght"},
     "cascade.toml: unknown key scenario[4].wieght (a scenario takes weight, demand_level)"},
    // A key from the file is quoted when it is not plain, so that nothing in it
    // reaches the terminal as a control, ends the line or cuts the message.
    {{"demand_level = 6.075", "weight", "\"a\\u001b[31mred\""},
     "cascade.toml: unknown key scenario[4].\"a\\x1B[31mred\" (a scenario takes weight, "
     "demand_level)"},
    {{"demand_level = 6.075", "weight", "\"a\\u0000b\""},
     "cascade.toml: unknown key scenario[4].\"a\\x00b\" (a scenario takes weight, demand_level)"},
    {{"demand_level = 6.075", "weight", "\"two\\nlines\\r\\t\""},
     "cascade.toml: unknown key scenario[4].\"two\\nlines\\r\\t\" (a scenario takes weight, "
     "demand_level)"},
    {{"demand_level = 6.075", "weight", "\"my key\""},
     "cascade.toml: unknown key scenario[4].\"my key\" (a scenario takes weight, demand_level)"},
    {{"demand_level = 6.075", "weight", "\"x\\u009b\\u202e\\\\\""},
     "cascade.toml: unknown key scenario[4].\"x\\u{009B}\\u{202E}\\\\\" (a scenario takes "
     "weight, demand_level)"},
    {{"demand_level = 6.075", "weight", "\"caf\u00e9\""},
     "cascade.toml: unknown key scenario[4].caf\u00e9 (a scenario takes weight, demand_level)"},
    {{"target = 800.0", "upper_start = 5000.0", "upper_start = 5000.0\nupper_end = 6000.0"},
     "cascade.toml: unknown key reservoir1.zone_solver[2].upper_end (a zone solver takes "
     "target, tolerance, upper_start)"},
    // Missing keys and tables.
    {{"[market]", "price_cap = 0.4", ""}, "cascade.toml: market.price_cap is missing"},
    {{"", "[reservoir3.oct_dec]\nupper_level = 80.0\nlower_level = 59.0\n", ""},
     "cascade.toml: reservoir3.oct_dec is missing"},
    {{"[reservoir2.may_sep]", "lower_level = 170.0", ""},
     "cascade.toml: reservoir2.may_sep.lower_level is missing"},
    {{"day_low = [1, 70, 250]", "day_high = [29, 120, 360]", ""},
     "cascade.toml: reservoir1.curve[2].day_high is missing"},
    {{"[reservoir1]", "oct_dec_zone5_floor = 350.0", ""},
     "cascade.toml: reservoir1.oct_dec_zone5_floor is missing"},
    {{"", "[solver]", "", "negative one\n"}, "cascade.toml: solver is missing"},
    // Values of the wrong type.
    {{"[period]", "years = 12", "years = 12.0"},
     "cascade.toml: period.years must be an integer, not a float"},
    {{"[solver]", "max_iterations = 10000", "max_iterations = 1e4"},
     "cascade.toml: solver.max_iterations must be an integer, not a float"},
    {{"[market]", "price_cap = 0.4", "price_cap = \"0.4\""},
     "cascade.toml: market.price_cap must be a number, not a string"},
    {{"[reservoir3]", "head_loss = 0.3", "head_loss = true"},
     "cascade.toml: reservoir3.head_loss must be a number, not a boolean"},
    {{"[period]", "[245, 609]", "[245.0, 609]"},
     "cascade.toml: period.typical_years[2][1][1] must be an integer, not a float"},
    {{"[reservoir1.curve]]", "level_low = [400.0, 395.0, 400.0]", "level_low = 400.0"},
     "cascade.toml: reservoir1.curve[1].level_low must be an array of 3 numbers, not a float"},
    {{"[period]", "typical_years = [", "typical_years = 3", "# calendar 2012\n]"},
     "cascade.toml: period.typical_years must be an array of lists, not an integer"},
    // Numbers that are not finite.
    {{"demand_level = 6.075", "weight = 0.3414", "weight = nan"},
     "cascade.toml: scenario[4].weight is nan, not a finite number"},
    {{"[market]", "price_floor = 0.188", "price_floor = -inf"},
     "cascade.toml: market.price_floor is -inf, not a finite number"},
    {{"[[reservoir2.zone_solver]]", "target = 1100.0", "target = +inf"},
     "cascade.toml: reservoir2.zone_solver[1].target is inf, not a finite number"},
    // Arrays of the wrong length.
    {{"[[reservoir1.curve]]", "level_low = [400.0, 395.0, 400.0]", "level_low = [400.0, 395.0]"},
     "cascade.toml: reservoir1.curve[1].level_low holds 2 values, not 3"},
    {{"[reservoir2.jan_apr]", "[[reservoir2.zone_solver]]\ntarget = 1100.0",
      "[[reservoir2.zone_solver]]\ntarget = 1.0\ntolerance = 1.0\nupper_start = 1.0\n\n"
      "[[reservoir2.zone_solver]]\ntarget = 1100.0"},
     "cascade.toml: reservoir2.zone_solver holds 6 tables, not 5"},
    {{"[[reservoir1.curve]]",
      "[[reservoir1.curve]]\nlevel_low = [400.0, 395.0, 400.0]\nlevel_high = [400.0, 400.0, "
      "400.0]\nday_low = [30, 70, 250]\nday_high = [60, 120, 360]\n",
      ""},
     "cascade.toml: reservoir1.curve holds 3 tables, not 4"},
    {{"[period]", "  [[1340, 1705]],            # calendar 2012\n", ""},
     "cascade.toml: period.typical_years holds 2 lists, not 3"},
    {{"[period]", "[[245, 609]]", "[]"},
     "cascade.toml: period.typical_years[2] holds no span; each typical year needs at least one "
     "[first, last]"},
    {{"[period]", "[245, 609]", "[245, 609, 700]"},
     "cascade.toml: period.typical_years[2][1] holds 3 values (first and last day), not 2"},
    {{"[period]", "[245, 609]", "245"},
     "cascade.toml: period.typical_years[2][1] must be a [first, last] pair of days, not an "
     "integer"},
    // The period.
    {{"[period]", "years = 12", "years = 0"}, "cascade.toml: period.years 0 lies outside 1..200"},
    {{"[period]", "years = 12", "years = 201"},
     "cascade.toml: period.years 201 lies outside 1..200"},
    {{"[period]", "first_year = 2008", "first_year = 1582"},
     "cascade.toml: period.first_year 1582 lies outside 1583..9999"},
    {{"[period]", "first_year = 2008", "first_year = 10000"},
     "cascade.toml: period.first_year 10000 lies outside 1583..9999"},
    {{"[period]", "[0, 244]", "[-1, 244]"},
     "cascade.toml: period.typical_years[1][2] [-1, 244]: first day -1 is negative"},
    {{"[period]", "[1340, 1705]", "[1340, 1339]"},
     "cascade.toml: period.typical_years[3][1] [1340, 1339] is a negative span: last day 1339 "
     "lies before first day 1340"},
    {{"[period]", "[4263, 4382]", "[4263, 4383]"},
     "cascade.toml: period.typical_years[1][1] [4263, 4383]: last day 4383 lies beyond the "
     "period's last day 4382"},
    {{"[period]", "years = 12", "years = 11"},
     "cascade.toml: period.typical_years[1][1] [4263, 4382]: last day 4382 lies beyond the "
     "period's last day 4016"},
    // The market.
    {{"[market]", "price_cap = 0.4", "price_cap = 0.1"},
     "cascade.toml: market.price_cap 0.1 lies below price_floor 0.188"},
    {{"[market]", "demand_slope = 0.004", "demand_slope = 0"},
     "cascade.toml: market.demand_slope 0 must be positive"},
    {{"[market]", "supply_quadratic = 0.17879119999999996", "supply_quadratic = -0.5"},
     "cascade.toml: market.supply_quadratic -0.5 must not be negative"},
    {{"[market]", "supply_linear = 0.051721739999999995", "supply_linear = -1e-300"},
     "cascade.toml: market.supply_linear -1e-300 must not be negative"},
    {{"[market]", "clearing_step = 0.01", "clearing_step = -0.01"},
     "cascade.toml: market.clearing_step -0.01 must be positive"},
    {{"[market]", "clearing_max_steps = 600", "clearing_max_steps = 0"},
     "cascade.toml: market.clearing_max_steps 0 must be at least 1"},
    {{"[market]", "clearing_max_steps = 600", "clearing_max_steps = 3000000000"},
     "cascade.toml: market.clearing_max_steps 3000000000 is more than 2147483647, the most the "
     "model takes"},
    {{"[market]", "firm_output = 617.5", "firm_output = -617.5"},
     "cascade.toml: market.firm_output -617.5 must not be negative"},
    {{"[market]", "contract_energy = 0.1", "contract_energy = -0.1"},
     "cascade.toml: market.contract_energy -0.1 must not be negative"},
    {{"[market]", "contract_price = 0.377", "contract_price = -3"},
     "cascade.toml: market.contract_price -3 must not be negative"},
    // The scenarios.
    {{"", "[[scenario]]", "", "demand_level = 7.425000000000001\n"},
     "cascade.toml: scenario: none given; the file needs at least one [[scenario]] table"},
    {{"demand_level = 5.625", "weight = 0.3414", "weight = -0.3414"},
     "cascade.toml: scenario[3].weight -0.3414 must not be negative"},
    // The reservoirs.
    {{"[reservoir2.may_sep]", "lower_level = 170.0", "lower_level = 195"},
     "cascade.toml: reservoir2.may_sep.upper_level 193.6 lies below lower_level 195"},
    {{"[reservoir3.jan_apr]", "lower_level = 59.0", "lower_level = 80.5"},
     "cascade.toml: reservoir3.jan_apr.upper_level 80 lies below lower_level 80.5"},
    {{"[reservoir1]", "initial_storage = 3815.2", "initial_storage = -1"},
     "cascade.toml: reservoir1.initial_storage -1 must not be negative"},
    {{"[reservoir3]", "output_coefficient = 8.4", "output_coefficient = 0"},
     "cascade.toml: reservoir3.output_coefficient 0 must be positive"},
    {{"[reservoir2]", "head_loss = 0.6", "head_loss = -0.6"},
     "cascade.toml: reservoir2.head_loss -0.6 must not be negative"},
    {{"[reservoir1]", "min_release = 35.0", "min_release = -35"},
     "cascade.toml: reservoir1.min_release -35 must not be negative"},
    {{"[reservoir3]", "substitute_release = 46.0", "substitute_release = -46"},
     "cascade.toml: reservoir3.substitute_release -46 must not be negative"},
    {{"[reservoir2]", "summer_level = 193.6", "summer_level = 200.5"},
     "cascade.toml: reservoir2.summer_level 200.5 lies above full_level 200"},
    {{"upper_start = 3000.0", "tolerance = 0.001", "tolerance = 0"},
     "cascade.toml: reservoir2.zone_solver[4].tolerance 0 must be positive"},
    {{"[[reservoir1.zone_solver]]", "upper_start = 5000.0", "upper_start = -5000.0"},
     "cascade.toml: reservoir1.zone_solver[1].upper_start -5000 must be positive"},
    {{"day_low = [1, 122, 250]", "level_high = [370.0, 370.0, 370.0]",
      "level_high = [370.0, 370.0, 349.9]"},
     "cascade.toml: reservoir1.curve[4].level_high[3] 349.9 lies below level_low[3] 350"},
    {{"[[reservoir2.curve]]", "day_high = [60, 120, 360]", "day_high = [60, 80, 360]"},
     "cascade.toml: reservoir2.curve[1].day_high[2] 80 lies below day_low[2] 90"},
    {{"[[reservoir2.curve]]", "day_low = [30, 90, 250]", "day_low = [0.5, 90, 250]"},
     "cascade.toml: reservoir2.curve[1].day_low[1] 0.5 lies before day 1"},
    {{"[[reservoir2.curve]]", "day_high = [60, 120, 360]", "day_high = [60, 120, 366.5]"},
     "cascade.toml: reservoir2.curve[1].day_high[3] 366.5 lies beyond day 366"},
    // The release solver.
    {{"[solver]", "max_iterations = 10000", "max_iterations = 0"},
     "cascade.toml: solver.max_iterations 0 must be at least 1"},
    {{"[solver]", "negative_fallback = 46.0", "negative_fallback = -46.0"},
     "cascade.toml: solver.negative_fallback -46 must not be negative"},
};

// The sample with its six scenarios replaced by `count` of weight 1 / count.
std::string with_scenarios(int count) {
  std::string tables;
  for (int k = 0; k < count; ++k) {
    tables += "[[scenario]]\nweight = " + message_number(1.0 / count) +
              "\ndemand_level = " + std::to_string(5 + k) + "\n\n";
  }
  tables += "[solver]";
  return edited({"", "[[scenario]]", tables, "[solver]"});
}

TEST(CascadeDescriptionFile, TakesUpToTheMostScenarios) {
  struct Count {
    int scenarios;
    const char* refusal;  // empty when the file is accepted
  };
  const Count counts[] = {
      {1, ""},
      {7, ""},
      {MAX_SCENARIOS, ""},
      {MAX_SCENARIOS + 1,
       "cascade.toml: scenario holds 101 tables; the model takes 100 scenarios at most"},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.scenarios);
    const std::string text = with_scenarios(c.scenarios);
    CascadeDescription d;
    const std::optional<Failure> failure = parse_cascade_description(text, "cascade.toml", d);
    if (*c.refusal == '\0') {
      ASSERT_FALSE(failure) << failure->message;
      EXPECT_EQ(d.scenario_count(), c.scenarios);
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->message, c.refusal);
    }
  }
}

// Cases of range sit just past a limit: years 0 and 201 for 1..200, day 0.5 and day 366.5 for
// 1..366. Some break a rule between two keys: with years = 11 the period has 11 * 365 + 2 = 4017
// days, so its last day is 4016 and the untouched span [4263, 4382] no longer fits. 1e400 fails as
// syntax, while nan and inf parse and are refused by name afterwards.
TEST(CascadeDescriptionFile, RefusesWhatTheModelCannotUse) {
  for (const Refusal& refusal : REFUSALS) {
    // All cases fail on the same lines below, so the trace tells which edit was in use. An edit
    // that deletes text shows nothing after the arrow.
    SCOPED_TRACE(std::string(refusal.edit.from) + " -> " + std::string(refusal.edit.to));
    CascadeDescription d;
    const std::optional<Failure> failure =
        parse_cascade_description(edited(refusal.edit), "cascade.toml", d);
    // Must be an ASSERT, since the next lines read through the optional. An edit that is wrongly
    // accepted therefore also ends the test before the cases after it.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::malformed);
    EXPECT_EQ(failure->message, refusal.message);
  }
}

// Three ways to fail, told apart by kind: no such file, a path that isn't a regular file, and a
// file whose text doesn't parse. Messages carry the bare file name, while Failure::file keeps the
// full path.
TEST(CascadeDescriptionFile, NamesTheFileThatCannotBeRead) {
  const std::filesystem::path dir = testing::fresh_temp_dir("cascade_description_file");
  CascadeDescription d;
  const std::optional<Failure> missing = read_cascade_description(dir / "cascade.toml", d);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind, FailureKind::cannot_open);
  EXPECT_EQ(missing->message, "cascade.toml: can not be opened: No such file or directory");
  EXPECT_EQ(missing->file, dir / "cascade.toml");

  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
  // reader has to notice the file type without waiting; if that check is lost, this test hangs
  // instead of failing.
  ASSERT_EQ(::mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
  const std::optional<Failure> fifo = read_cascade_description(dir / "fifo.toml", d);
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->kind, FailureKind::not_input);
  EXPECT_EQ(fifo->message, "fifo.toml: can not be opened: it is a FIFO, not a regular file");

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next line reads it.
  std::ofstream(dir / "bad.toml") << "[period\n";
  const std::optional<Failure> bad = read_cascade_description(dir / "bad.toml", d);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->kind, FailureKind::malformed);
  // rfind from position 0 can match at the start alone, which makes this a prefix test. The column
  // and the TOML library's own wording are left open.
  EXPECT_EQ(bad->message.rfind("bad.toml: line 1, column ", 0), 0u) << bad->message;
  EXPECT_EQ(bad->file, dir / "bad.toml");
  std::filesystem::remove_all(dir);
}

// A name stands as it is when plain; any other in quotes, with every byte
// that could garble the terminal or cut the line escaped.
TEST(MessageText, NamesAreQuotedSafely) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"cascade.toml", "cascade.toml"},
      {"reservoir1.head_loss", "reservoir1.head_loss"},
      {"./data/Str\xC3\xB6m.txt", "./data/Str\xC3\xB6m.txt"},  // valid UTF-8 stays
      {"my data", "\"my data\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"a\x1B[31mred", "\"a\\x1B[31mred\""},
      {"del\x7F", "\"del\\x7F\""},
      {"caf\xE9", "\"caf\\xE9\""},                      // Latin-1, not UTF-8
      {"\xC0\xAF", "\"\\xC0\\xAF\""},                   // an overlong '/'
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},          // a surrogate
      {"cut\xE2\x82", "\"cut\\xE2\\x82\""},             // a character cut short
      {"x\xC2\x9By", "\"x\\u{009B}y\""},                // the C1 control sequence introducer
      {"\xE2\x80\xAEtxt.exe", "\"\\u{202E}txt.exe\""},  // right-to-left override
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_name(c.name), c.shown) << c.shown;
    EXPECT_EQ(message_name(c.name).find('\0'), std::string::npos) << c.shown;
  }
  // A name that a message always quotes is quoted when plain too.
  EXPECT_EQ(quoted_name("result.txt"), "\"result.txt\"");
  EXPECT_EQ(quoted_name("wet\nrun/result.txt"), "\"wet\\nrun/result.txt\"");
  // The words of a library keep their quotes; only controls are escaped.
  EXPECT_EQ(printable_text("saw 'a\"b\\c'\x1B[2J\n"), "saw 'a\"b\\c'\\x1B[2J\\n");
}

// 17 significant digits at most, plain decimals where they read well.
TEST(MessageText, NumbersAreShortAndExact) {
  struct Case {
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {617.5, "617.5"},
      {2e6, "2000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1e+15"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e308, "1e+308"},
      {-1e-300, "-1e-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_number(c.value), c.shown);
    if (std::isfinite(c.value)) EXPECT_EQ(std::stod(message_number(c.value)), c.value) << c.shown;
  }
}

TEST(CascadeDescriptionFile, NamesAnOddFileSafely) {
  CascadeDescription d;
  const std::optional<Failure> syntax =
      parse_cascade_description("[period\n", "odd\nname\x1B.toml", d);
  ASSERT_TRUE(syntax);
  EXPECT_EQ(syntax->message.rfind("\"odd\\nname\\x1B.toml\": line 1, column ", 0), 0u)
      << syntax->message;
  EXPECT_EQ(syntax->message.find('\n'), std::string::npos);
}

// A description is refused by its size before it is parsed: the parsed form
// of a file takes many times its size in memory.
TEST(CascadeDescriptionFile, RefusesADescriptionLargerThanOneMebibyte) {
  const std::string comment_line = "# " + std::string(1021, '.') + "\n";  // 1 KiB
  std::string text = sample_text();
  while (text.size() <= MAX_DESCRIPTION_BYTES) text += comment_line;
  CascadeDescription d;
  const std::optional<Failure> parsed = parse_cascade_description(text, "cascade.toml", d);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->kind, FailureKind::not_input);
  EXPECT_EQ(parsed->message, "cascade.toml: holds " + std::to_string(text.size()) +
                                 " bytes, more than the 1048576 (1 MiB) a cascade description "
                                 "may hold");
  // Up to the limit a description is read.
  text.resize(MAX_DESCRIPTION_BYTES);
  text.back() = '\n';
  EXPECT_FALSE(parse_cascade_description(text, "cascade.toml", d));

  // From a file the size is taken before anything is read.
  const std::filesystem::path dir = testing::fresh_temp_dir("cascade_description_size");
  const std::filesystem::path file = dir / "cascade.toml";
  std::ofstream(file) << sample_text();
  std::filesystem::resize_file(file, 100u << 20);
  const std::optional<Failure> read = read_cascade_description(file, d);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, FailureKind::not_input);
  EXPECT_EQ(read->message,
            "cascade.toml: holds 104857600 bytes, more than the 1048576 (1 MiB) a cascade "
            "description may hold");
  EXPECT_EQ(read->file, file);
  std::filesystem::remove_all(dir);
}

// The built-in description isn't free of warnings: its weights give this one note and no other.
// Tests that expect a different list have to replace the scenarios first.
TEST(CascadeDescriptionWarnings, BuiltInWeightsDoNotAddUpToOne) {
  EXPECT_EQ(description_warnings(built_in_description()),
            std::vector<std::string>{
                "scenario.weight: the scenario weights add up to 0.9973, not 1; the objectives' "
                "weighted sums are not divided by it"});
}

// `change` is a plain function pointer, so a case may use a named function or a lambda without
// captures.
struct WarningCase {
  const char* what;
  void (*change)(CascadeDescription&);
  std::vector<std::string> warnings;
};

// Removes the built-in warning on the sum of weights, so that a case sees the notes of its own
// change. The weights add up to exactly 1 in binary, and demand rises from 5 to 7, which avoids
// the warning on demand as well.
void weights_adding_to_one(CascadeDescription& d) {
  d.scenarios = {{0.25, 5.0}, {0.5, 6.0}, {0.25, 7.0}};
}

TEST(CascadeDescriptionWarnings, NameTheUnusualKey) {
  const WarningCase cases[] = {
      {"weights adding to 1", weights_adding_to_one, {}},
      {"weights adding to 1 but for rounding",
       [](CascadeDescription& d) {
         d.scenarios = {{0.1, 5.0}, {0.2, 6.0}, {0.7, 7.0}};
       },
       {}},
      {"initial level above may_sep",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.reservoir[2].initial_level = 193.7;
       },
       {"reservoir2.initial_level 193.7 lies above reservoir2.may_sep.upper_level 193.6: the "
        "period starts on 1 May, when the daily operation holds the level at 193.6 m at most"}},
      {"initial level below may_sep",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.reservoir[3].initial_level = 58;
       },
       {"reservoir3.initial_level 58 lies below reservoir3.may_sep.lower_level 59: the period "
        "starts on 1 May, when the daily operation holds the level at 59 m at least"}},
      {"overlapping spans",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.period.typical_years[2].push_back({600, 610});
       },
       {"period.typical_years[3][2] [600, 610] overlaps period.typical_years[2][1] [245, 609]; "
        "the days of both count for the first"}},
      {"spans that touch",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.period.typical_years[2].push_back({610, 620});
       },
       {}},
      {"a scenario of weight 0 and falling demand",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.scenarios.push_back({0.0, 6.5});
       },
       {"scenario[4].weight is 0: the scenario counts for nothing in the objectives",
        "scenario[4].demand_level 6.5 does not rise above scenario[3].demand_level 7"}},
      {"equal demand",
       [](CascadeDescription& d) {
         d.scenarios = {{0.5, 5.0}, {0.5, 5.0}};
       },
       {"scenario[2].demand_level 5 does not rise above scenario[1].demand_level 5"}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.what);
    CascadeDescription d = built_in_description();
    c.change(d);
    EXPECT_EQ(description_warnings(d), c.warnings);
  }
}

// Values the programs accept but no real cascade has: each is named with the
// bound it breaks. From far enough beyond (the 1e308 cases) they drive the
// model out of range, and the programs then send the user to rulecheck.
TEST(CascadeDescriptionWarnings, NameWhatNoCascadeHas) {
  const WarningCase cases[] = {
      {"a head loss of 1e308 m",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.reservoir[1].head_loss = 1e308;
       },
       {"reservoir1.head_loss 1e+308 lies above 9500 m: more than any head on earth (a unit slip "
        "or a stray value?)"}},
      {"output coefficients in MW, and above the power of water",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.reservoir[2].output_coefficient = 0.0085;
         d.reservoir[3].output_coefficient = 9.82;
       },
       {"reservoir2.output_coefficient 0.0085 lies below 4.905 kW per m3/s and m of head: the "
        "station would turn less than half the power of its water into output (a unit slip or a "
        "stray value?)",
        "reservoir3.output_coefficient 9.82 lies above 9.81 kW per m3/s and m of head: more power "
        "than falling water gives, an efficiency above 1 (a unit slip or a stray value?)"}},
      {"levels, flows, storages and outputs beyond any cascade's",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.reservoir[1].may_sep = {1e4, -600};
         d.reservoir[2].substitute_release = 1e308;
         d.reservoir[3].initial_storage = 2e6;
         d.reservoir[2].zone_solver[4].target = -5;
       },
       {"reservoir1.may_sep.upper_level 10000 lies above 9000 m: higher than any mountain on "
        "earth (a unit slip or a stray value?)",
        "reservoir1.may_sep.lower_level -600 lies below -500 m: lower than any shore on earth (a "
        "unit slip or a stray value?)",
        "reservoir2.substitute_release 1e+308 lies above 1000000 m3/s: more than any river "
        "carries (a unit slip or a stray value?)",
        "reservoir3.initial_storage 2000000 lies above 1000000 (10^6 m3): five times the largest "
        "reservoir on earth (a unit slip or a stray value?)",
        "reservoir2.zone_solver[5].target -5 lies below 0 MW: a station gives no negative output "
        "(a sign slip?)"}},
      {"the market in other units",
       [](CascadeDescription& d) {
         weights_adding_to_one(d);
         d.market.price_floor = -1e308;
         d.market.contract_energy = 1e308;
         d.market.demand_slope = 4000;
         d.market.supply_offset_base = 3.42e5;
       },
       {"market.price_floor -1e+308 lies below -1000 p.u.: a negative price of a thousand times "
        "the base price (a unit slip or a stray value?)",
        "market.demand_slope 4000 lies above 1000: a price rising by a thousand times the base "
        "price over 100 GWh (a unit slip or a stray value?)",
        "market.supply_offset_base 342000 lies above 10000 (100 GWh a day): ten times the "
        "world's consumption of a day (a unit slip or a stray value?)",
        "market.contract_energy 1e+308 lies above 24 (100 GWh a day): what 100,000 MW give all "
        "day, more than a cascade sells (a unit slip or a stray value?)"}},
      {"a weight above 1",
       [](CascadeDescription& d) {
         d.scenarios = {{1e308, 5.0}};
       },
       {"scenario.weight: the scenario weights add up to 1e+308, not 1; the objectives' weighted "
        "sums are not divided by it",
        "scenario[1].weight 1e+308 lies above 1: a scenario's weight is its share of the "
        "objectives, at most 1"}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.what);
    CascadeDescription d = built_in_description();
    c.change(d);
    EXPECT_EQ(description_warnings(d), c.warnings);
  }
}

// Of each kind of warning the first few are listed, then how many there are:
// a description of any size gives a few lines.
TEST(CascadeDescriptionWarnings, ListTheFirstFewOfEachKind) {
  CascadeDescription d = built_in_description();
  d.scenarios.assign(MAX_SCENARIOS, {0.0, 5.0});
  d.scenarios[0].weight = 1.0;
  // 30,000 spans of one day each: day 7 in every one of them.
  d.period.typical_years[0].assign(30000, {7, 7});
  const std::vector<std::string> warnings = description_warnings(d);
  const std::vector<std::string> expected = {
      "period.typical_years[1][2] [7, 7] overlaps period.typical_years[1][1] [7, 7]; the days of "
      "both count for the first",
      "period.typical_years[1][3] [7, 7] overlaps period.typical_years[1][1] [7, 7]; the days of "
      "both count for the first",
      "period.typical_years[1][4] [7, 7] overlaps period.typical_years[1][1] [7, 7]; the days of "
      "both count for the first",
      "period.typical_years[1][5] [7, 7] overlaps period.typical_years[1][1] [7, 7]; the days of "
      "both count for the first",
      "period.typical_years[1][6] [7, 7] overlaps period.typical_years[1][1] [7, 7]; the days of "
      "both count for the first",
      "period.typical_years: 449985000 pairs of spans that overlap in all; the first 5 are listed "
      "above",
      "scenario[2].weight is 0: the scenario counts for nothing in the objectives",
      "scenario[3].weight is 0: the scenario counts for nothing in the objectives",
      "scenario[4].weight is 0: the scenario counts for nothing in the objectives",
      "scenario[5].weight is 0: the scenario counts for nothing in the objectives",
      "scenario[6].weight is 0: the scenario counts for nothing in the objectives",
      "scenario.weight: 99 scenarios of weight 0 in all; the first 5 are listed above",
      "scenario[2].demand_level 5 does not rise above scenario[1].demand_level 5",
      "scenario[3].demand_level 5 does not rise above scenario[2].demand_level 5",
      "scenario[4].demand_level 5 does not rise above scenario[3].demand_level 5",
      "scenario[5].demand_level 5 does not rise above scenario[4].demand_level 5",
      "scenario[6].demand_level 5 does not rise above scenario[5].demand_level 5",
      "scenario.demand_level: 99 demand levels that do not rise in all; the first 5 are listed "
      "above",
  };
  EXPECT_EQ(warnings, expected);
}

// The pairs of overlapping spans are counted without being listed; the count
// is the number of pairs that share a day, as comparing every pair finds it.
TEST(CascadeDescriptionWarnings, CountOverlappingSpansExactly) {
  std::mt19937 draw(34);
  for (int round = 0; round < 20; ++round) {
    CascadeDescription d = built_in_description();
    d.scenarios = {{1.0, 5.0}};
    std::vector<DaySpan> all;
    for (auto& year : d.period.typical_years) {
      year.clear();
      const int spans = 1 + static_cast<int>(draw() % 40);
      for (int s = 0; s < spans; ++s) {
        const int first = static_cast<int>(draw() % 300);
        year.push_back({first, first + static_cast<int>(draw() % 30)});
        all.push_back(year.back());
      }
    }
    long long pairs = 0;
    for (std::size_t a = 0; a < all.size(); ++a) {
      for (std::size_t b = a + 1; b < all.size(); ++b) {
        pairs += all[a].last >= all[b].first && all[b].last >= all[a].first;
      }
    }
    const std::vector<std::string> warnings = description_warnings(d);
    const long long listed = std::count_if(warnings.begin(), warnings.end(), [](const auto& w) {
      return w.find(" overlaps ") != std::string::npos;
    });
    EXPECT_EQ(listed, std::min<long long>(pairs, WARNINGS_SHOWN_PER_KIND)) << round;
    if (pairs > static_cast<long long>(WARNINGS_SHOWN_PER_KIND)) {
      EXPECT_EQ(warnings.back(), "period.typical_years: " + std::to_string(pairs) +
                                     " pairs of spans that overlap in all; the first 5 are "
                                     "listed above")
          << round;
    }
  }
}

}  // namespace
}  // namespace cascade
