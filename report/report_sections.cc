#include "report_sections.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "evaluation.h"
#include "front_pick.h"
#include "history_points.h"
#include "report_data.h"
#include "report_page.h"
#include "report_search.h"
#include "report_warnings.h"
#include "text_number.h"

namespace cascade {
namespace {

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

// A model fact that the page's script fills in from the data's constants, so
// that the page never repeats a constant of the model as a literal.

std::string fact(std::string_view name) {
  return "<span class=\"fact\" data-fact=\"" + std::string(name) + "\"></span>";
}

// The values as the file shows them; when the candidate was evaluated again,
// each cell's title holds the recomputed value in full.
std::string value_cells(const Candidate& c, const CandidateResult* result) {
  std::string html;
  for (int v = 0; v < VALUE_COUNT; ++v) {
    std::string title;
    if (result) {
      const double again = shown_values(result->objectives)[v];
      title = " title=\"recomputed on this folder's data set: " + exact_text(again) + "\"";
    }
    html += "<td" + title + ">" + html_escape(c.value_text[v]) + "</td>";
  }
  return html;
}

// The heading cells of the three values, with their units: the weighted
// values of the data set's own record, or a robust search's measures.
std::string value_headings(const std::optional<RobustSearch>& search, double firm_output) {
  if (search) {
    std::string html;
    for (std::size_t k = 0; k < search->measures.size(); ++k) {
      html += "<th>f" + std::to_string(k + 1) + ": " +
              html_escape(measure_words(search->measures[k], search->records)) +
              "<br><span class=\"unit\">" +
              html_escape(measure_unit(search->measures[k], firm_output)) + "</span></th>";
    }
    return html;
  }
  return "<th>f1: weighted revenue<br><span class=\"unit\">p.u. × 100 GWh per year, "
         "weighted</span></th>"
         "<th>f2: weighted guarantee rate<br><span class=\"unit\">weighted sum of % of days ≥ " +
         fact("firm_output") +
         " MW</span></th>"
         "<th>f3: weighted spill rate<br><span class=\"unit\">weighted sum of % of released "
         "water</span></th>";
}

std::string pick_table(const std::vector<Candidate>& population, const std::vector<bool>& picked,
                       const std::vector<CandidateResult>& results,
                       const std::optional<RobustSearch>& search, double firm_output) {
  const auto result_of = [&](std::size_t i) { return i < results.size() ? &results[i] : nullptr; };
  std::string html = "<table class=\"picks\">\n<thead><tr><th>Candidate</th><th>Position</th>" +
                     value_headings(search, firm_output) + "</tr></thead>\n<tbody>\n";
  std::pair<std::string, PickCriterion> rows[] = {
      {"Highest revenue", PickCriterion::revenue},
      {"Highest guarantee rate", PickCriterion::guarantee},
      {"Lowest spill rate", PickCriterion::spill},
      {"Balanced compromise", PickCriterion::balanced}};
  if (search) {
    for (std::size_t k = 0; k < search->measures.size(); ++k) {
      rows[k].first = std::string(k + 1 < search->measures.size() ? "Highest " : "Lowest ") +
                      measure_words(search->measures[k], search->records);
    }
  }
  for (const auto& [label, criterion] : rows) {
    const std::size_t i = pick_candidate(population, criterion);
    const Candidate& c = population[i];
    html += "<tr><td>" + html_escape(label) + "</td><td>" + std::to_string(c.position) + "</td>" +
            value_cells(c, result_of(i)) + "</tr>\n";
  }
  const auto first = std::find(picked.begin(), picked.end(), true);
  if (first != picked.end()) {
    const auto i = static_cast<std::size_t>(first - picked.begin());
    const Candidate& c = population[i];
    html += "<tr class=\"picked\"><td>The rule of xinput.txt</td><td>" +
            std::to_string(c.position) + "</td>" + value_cells(c, result_of(i)) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string stale_note(const ReportFindings& findings) {
  if (!findings.simulation.mismatch()) return {};
  return "<p class=\"note stale\">From an older rulesim run: the files of this section do not "
         "belong to the rule of xinput.txt (see the warning at the top of the page).</p>\n";
}

std::string not_evaluated_note(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.population || findings.evaluation.not_evaluated.empty()) return {};
  return "<p class=\"note missing\" id=\"note-not-evaluated\">The candidates were not evaluated "
         "again (" +
         html_escape(findings.evaluation.not_evaluated) +
         "): the explorer shows what My_NSGA2.txt alone holds, their positions, three values and "
         "front ranks, without per-scenario results and rule curves.</p>\n";
}

std::string genes_details(const RunInputs& inputs) {
  if (!inputs.rule)
    return note_missing("xinput.txt was not found: the genes of the rule are not listed.");
  std::string html = "<details><summary>The " + fact("genes") +
                     " genes of the rule (xinput.txt)</summary>\n<ol class=\"genes\" "
                     "start=\"0\">";
  for (const double gene : *inputs.rule) html += "<li>" + format_number(gene) + "</li>";
  return html + "</ol>\n</details>\n";
}

bool has_any_series(const ScenarioDays& days) {
  return days.output || days.level || days.release || days.price;
}

// The scenarios whose series rulesim wrote; with the page's model every
// scenario of the description, as the model simulates any rule in all of
// them (data-files="0" marks those without rulesim's files).
std::string scenario_select(const RunInputs& inputs, bool model_on) {
  std::string html = "<p class=\"controls\"><label>Scenario <select id=\"scenario\">";
  const CascadeDescription& d = inputs.description;
  for (int k = 1; k <= d.scenario_count(); ++k) {
    const bool files = has_any_series(inputs.scenarios[k - 1]);
    if (!files && !model_on) continue;
    html += "<option value=\"" + std::to_string(k) + "\" data-files=\"" + (files ? "1" : "0") +
            "\">" + std::to_string(k) + " (weight " + format_number(d.scenario_weight(k)) +
            ")</option>";
  }
  html += "</select></label>";
  // The script adds the operating years to the year selector.
  html +=
      " <label>Reservoir <select id=\"daily-reservoir\"><option value=\"all\">all three</option>"
      "<option value=\"1\">1</option><option value=\"2\">2</option><option value=\"3\">3</option>"
      "</select></label> <label>Year <select id=\"daily-year\"><option value=\"all\">all " +
      std::to_string(d.period.years) + "</option></select></label>";
  return html + " <span id=\"daily-note\"></span></p>\n";
}

// The chooser of the rule that the daily and rule-curve charts show: the
// simulated rule, and each rule the page's model is asked to simulate (the
// script adds them).
std::string rule_chooser() {
  return "<p class=\"controls\" id=\"rule-controls\"><label>Rule shown <select "
         "id=\"daily-rule\"><option value=\"simulated\">the simulated rule (xinput.txt, "
         "rulesim's files)</option></select></label> <span id=\"rule-note\"></span></p>\n";
}

// The level and release charts of one reservoir, shown together or hidden
// together by the reservoir selector.
std::string reservoir_charts(int reservoir) {
  const std::string r = std::to_string(reservoir);
  return "<div class=\"daily-reservoir\" data-reservoir=\"" + r + "\">\n<h3>Reservoir " + r +
         "</h3>\n" + chart("levels-" + r) + chart("release-" + r) + "</div>\n";
}

std::string typical_years_table(const TypicalYearTable& table, const CascadeDescription& d) {
  std::string html = "<table>\n<thead><tr><th>Scenario</th><th>Weight</th>";
  const std::vector<std::string> labels = typical_year_labels(d);
  for (std::size_t t = 0; t < labels.size(); ++t) {
    html += "<th>Year " + std::to_string(t + 1) + "<br><span class=\"unit\">" +
            html_escape(labels[t]) + "</span></th>";
  }
  html += "</tr></thead>\n<tbody>\n";
  for (int k = 1; k <= d.scenario_count(); ++k) {
    html += "<tr><td>" + std::to_string(k) + "</td><td>" + format_number(d.scenario_weight(k)) +
            "</td>";
    for (const ShownNumber& year : table[k - 1]) html += "<td>" + html_escape(year.text) + "</td>";
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string weighted_row(std::string_view label, const ShownNumber& number,
                         const std::string& unit) {
  return "<tr><td>" + std::string(label) + "</td><td>" + html_escape(number.text) +
         "</td><td class=\"unit\">" + unit + "</td></tr>\n";
}

// Why the rule of xinput.txt has no recomputed results.
std::string rule_not_evaluated(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.rule) return "xinput.txt was not found";
  if (!findings.evaluation.not_evaluated.empty()) return findings.evaluation.not_evaluated;
  return "the rule was not evaluated";
}

// A rate of the rule of xinput.txt, unweighted: the share of its own days (or
// released water), recomputed for the rule. The rate is the same in every
// scenario as the operation does not depend on the market; should the
// scenarios differ, each is listed.
template <class Field>
std::string rule_rate_row(const RunInputs& inputs, const ReportFindings& findings,
                          const std::string& name, Field field, const std::string& unit) {
  const std::string label = name == "guarantee" ? "Guarantee rate" : "Spill rate";
  std::string row = "<tr class=\"unweighted\" id=\"rule-" + name + "\"><td>" + label +
                    ", unweighted, same in every scenario</td>";
  const auto& scenarios = findings.evaluation.rule_scenarios;
  if (!scenarios) {
    return row + "<td>–</td><td class=\"unit\">Not shown: " +
           html_escape(rule_not_evaluated(inputs, findings)) + ".</td></tr>\n";
  }
  const double first = field((*scenarios)[1]);
  bool same = true;
  std::string each;
  const int count = inputs.description.scenario_count();
  for (int k = 1; k <= count; ++k) {
    const double rate = field((*scenarios)[k]);
    same = same && rate == first;
    each += (k > 1 ? ", " : "") + six_decimal_text(rate);
  }
  if (!same) {
    return "<tr class=\"unweighted\" id=\"rule-" + name + "\"><td>" + label +
           ", unweighted, per scenario</td><td>" + each + "</td><td class=\"unit\">" + unit +
           ", recomputed for the rule of xinput.txt (scenarios 1 to " + std::to_string(count) +
           ")</td></tr>\n";
  }
  return row + "<td title=\"" + exact_text(first) + "\">" + six_decimal_text(first) +
         "</td><td class=\"unit\">" + unit + ", recomputed for the rule of xinput.txt</td></tr>\n";
}

}  // namespace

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

std::string front_section(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.population) {
    return note_missing("Not shown: My_NSGA2.txt was not found in the run folder.");
  }
  std::string html;
  const std::optional<RobustSearch> search = robust_search(inputs);
  if (search) {
    html += "<p class=\"note\" id=\"note-robust-search\">" +
            html_escape(robust_front_note(*search)) + "</p>\n";
  }
  const std::vector<Candidate>& population = *inputs.population;
  const std::vector<bool> front = first_front_mask(population);
  const std::vector<bool> picked = rule_matches(inputs);
  const auto on_front = std::count(front.begin(), front.end(), true);
  html += "<p>" + std::to_string(population.size()) + " candidates of the final population, " +
          std::to_string(on_front) +
          " of them on the first front (no other candidate is at least as good in all three "
          "values and better in one). Higher revenue and guarantee rate are better, lower "
          "spill rate is better.</p>\n";
  html += "<p id=\"description\">The cascade's numbers (period, market, scenarios, reservoirs): " +
          html_escape(description_label(inputs.description)) + ".</p>\n";
  html +=
      "<p>The three values f1, f2 and f3 of My_NSGA2.txt are <strong>weighted</strong>: each "
      "is the sum over the " +
      std::to_string(inputs.description.scenario_count()) +
      " market scenarios of the scenario's result times its weight; "
      "the weights add up to " +
      fact("weight_sum") +
      " and the sums are not divided by that, so a weighted guarantee rate lies below the "
      "rate of the days themselves, which is the same in every scenario. Positions count "
      "from 0, as in My_NSGA2.txt and <code>rulepick --position</code>.</p>\n";
  const auto first_picked = std::find(picked.begin(), picked.end(), true);
  if (!inputs.rule) {
    html += note_missing("xinput.txt was not found: no rule is highlighted.");
  } else if (first_picked == picked.end()) {
    html += note_missing("The rule of xinput.txt is not a member of this population.");
  } else {
    html += "<p>The rule of xinput.txt is candidate " +
            std::to_string(population[first_picked - picked.begin()].position) +
            ", ringed in red on the plots and drawn as a dashed red line in the explorer; the "
            "selected candidates take other colours.</p>\n";
  }
  html += pick_table(population, picked, findings.evaluation.results, search,
                     inputs.description.market.firm_output);
  html += chart("front-scatter");
  html +=
      "<p class=\"hint\">Drag across the left plot below to mark candidates in all three.</p>\n";
  html += chart("front-pairs");
  return html;
}

std::string explorer_section(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.population) {
    return note_missing("Not shown: My_NSGA2.txt was not found in the run folder.");
  }
  std::string html;
  html += not_evaluated_note(inputs, findings);
  if (const std::string note = evaluation_note(inputs, findings); !note.empty()) {
    html += "<p class=\"hint\" id=\"note-evaluation\">" + html_escape(note) + "</p>\n";
  }
  html +=
      "<p>Every candidate of the final population. Drag along any axis of the parallel "
      "coordinates to keep only the candidates inside that range (several axes at once; drag "
      "on a range again elsewhere to move it, click an axis outside its range to clear it). "
      "The brushes filter the table and the front plots above. Click a line, a point or a "
      "table row to select a candidate; up to four are compared side by side, a fifth replaces "
      "the oldest.</p>\n";
  html +=
      "<p>Every axis of the parallel coordinates has its <strong>better end at the top</strong> "
      "(marked \"better ↑\" under its title): higher revenue and guarantee rate, lower spill "
      "rate, so the spill axis runs from its highest value at the bottom to its lowest at the "
      "top. f1, f2 and f3 are the weighted values of My_NSGA2.txt (weights sum to " +
      fact("weight_sum") + "); the scenario axes are each scenario's own revenue.</p>\n";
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
  return html;
}

std::string editor_section(const RunInputs& inputs, const ReportFindings& findings) {
  const PageModelInputs& model = findings.model;
  if (model.state != "on") {
    return "<p class=\"note missing\" id=\"editor-note\">" + html_escape(model.note) + "</p>\n";
  }
  const std::string description = description_label(inputs.description);
  return "<p id=\"editor-about\">Start from any candidate (choose it below, or press \"Edit this "
         "rule\" on a candidate selected in the explorer) and drag the anchor points of its eight "
         "rule curves. While a point moves, the edited rule's weighted values and each scenario's "
         "unweighted results follow, with their differences to the candidate it came from, and "
         "the daily operation below follows too. Keep several edited rules side by side, undo a "
         "move, and save a rule as xinput.txt with its exact genes for rulesim.</p>\n"
         "<p class=\"note\" id=\"editor-honest\">An edited rule's values are the model's "
         "evaluation in this page, on this run's data set and description (" +
         html_escape(description == "built-in" ? "the built-in description" : description) +
         "), with the same arithmetic as ruleeval and rulesim: they are not a result of the "
         "search, which never saw the rule.</p>\n"
         "<p class=\"hint\" id=\"editor-note\">The page's model is loading.</p>\n"
         "<div id=\"editor-app\" hidden></div>\n";
}

std::string curves_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = stale_note(findings);
  html +=
      "<p>The level of a reservoir among its four curves picks the day's operating zone and "
      "with it the output its station aims at. Curve 1 is the topmost; zone 1 lies above it, "
      "zone 5 below curve 4. Dashed red lines: the fixed levels the curves pass through.</p>\n";
  html += "<p class=\"hint\" id=\"curves-rule\" hidden></p>\n";
  // With the page's model a chart box stays where a file is missing: the
  // curves of a rule the model simulates are drawn in it.
  const bool model_on = findings.model.state == "on";
  for (const auto& [r, found, file] :
       {std::tuple{1, inputs.curves_1.has_value(), "rule_curves.txt"},
        std::tuple{2, inputs.curves_2.has_value(), "rule_curves2.txt"}}) {
    const std::string id = "curves-" + std::to_string(r);
    const std::string missing =
        "Reservoir " + std::to_string(r) + " not shown: " + file + " was not found.";
    if (found) {
      html += chart(id);
    } else if (model_on) {
      html += "<div class=\"chart\" id=\"" + id + "\">" + note_missing(missing) + "</div>\n";
    } else {
      html += note_missing(missing);
    }
  }
  return html + genes_details(inputs);
}

