#include "report_page.h"

#include <algorithm>
#include <sstream>

#include "curve_knots.h"
#include "daily_step.h"
#include "evaluation.h"
#include "front_pick.h"
#include "json_text.h"
#include "market.h"
#include "page_assets.h"
#include "release_solver.h"

namespace cascade {
namespace {

// ---------------------------------------------------------------- data (JSON)

// Keeps each distinct daily series once; scenarios refer to it by index.
class SeriesPool {
 public:
  int add(const DaySeriesValues& series) {
    for (std::size_t i = 0; i < series_.size(); ++i) {
      if (*series_[i] == series) return static_cast<int>(i);
    }
    series_.push_back(&series);
    return static_cast<int>(series_.size() - 1);
  }
  void write(JsonText& json) const {
    json.begin_array();
    for (const DaySeriesValues* series : series_) json.numbers(*series);
    json.end_array();
  }

 private:
  std::vector<const DaySeriesValues*> series_;
};

// Candidates whose genes are exactly the rule of xinput.txt.
std::vector<bool> rule_matches(const std::vector<Candidate>& population,
                               const std::optional<DecisionVector>& rule) {
  std::vector<bool> match(population.size(), false);
  if (!rule) return match;
  for (std::size_t i = 0; i < population.size(); ++i) match[i] = population[i].genes == *rule;
  return match;
}

void write_pair(JsonText& json, const LevelBounds& bounds) {
  json.begin_array().number(bounds.lower).number(bounds.upper).end_array();
}

void write_constants(JsonText& json) {
  json.key("constants").begin_object();
  json.key("days").integer(DAYS);
  json.key("firm_output").number(FIRM_OUTPUT);
  json.key("price_floor").number(PRICE_FLOOR);
  json.key("price_cap").number(PRICE_CAP);
  json.key("bounds").begin_array();
  for (int reservoir = 1; reservoir <= 3; ++reservoir) {
    json.begin_object().key("summer");
    write_pair(json, level_bounds(reservoir, SeasonWindow::may_sep));
    json.key("other");
    write_pair(json, level_bounds(reservoir, SeasonWindow::oct_dec));
    json.end_object();
  }
  json.end_array();
  json.key("fixed_levels").begin_array();
  json.begin_array().number(RES1_SUMMER_LEVEL).number(RES1_FULL_LEVEL).end_array();
  json.begin_array().number(RES2_SUMMER_LEVEL).number(RES2_FULL_LEVEL).end_array();
  json.end_array();
  json.key("zone_targets").begin_array();
  json.numbers({RELEASE_1_1600.target, RELEASE_1_800.target, RELEASE_1_800.target,
                RELEASE_1_310.target, RELEASE_1_241_5.target});
  json.numbers({RELEASE_2_1100.target, RELEASE_2_800.target, RELEASE_2_400.target,
                RELEASE_2_241_5.target, RELEASE_2_71.target});
  json.end_array();
  json.key("weights").numbers(
      std::vector<double>(SCENARIO_WEIGHT.begin() + 1, SCENARIO_WEIGHT.end()));
  json.end_object();
}

void write_population(JsonText& json, const RunInputs& inputs) {
  json.key("population");
  if (!inputs.population) {
    json.null();
    return;
  }
  const std::vector<Candidate>& population = *inputs.population;
  const std::vector<bool> front = first_front_mask(population);
  const std::vector<bool> picked = rule_matches(population, inputs.rule);
  json.begin_array();
  for (std::size_t i = 0; i < population.size(); ++i) {
    const Candidate& c = population[i];
    json.begin_object();
    json.key("position").integer(c.position);
    json.key("revenue").number(c.values[0]);
    json.key("guarantee").number(c.values[1]);
    json.key("spill").number(c.values[2]);
    json.key("first").boolean(front[i]);
    json.key("picked").boolean(picked[i]);
    json.end_object();
  }
  json.end_array();
}

// The rate of a candidate once when all six scenarios agree, else per scenario.
template <class Field>
void write_rate(JsonText& json, const CandidateResult& result, Field field) {
  bool same = true;
  for (int k = 2; k <= SCENARIO_COUNT; ++k)
    same = same && field(result.scenario[k]) == field(result.scenario[1]);
  if (same) {
    json.number(field(result.scenario[1]));
    return;
  }
  json.begin_array();
  for (int k = 1; k <= SCENARIO_COUNT; ++k) json.number(field(result.scenario[k]));
  json.end_array();
}

void write_evaluated(JsonText& json, const std::vector<CandidateResult>& results) {
  json.key("objectives").begin_array();
  for (const CandidateResult& r : results) {
    for (const double v : r.objectives) json.number(v);
  }
  json.end_array();
  json.key("revenue").begin_array();
  for (const CandidateResult& r : results) {
    for (int k = 1; k <= SCENARIO_COUNT; ++k) json.number(r.scenario[k].mean_annual_revenue);
  }
  json.end_array();
  json.key("guarantee").begin_array();
  for (const CandidateResult& r : results) {
    write_rate(json, r, [](const ScenarioResult& s) { return s.guarantee_rate; });
  }
  json.end_array();
  json.key("spill").begin_array();
  for (const CandidateResult& r : results) {
    write_rate(json, r, [](const ScenarioResult& s) { return s.spill_rate; });
  }
  json.end_array();
  json.key("knot_unit").number(KNOT_LEVEL_UNIT);
  json.key("curves").begin_array();
  for (const CandidateResult& r : results) {
    json.begin_array();
    for (const auto& knots : r.curve_knots) {
      json.begin_array();
      for (const long long k : knots) json.integer(k);
      json.end_array();
    }
    json.end_array();
  }
  json.end_array();
}

// Every candidate in columns: positions, the three values as the file shows
// them, front ranks, the genes as written, and what the evaluation gave.
void write_candidates(JsonText& json, const RunInputs& inputs, const ReportFindings& findings) {
  json.key("candidates");
  if (!inputs.population) {
    json.null();
    return;
  }
  const std::vector<Candidate>& population = *inputs.population;
  const std::vector<bool> picked = rule_matches(population, inputs.rule);
  json.begin_object();
  json.key("position").begin_array();
  for (const Candidate& c : population) json.integer(c.position);
  json.end_array();
  json.key("values").begin_array();
  for (const Candidate& c : population) {
    for (const double v : c.values) json.number(v);
  }
  json.end_array();
  json.key("rank").begin_array();
  for (const int rank : findings.ranks) json.integer(rank);
  json.end_array();
  json.key("picked").begin_array();
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (picked[i]) json.integer(static_cast<long long>(i));
  }
  json.end_array();
  json.key("genes").begin_array();
  for (const Candidate& c : population) {
    std::string text;
    for (const std::string& gene : c.gene_text) text += (text.empty() ? "" : " ") + gene;
    json.string(text);
  }
  json.end_array();
  const CandidateEvaluation& evaluation = findings.evaluation;
  json.key("not_evaluated").string(evaluation.not_evaluated);
  json.key("differing").begin_array();
  for (const std::size_t i : evaluation.differing) json.integer(static_cast<long long>(i));
  json.end_array();
  if (evaluation.results.empty()) {
    json.key("objectives").null();
  } else {
    write_evaluated(json, evaluation.results);
  }
  json.end_object();
}

void write_simulation_check(JsonText& json, const SimulationCheck& check) {
  json.key("simulation").begin_object();
  json.key("curves_checked").boolean(check.curves_checked);
  json.key("curves_match").boolean(check.curves_match);
  json.key("weighted_checked").boolean(check.weighted_checked);
  json.key("weighted_match").boolean(check.weighted_match);
  json.key("difference").string(check.first_difference);
  json.end_object();
}

void write_curves(JsonText& json, const char* key, const std::optional<CurveSet>& curves) {
  json.key(key);
  if (!curves) {
    json.null();
    return;
  }
  json.begin_array();
  for (const auto& curve : *curves) json.numbers(curve);
  json.end_array();
}

template <class Series, class Add>
void write_index(JsonText& json, const char* key, const std::optional<Series>& series, Add add) {
  json.key(key);
  if (series) {
    add(*series);
  } else {
    json.null();
  }
}

void write_scenarios(JsonText& json, const RunInputs& inputs) {
  SeriesPool pool;
  json.key("scenarios").begin_array();
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    const ScenarioDays& days = inputs.scenarios[k - 1];
    const auto single = [&](const DaySeriesValues& s) { json.integer(pool.add(s)); };
    const auto triple = [&](const ReservoirSeries& s) {
      json.begin_array();
      for (const DaySeriesValues& r : s) json.integer(pool.add(r));
      json.end_array();
    };
    json.begin_object().key("k").integer(k);
    write_index(json, "output", days.output, single);
    write_index(json, "level", days.level, triple);
    write_index(json, "release", days.release, triple);
    write_index(json, "price", days.price, single);
    write_index(json, "reference", days.reference, single);
    json.end_object();
  }
  json.end_array();
  json.key("series");
  pool.write(json);
}