std::string daily_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = stale_note(findings);
  const bool any = std::any_of(inputs.scenarios.begin(), inputs.scenarios.end(), has_any_series);
  const int count = inputs.description.scenario_count();
  const ScenarioFileCheck& check = findings.scenario_files;
  std::string extra;
  if (check.extra_last > 0) {
    extra = note_missing("The series files of " +
                         (check.extra_first == check.extra_last
                              ? "scenario " + std::to_string(check.extra_first)
                              : "scenarios " + std::to_string(check.extra_first) + " to " +
                                    std::to_string(check.extra_last)) +
                         " are not shown: " + description_scenarios_text(inputs.description) +
                         " (see the warning at the top of the page).");
  }
  const std::string none_found = "none of the " + std::to_string(4 * count) +
                                 " series files (sce1PP.txt to sce" + std::to_string(count) +
                                 "PRICE.txt) was found in the run folder";
  // With the page's model the charts stay: the model draws any candidate's
  // operation in them, although rulesim's files of the simulated rule are missing.
  const bool model_on = findings.model.state == "on";
  if (!any && !model_on) return html + note_missing("Not shown: " + none_found + ".") + extra;
  html = rule_chooser() + html;
  if (!any) {
    html += note_missing("The simulated rule's operation is not shown: " + none_found +
                         ". A candidate selected in the explorer has its operation drawn "
                         "here, computed in this page.");
  }
  html += "<p>" + period_text(inputs.description) +
          ", one value per day. Choose a reservoir to see its level and "
          "release alone, or an operating year (1 May to 30 April) to see its days. Drag a chart "
          "sideways to pan, use the mouse wheel to zoom, double-click to reset.</p>\n";
  html += scenario_select(inputs, model_on) + extra;
  if (!check.reference_fits) {
    html += note_missing("The reference prices are not shown: their file holds " +
                         std::to_string(check.reference_columns) + " prices a day, and " +
                         description_scenarios_text(inputs.description) +
                         " (see the warning at the top of the page); the price chart shows "
                         "the model's price alone.");
  } else if (!inputs.scenarios[0].reference) {
    html += note_missing(
        "The reference prices (COR_PRICE.txt) were not found: the price chart "
        "shows the model's price alone.");
  }
  for (int reservoir = 1; reservoir <= 3; ++reservoir) html += reservoir_charts(reservoir);
  html += "<h3>The cascade</h3>\n";
  return html + chart("output") + chart("price");
}

std::string typical_years_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = stale_note(findings);
  if (!inputs.typical_years) {
    return html + note_missing(std::string("Not shown: ") + TYPICAL_YEAR_SHOWN +
                               " (typical-year revenues) was not found in the run folder.");
  }
  if (!findings.scenario_files.typical_years_fit) {
    return html + note_missing("Not shown: " + std::string(TYPICAL_YEAR_SHOWN) +
                               " holds the revenues of " +
                               scenario_count_text(static_cast<int>(inputs.typical_years->size())) +
                               ", and " + description_scenarios_text(inputs.description) +
                               " (see the warning at the top of the page).");
  }
  const std::vector<std::string> labels = typical_year_labels(inputs.description);
  html +=
      "<p>The cascade's revenue in three typical years per market scenario, in p.u. × 100 GWh "
      "(year 1: " +
      html_escape(labels[0]) + "; year 2: " + html_escape(labels[1]) +
      "; year 3: " + html_escape(labels[2]) + ").</p>\n";
  html += chart("typical-chart");
  return html + typical_years_table(*inputs.typical_years, inputs.description);
}

std::string weighted_section(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html = stale_note(findings);
  if (!inputs.weighted) {
    return html + note_missing(std::string("Not shown: ") + MULTI_SCENARIO_SHOWN +
                               " (weighted results) was not found in the run folder.");
  }
  const WeightedSummary& w = *inputs.weighted;
  const std::string weights = "weights sum to " + fact("weight_sum");
  html +=
      "<table class=\"weighted\">\n<thead><tr><th>Result</th><th>Value</th><th>Unit</th></tr>"
      "</thead>\n<tbody>\n";
  html += weighted_row("Weighted mean annual revenue", w.revenue,
                       "p.u. × 100 GWh per year, weighted (" + weights + ")");
  html += weighted_row("Weighted guarantee rate", w.guarantee,
                       "weighted sum of the scenarios' % of days with a total output of at least " +
                           fact("firm_output") + " MW (" + weights + ")");
  html += rule_rate_row(
      inputs, findings, "guarantee", [](const ScenarioResult& s) { return s.guarantee_rate; },
      "% of days with a total output of at least " + fact("firm_output") + " MW");
  html += weighted_row(
      "Weighted spill rate", w.spill,
      "weighted sum of the scenarios' % of released water that bypasses the turbines (" + weights +
          ")");
  html += rule_rate_row(
      inputs, findings, "spill", [](const ScenarioResult& s) { return s.spill_rate; },
      "% of released water that bypasses the turbines");
  html += weighted_row("Weighted mean annual generation", w.generation,
                       "100 GWh per year, weighted (" + weights + ")");
  html += weighted_row("Weighted mean gap between the model's price and the reference price",
                       w.price_gap, "%, weighted (" + weights + ")");
  html += "</tbody>\n</table>\n";
  std::string listed;
  const CascadeDescription& d = inputs.description;
  for (int k = 1; k <= d.scenario_count(); ++k)
    listed += (k > 1 ? ", " : "") + format_number(d.scenario_weight(k));
  return html + "<p class=\"hint\">Each weighted value is the sum over the " +
         std::to_string(d.scenario_count()) +
         " scenarios of the "
         "scenario's result times its weight (" +
         listed + "; they add up to " + fact("weight_sum") +
         " and the sum is not divided by that). The unweighted rates are those of the days "
         "themselves, recomputed for the rule of xinput.txt on this folder's data set.</p>\n";
}