void write_typical_years(JsonText& json, const RunInputs& inputs) {
  json.key("typical_years");
  if (!inputs.typical_years) {
    json.null();
    return;
  }
  json.begin_array();
  for (const auto& scenario : *inputs.typical_years) {
    json.begin_array();
    for (const ShownNumber& year : scenario) json.number(year.value);
    json.end_array();
  }
  json.end_array();
}

void write_history(JsonText& json, const RunInputs& inputs) {
  json.key("history");
  if (!inputs.history) {
    json.null();
    return;
  }
  json.begin_object();
  for (std::size_t c = 0; c < HISTORY_COLUMNS.size(); ++c) {
    json.key(HISTORY_COLUMNS[c]).numbers(inputs.history->values[c]);
  }
  json.end_object();
}

// ---------------------------------------------------------------- page (HTML)

std::string format_number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string note_missing(std::string_view what) {
  return "<p class=\"note missing\">" + html_escape(what) + "</p>\n";
}

std::string chart(std::string_view id) {
  return "<div class=\"chart\" id=\"" + std::string(id) + "\"></div>\n";
}

std::string section_start(std::string_view id, std::string_view title) {
  return "<section id=\"" + std::string(id) + "\">\n<h2>" + html_escape(title) + "</h2>\n";
}

std::string inventory_table(const RunInputs& inputs) {
  std::string html =
      "<table class=\"inputs\">\n<thead><tr><th>File</th><th>Used for</th><th>Status</th></tr>"
      "</thead>\n<tbody>\n";
  for (const InputStatus& status : inputs.inventory) {
    const int found = status.expected - static_cast<int>(status.missing.size());
    std::string state;
    if (status.missing.empty()) {
      state = status.expected == 1 ? "found" : "all " + std::to_string(found) + " found";
    } else if (found == 0) {
      state = status.expected == 1 ? "missing"
                                   : "none of " + std::to_string(status.expected) + " found";
    } else {
      state =
          std::to_string(found) + " of " + std::to_string(status.expected) + " found; missing: ";
      for (std::size_t i = 0; i < status.missing.size(); ++i) {
        state += (i ? ", " : "") + status.missing[i];
      }
    }
    const char* css = status.missing.empty() ? "found" : "absent";
    html += "<tr><td><code>" + html_escape(status.file) + "</code></td><td>" +
            html_escape(status.role) + "</td><td class=\"" + css + "\">" + html_escape(state) +
            "</td></tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string value_cells(const Candidate& c) {
  std::string html;
  for (const std::string& text : c.value_text) html += "<td>" + html_escape(text) + "</td>";
  return html;
}

std::string pick_table(const std::vector<Candidate>& population, const std::vector<bool>& picked) {
  std::string html =
      "<table class=\"picks\">\n<thead><tr><th>Candidate</th><th>Position</th>"
      "<th>f1: revenue<br><span class=\"unit\">p.u. × 100 GWh per year</span></th>"
      "<th>f2: guarantee rate<br><span class=\"unit\">% of days</span></th>"
      "<th>f3: spill rate<br><span class=\"unit\">% of released water</span></th></tr></thead>\n"
      "<tbody>\n";
  const std::pair<const char*, PickCriterion> rows[] = {
      {"Highest revenue", PickCriterion::revenue},
      {"Highest guarantee rate", PickCriterion::guarantee},
      {"Lowest spill rate", PickCriterion::spill},
      {"Balanced compromise", PickCriterion::balanced}};
  for (const auto& [label, criterion] : rows) {
    const Candidate& c = population[pick_candidate(population, criterion)];
    html += "<tr><td>" + std::string(label) + "</td><td>" + std::to_string(c.position) + "</td>" +
            value_cells(c) + "</tr>\n";
  }
  const auto first = std::find(picked.begin(), picked.end(), true);
  if (first != picked.end()) {
    const Candidate& c = population[static_cast<std::size_t>(first - picked.begin())];
    html += "<tr class=\"picked\"><td>The rule of xinput.txt</td><td>" +
            std::to_string(c.position) + "</td>" + value_cells(c) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string front_section(const RunInputs& inputs) {
  std::string html = section_start("front", "Front of the search");
  if (!inputs.population) {
    return html + note_missing("Not shown: My_NSGA2.txt was not found in the run folder.") +
           "</section>\n";
  }
  const std::vector<Candidate>& population = *inputs.population;
  const std::vector<bool> front = first_front_mask(population);
  const std::vector<bool> picked = rule_matches(population, inputs.rule);
  const auto on_front = std::count(front.begin(), front.end(), true);
  html += "<p>" + std::to_string(population.size()) + " candidates of the final population, " +
          std::to_string(on_front) +
          " of them on the first front (no other candidate is at least as good in all three "
          "values and better in one). Higher revenue and guarantee rate are better, lower "
          "spill rate is better.</p>\n";
  const auto first_picked = std::find(picked.begin(), picked.end(), true);
  if (!inputs.rule) {
    html += note_missing("xinput.txt was not found: no rule is highlighted.");
  } else if (first_picked == picked.end()) {
    html += note_missing("The rule of xinput.txt is not a member of this population.");
  } else {
    html += "<p>The rule of xinput.txt is candidate " +
            std::to_string(population[first_picked - picked.begin()].position) +
            ", ringed in red.</p>\n";
  }
  html += pick_table(population, picked);
  html += chart("front-scatter");
  html +=
      "<p class=\"hint\">Drag across the left plot below to mark candidates in all three.</p>\n";
  html += chart("front-pairs");
  return html + "</section>\n";
}

std::string stale_note(const ReportFindings& findings) {
  if (!findings.simulation.mismatch()) return {};
  return "<p class=\"note stale\">From an older rulesim run: the files of this section do not "
         "belong to the rule of xinput.txt (see the warning at the top of the page).</p>\n";
}

std::string shown_values(const Candidate& c) {
  return "f1 " + c.value_text[0] + ", f2 " + c.value_text[1] + ", f3 " + c.value_text[2];
}

std::string data_set_alert(const RunInputs& inputs, const ReportFindings& findings) {
  const std::vector<std::size_t>& differing = findings.evaluation.differing;
  if (differing.empty()) return {};
  const Candidate& first = (*inputs.population)[differing.front()];
  const auto recomputed =
      printed_values(findings.evaluation.results[differing.front()].objectives, first.value_text);
  return "<p class=\"alert\" id=\"alert-data-set\"><strong>The data set in this folder is not "
         "the one the search ran on.</strong> Evaluated again on it, " +
         std::to_string(differing.size()) + " of " + std::to_string(inputs.population->size()) +
         " candidates give other values than My_NSGA2.txt shows (at its printed precision); "
         "candidate " +
         std::to_string(first.position) + ": the file shows " + shown_values(first) +
         ", the data set gives f1 " + recomputed[0] + ", f2 " + recomputed[1] + ", f3 " +
         recomputed[2] +
         ". The explorer's per-scenario results and recomputed objectives are those of this "
         "folder's data set.</p>\n";
}

std::string not_evaluated_note(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.population || findings.evaluation.not_evaluated.empty()) return {};
  return "<p class=\"note missing\" id=\"note-not-evaluated\">The candidates were not evaluated "
         "again (" +
         html_escape(findings.evaluation.not_evaluated) +
         "): the explorer shows what My_NSGA2.txt alone holds, their positions, three values and "
         "front ranks, without per-scenario results and rule curves.</p>\n";
}

std::string simulation_alert(const ReportFindings& findings) {
  const SimulationCheck& check = findings.simulation;
  if (!check.mismatch()) return {};
  return "<p class=\"alert\" id=\"alert-simulation\"><strong>rulesim's files do not belong to "
         "the rule of xinput.txt.</strong> " +
         html_escape(check.first_difference) +
         ". The sections marked \"From an older rulesim run\" show another rule's results, or a "
         "run on another data set; run rulesim again in this folder, then rulereport.</p>\n";
}

std::string explorer_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = section_start("explorer", "Explore and compare the candidates");
  if (!inputs.population) {
    return html + note_missing("Not shown: My_NSGA2.txt was not found in the run folder.") +
           "</section>\n";
  }
  html += not_evaluated_note(inputs, findings);
  html +=
      "<p>Every candidate of the final population. Drag along any axis of the parallel "
      "coordinates to keep only the candidates inside that range (several axes at once; drag "
      "on a range again elsewhere to move it, click an axis outside its range to clear it). "
      "The brushes filter the table and the front plots above. Click a line, a point or a "
      "table row to select a candidate; up to four are compared side by side, a fifth replaces "
      "the oldest.</p>\n";
  if (!findings.evaluation.results.empty()) {
    html +=
        "<p class=\"hint\">Each candidate was evaluated again at report time on this folder's "
        "data set. Its rule curves are carried as their corner points with levels rounded to "
        "the millimetre: every daily level drawn lies within 1 mm of the model's curve.</p>\n";
  }
  html +=
      "<div class=\"pc-controls\"><label>Colour lines by <select id=\"pc-colour\"></select>"
      "</label> <button type=\"button\" id=\"brush-clear\">Clear all brushes</button> "
      "<span id=\"brush-ranges\"></span></div>\n"
      "<div class=\"pc-wrap\"><canvas id=\"parcoords\"></canvas></div>\n"
      "<p id=\"table-count\"></p>\n"
      "<div class=\"table-wrap\"><table id=\"candidate-table\" class=\"candidates\"></table>"
      "</div>\n<div id=\"selection\"><p class=\"hint\" id=\"selection-hint\">No candidate "
      "selected.</p></div>\n";
  return html + "</section>\n";
}

std::string genes_details(const RunInputs& inputs) {
  if (!inputs.rule)
    return note_missing("xinput.txt was not found: the genes of the rule are not listed.");
  std::string html =
      "<details><summary>The 48 genes of the rule (xinput.txt)</summary>\n<ol class=\"genes\" "
      "start=\"0\">";
  for (const double gene : *inputs.rule) html += "<li>" + format_number(gene) + "</li>";
  return html + "</ol>\n</details>\n";
}

std::string curves_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = section_start("rule-curves", "Rule curves of reservoirs 1 and 2");
  html += stale_note(findings);
  html +=
      "<p>The level of a reservoir among its four curves picks the day's operating zone and "
      "with it the output its station aims at. Curve 1 is the topmost; zone 1 lies above it, "
      "zone 5 below curve 4. Dashed red lines: the fixed levels the curves pass through.</p>\n";
  html += inputs.curves_1 ? chart("curves-1")
                          : note_missing("Reservoir 1 not shown: rule_curves.txt was not found.");
  html += inputs.curves_2 ? chart("curves-2")
                          : note_missing("Reservoir 2 not shown: rule_curves2.txt was not found.");
  return html + genes_details(inputs) + "</section>\n";
}

bool has_any_series(const ScenarioDays& days) {
  return days.output || days.level || days.release || days.price;
}

std::string scenario_select(const RunInputs& inputs) {
  std::string html = "<p class=\"controls\"><label>Scenario <select id=\"scenario\">";
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    if (!has_any_series(inputs.scenarios[k - 1])) continue;
    html += "<option value=\"" + std::to_string(k) + "\">" + std::to_string(k) + " (weight " +
            format_number(SCENARIO_WEIGHT[k]) + ")</option>";
  }
  return html + "</select></label> <span id=\"daily-note\"></span></p>\n";
}

std::string daily_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = section_start("daily", "Daily operation over the twelve years");
  html += stale_note(findings);
  const bool any = std::any_of(inputs.scenarios.begin(), inputs.scenarios.end(), has_any_series);
  if (!any) {
    return html +
           note_missing(
               "Not shown: none of the 24 series files (sce1PP.txt to sce6PRICE.txt) "
               "was found in the run folder.") +
           "</section>\n";
  }
  html +=
      "<p>1 May 2008 to 30 April 2020, one value per day. Drag a chart sideways to pan, use the "
      "mouse wheel to zoom, double-click to reset.</p>\n";
  html += scenario_select(inputs);
  if (!inputs.scenarios[0].reference) {
    html += note_missing(
        "The reference prices (COR_PRICE.txt) were not found: the price chart "
        "shows the model's price alone.");
  }
  for (const char* id : {"levels-1", "levels-2", "levels-3", "output", "release", "price"}) {
    html += chart(id);
  }
  return html + "</section>\n";
}