std::string weighted_heading(const RunInputs& inputs) {
  return "Weighted results of the " + scenario_count_text(inputs.description.scenario_count());
}

std::string history_section(const RunInputs& inputs) {
  std::string html;
  if (!inputs.history_set_aside.empty()) {
    return html + note_missing("Not shown: " + inputs.history_set_aside +
                               " (see the warning at the top of the page).");
  }
  if (!inputs.history) {
    return html + note_missing(
                      "The search kept no history (history.csv, one row per generation); "
                      "ruleopt --history writes one.");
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
    return html + note_missing("history.csv holds no generation yet.");
  }
  if (const HistoryThinning thinning = history_thinning(history.values[0].size());
      thinning.thinned()) {
    html += "<p class=\"hint\" id=\"history-thinned\">The charts show " +
            html_escape(thinning_text(thinning)) + "; a page carries at most " +
            grouped_number(HISTORY_ROWS_SHOWN + 1) + " generations of a history.</p>\n";
  }
  html += "<div class=\"pair\">" + chart("history-hv") + chart("history-front") + "</div>\n";
  return html;
}

std::string alerts(const RunInputs& inputs, const ReportFindings& findings) {
  std::string html;
  for (const ReportWarning& warning : report_warnings(inputs, findings)) {
    html += "<p class=\"alert\" id=\"" + warning.id + "\"><strong>" +
            html_escape(warning.headline) + "</strong> " + html_escape(warning.details) + "</p>\n";
  }
  return html;
}

}  // namespace cascade