std::string typical_years_table(const TypicalYearTable& table) {
  std::string html =
      "<table>\n<thead><tr><th>Scenario</th><th>Weight</th><th>Year 1<br><span class=\"unit\">"
      "May-Dec 2008 + Jan-Apr 2020</span></th><th>Year 2<br><span class=\"unit\">2009</span>"
      "</th><th>Year 3<br><span class=\"unit\">2012</span></th></tr></thead>\n<tbody>\n";
  for (int k = 1; k <= SCENARIO_COUNT; ++k) {
    html +=
        "<tr><td>" + std::to_string(k) + "</td><td>" + format_number(SCENARIO_WEIGHT[k]) + "</td>";
    for (const ShownNumber& year : table[k - 1]) html += "<td>" + html_escape(year.text) + "</td>";
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string typical_years_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = section_start("typical-years", "Revenue of the typical years");
  html += stale_note(findings);
  if (!inputs.typical_years) {
    return html +
           note_missing(std::string("Not shown: ") + TYPICAL_YEAR_SHOWN +
                        " (typical-year revenues) was not found in the run folder.") +
           "</section>\n";
  }
  html +=
      "<p>The cascade's revenue in three typical years per market scenario, in p.u. × 100 GWh "
      "(year 1 joins 1 May-31 December 2008 with 2 January-30 April 2020).</p>\n";
  html += chart("typical-chart");
  return html + typical_years_table(*inputs.typical_years) + "</section>\n";
}

std::string weighted_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = section_start("weighted", "Weighted results of the six scenarios");
  html += stale_note(findings);
  if (!inputs.weighted) {
    return html +
           note_missing(std::string("Not shown: ") + MULTI_SCENARIO_SHOWN +
                        " (weighted results) was not found in the run folder.") +
           "</section>\n";
  }
  const WeightedSummary& w = *inputs.weighted;
  const std::tuple<const char*, const ShownNumber*, const char*> rows[] = {
      {"Mean annual revenue", &w.revenue, "p.u. × 100 GWh per year"},
      {"Guarantee rate", &w.guarantee, "% of days with a total output of at least 617.5 MW"},
      {"Spill rate", &w.spill, "% of released water that bypasses the turbines"},
      {"Mean annual generation", &w.generation, "100 GWh per year"},
      {"Mean gap between the model's price and the reference price", &w.price_gap, "%"}};
  html +=
      "<table class=\"weighted\">\n<thead><tr><th>Result</th><th>Value</th><th>Unit</th></tr>"
      "</thead>\n<tbody>\n";
  for (const auto& [label, number, unit] : rows) {
    html += "<tr><td>" + std::string(label) + "</td><td>" + html_escape(number->text) +
            "</td><td class=\"unit\">" + unit + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";
  std::string weights;
  for (int k = 1; k <= SCENARIO_COUNT; ++k)
    weights += (k > 1 ? ", " : "") + format_number(SCENARIO_WEIGHT[k]);
  return html +
         "<p class=\"hint\">Each value is the sum over the six scenarios of the scenario's "
         "result times its weight (" +
         weights + "; they add up to 0.9973 and the sum is not divided by that).</p>\n</section>\n";
}

std::string history_section(const RunInputs& inputs) {
  std::string html = section_start("history", "Convergence of the search");
  if (!inputs.history) {
    return html +
           note_missing(
               "Not shown: history.csv (the search history, one row per generation) "
               "was not found in the run folder.") +
           "</section>\n";
  }
  const SearchHistory& history = *inputs.history;
  if (!history.comments.empty()) {
    // The notes say how the values are measured (normalisation, reference
    // point); the first one usually names the run.
    html += "<details><summary>Notes of history.csv: " + html_escape(history.comments.front()) +
            "</summary>\n<ul class=\"comments\">";
    for (const std::string& c : history.comments) html += "<li>" + html_escape(c) + "</li>";
    html += "</ul>\n</details>\n";
  }
  if (history.values[0].empty()) {
    return html + note_missing("history.csv holds no generation yet.") + "</section>\n";
  }
  html += "<div class=\"pair\">" + chart("history-hv") + chart("history-front") + "</div>\n";
  return html + "</section>\n";
}

std::string page_head(const RunInputs& inputs) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         // Everything is inline; the policy forbids the page any request at all.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; "
         "img-src data: blob:\">\n"
         "<title>Run report: " +
         html_escape(inputs.folder.filename().string()) + "</title>\n<style>\n" + PAGE_STYLE +
         "</style>\n</head>\n";
}

std::string page_header(const RunInputs& inputs) {
  return "<header>\n<h1>Cascade rules: report of a run</h1>\n<p>Run folder: <code>" +
         html_escape(inputs.folder.string()) +
         "</code></p>\n<p class=\"units\">Prices are in the market model's price unit (p.u.); "
         "revenue is price times energy, in p.u. × 100 GWh.</p>\n</header>\n"
         "<nav><a href=\"#inputs\">Inputs</a><a href=\"#front\">Front</a>"
         "<a href=\"#explorer\">Candidates</a>"
         "<a href=\"#rule-curves\">Rule curves</a><a href=\"#daily\">Daily operation</a>"
         "<a href=\"#typical-years\">Typical years</a><a href=\"#weighted\">Weighted results</a>"
         "<a href=\"#history\">Convergence</a></nav>\n";
}

std::string page_scripts(const RunInputs& inputs, const ReportFindings& findings,
                         const ChartRuntime& runtime) {
  std::string html = "<script type=\"application/json\" id=\"report-data\">" +
                     report_data_json(inputs, findings) + "</script>\n";
  for (std::size_t i = 0; i < runtime.scripts.size(); ++i) {
    html += "<script data-runtime=\"" + std::to_string(i) + "\">\n" + runtime.scripts[i] +
            "\n</script>\n";
  }
  return html + "<script>\n" + PAGE_LOGIC + "</script>\n<script>\n" + PAGE_SCRIPT + "</script>\n";
}

}  // namespace

// Works in one pass over the input, so the ampersands it adds are not escaped again. Both kinds of
// quotes are covered, which lets the result stand inside an attribute too.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string report_data_json(const RunInputs& inputs, const ReportFindings& findings) {
  JsonText json;
  json.begin_object();
  write_constants(json);
  write_population(json, inputs);
  write_candidates(json, inputs, findings);
  write_simulation_check(json, findings.simulation);
  write_curves(json, "curves_1", inputs.curves_1);
  write_curves(json, "curves_2", inputs.curves_2);
  write_scenarios(json, inputs);
  write_typical_years(json, inputs);
  write_history(json, inputs);
  json.end_object();
  return json.text();
}

std::string report_html(const RunInputs& inputs, const ReportFindings& findings,
                        const ChartRuntime& runtime) {
  std::string html = page_head(inputs) + "<body>\n" + page_header(inputs) + "<main>\n";
  html += data_set_alert(inputs, findings) + simulation_alert(findings);
  html += section_start("inputs", "Inputs") + inventory_table(inputs) + "</section>\n";
  html += front_section(inputs);
  html += explorer_section(inputs, findings);
  html += curves_section(inputs, findings);
  html += daily_section(inputs, findings);
  html += typical_years_section(inputs, findings);
  html += weighted_section(inputs, findings);
  html += history_section(inputs);
  html +=
      "</main>\n<footer>Charts drawn with <span id=\"runtime-versions\">Vega-Lite</span>, "
      "carried inside this file; the page makes no network request.</footer>\n";
  return html + page_scripts(inputs, findings, runtime) + "</body>\n</html>\n";
}

}  // namespace cascade
