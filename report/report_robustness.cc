#include "report_robustness.h"

#include <cmath>
#include <sstream>

#include "data_fingerprint.h"
#include "report_data.h"
#include "report_page.h"
#include "report_search.h"
#include "robustness_file.h"
#include "robustness_match.h"
#include "text_number.h"

namespace cascade {
namespace {

// The three values as the page names them, and their units.
constexpr const char* VALUE_WORDS[ROBUST_VALUES] = {"weighted revenue", "weighted guarantee rate",
                                                    "weighted spill rate"};
constexpr const char* LIMIT_UNITS[ROBUST_VALUES] = {" p.u. × 100 GWh per year", " %", " %"};

// A number as a planner reads it: at most six significant digits.
std::string short_number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string file_path(const RunInputs& inputs) {
  return (inputs.folder / ROBUSTNESS_FILE).string();
}

std::string method_words(const std::string& method) {
  if (method == "generator") {
    return "the generator: monthly flows drawn to match the historical record's monthly "
           "statistics (the usual level and spread of each month's flow, and how the months "
           "follow one another), then spread over the days like a historical month of similar "
           "volume";
  }
  return "bootstrap: whole hydrological years (1 May to 30 April) of the historical record "
         "drawn at random with replacement, the inflows and market series of a year kept "
         "together";
}

std::string stress_words(const RobustnessRun& run) {
  if (run.inflow_scale == 1.0 && run.spread == 1.0) {
    return "No stress factors: the flows are as the method makes them (inflow scale 1, "
           "spread 1).";
  }
  std::string words = "Stress factors: ";
  if (run.inflow_scale != 1.0) {
    const double change = std::fabs(run.inflow_scale - 1.0) * 100.0;
    words += "every flow times " + short_number(run.inflow_scale) + " (" + short_number(change) +
             (run.inflow_scale < 1.0 ? " % drier" : " % wetter") + ")";
  } else {
    words += "flows not scaled (inflow scale 1)";
  }
  words += "; ";
  if (run.spread != 1.0) {
    words += "each month's flow moved " + short_number(run.spread) +
             " times as far from that month's usual level" +
             (run.spread > 1.0 ? " (wet months wetter, dry months drier)"
                               : " (wet and dry months nearer the usual)");
  } else {
    words += "the months' spread as in the record (spread 1)";
  }
  return words + ".";
}

std::string note(const std::string& css, const std::string& id, const std::string& text) {
  return "<p class=\"note " + css + "\" id=\"" + id + "\">" + html_escape(text) + "</p>\n";
}

std::string thresholds_paragraph(const RobustnessRun& run) {
  if (run.require.empty()) {
    return "<p id=\"robustness-thresholds\">No thresholds were set for these records "
           "(rulerobust --require), so the share of records in which a candidate meets them is "
           "not shown.</p>\n";
  }
  std::vector<Requirement> requirements;
  const std::string words = parse_requirements(run.require, requirements)
                                ? "\"" + run.require + "\""
                                : requirement_words(requirements);
  return "<p id=\"robustness-thresholds\">Thresholds: a candidate meets them on a record when it "
         "has " +
         html_escape(words) +
         " there. The rightmost panel shows the share of records in which it meets them "
         "all.</p>\n";
}

std::string reading_guide() {
  return "<p>Each row is a candidate; each panel one of its three values. Every candidate ran "
         "on the same records, so the years that are dry or wet for one are dry or wet for all: "
         "the first view sets that spread aside and shows how the candidates differ. Its "
         "<strong>regret</strong> on a record is how far a candidate falls short of the best "
         "candidate of that record (the best revenue or guarantee rate less its own, its spill "
         "rate less the lowest). The bar runs to its mean regret over the records, the line to "
         "the tick to its largest, and the black diamond marks its regret on the historical "
         "record, the data set's own inflows, as in My_NSGA2.txt. A candidate with a short bar "
         "and a short line is close to the best on every record; the candidates are sorted by "
         "their mean regret of revenue, the least on top.</p>\n"
         "<p>The second view shows the values themselves: the box runs from the 10th to the 90th "
         "percentile of the records (p10 to p90), the tick marks the mean, the triangle the "
         "worst record, and the black diamond the value on the historical record. A planner who "
         "wants a rule that holds up in dry spells looks at the left end of the revenue and "
         "guarantee boxes and the right end of the spill box.</p>\n"
         "<p class=\"hint\">An <strong>orange band</strong> marks a value in which a candidate "
         "looks better on the historical record than it is likely to be: among the best "
         "quarter of the candidates on the historical record, but in the worse half by its "
         "pessimistic value over the records (p10 of revenue and guarantee rate, p90 of spill "
         "rate). Its label is orange too.</p>\n";
}

}  // namespace

RobustnessCheck check_robustness(const RunInputs& inputs, std::optional<std::uint32_t> current) {
  RobustnessCheck check;
  check.current = current;
  if (!inputs.robustness) return check;
  const RobustnessInput& file = *inputs.robustness;
  if (!file.unreadable.empty()) {
    check.set_aside = file.unreadable;
    return check;
  }
  if (!inputs.population) return check;
  std::optional<std::uint32_t> search_data;
  if (inputs.exact) search_data = inputs.exact->fingerprint;
  RobustnessMatch match = match_robustness(file.run, file.rows, file_path(inputs),
                                           {*inputs.population, POPULATION_FILE, search_data});
  if (match.mismatch) {
    check.set_aside = *match.mismatch;
    return check;
  }
  check.row_of = std::move(match.row_of);
  return check;
}

bool robustness_of_other_data_set(const RunInputs& inputs, const ReportFindings& findings) {
  const RobustnessCheck& check = findings.robustness;
  return check.shown() && check.current && *check.current != inputs.robustness->run.fingerprint;
}

std::string requirement_words(const std::vector<Requirement>& requirements) {
  std::string words;
  for (std::size_t i = 0; i < requirements.size(); ++i) {
    const Requirement& r = requirements[i];
    if (i > 0) words += i + 1 == requirements.size() ? " and " : ", ";
    words += std::string("a ") + VALUE_WORDS[r.value] +
             (r.at_least ? " of at least " : " of at most ") + short_number(r.limit) +
             LIMIT_UNITS[r.value];
  }
  return words;
}

std::string records_caption(const RobustnessRun& run, const RunInputs& inputs) {
  const std::string front = run.front.empty() ? POPULATION_FILE : run.front;
  return "Every candidate of " + front + " was run on " + std::to_string(run.records) +
         " synthetic inflow " + (run.records == 1 ? "record" : "records") + " of the period " +
         period_text(inputs.description) + ", made by " + method_words(run.method) + " (seed " +
         std::to_string(run.seed) + "; the same seed makes the same records). " +
         stress_words(run) + " The values are the three weighted values of My_NSGA2.txt, " +
         "computed on each record.";
}

namespace {

// Whether the records are those the front was searched on ("# sample:"), and
// how to see the front on records it has not seen.
// Said only of a robust search's front: a classic front was searched on the
// data set's own record, which no synthetic record is.
std::string sample_paragraph(const RobustnessRun& run, const RunInputs& inputs) {
  if (run.sample.empty() && run.front_values.empty() && !robust_search(inputs)) return {};
  const std::string label = sample_label(run.sample);
  std::string text;
  if (run.sample == "in-sample") {
    text =
        "these are the very records the front was searched on, so its measures here are "
        "what the search pushed up and may flatter it.";
  } else if (run.sample == "partly in-sample") {
    text = "the first of these records are those the front was searched on.";
  } else {
    text =
        "none of these records is one the front was searched on: they show how it fares in "
        "years it has not seen.";
  }
  if (!run.sample.empty()) {
    text +=
        " To validate the front, evaluate it on fresh records, another seed and more of "
        "them: rulerobust --seed <other> --records 1000.";
  }
  return "<p class=\"sample\" id=\"robustness-sample\" data-sample=\"" + html_escape(label) +
         "\"><strong>" + html_escape(label) + "</strong>: " + html_escape(text) + "</p>\n";
}

}  // namespace

std::string robustness_link(const RunInputs& inputs) {
  return inputs.robustness ? "<a href=\"#robustness\">Robustness</a>" : "";
}

std::string robustness_section(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.robustness) return {};
  std::string html =
      "<section id=\"robustness\">\n<h2>Robustness over synthetic inflow records</h2>\n";
  const RobustnessCheck& check = findings.robustness;
  const auto end = [&](std::string text) { return html + text + "</section>\n"; };
  if (!check.set_aside.empty()) {
    return end(
        note("missing", "note-robustness",
             "Not shown: " + check.set_aside + " (see the warning at the top of the page)."));
  }
  if (!inputs.population) {
    return end(note("missing", "note-robustness",
                    "Not shown: My_NSGA2.txt, whose candidates robustness.csv describes, was not "
                    "found in the run folder."));
  }
  const RobustnessRun& run = inputs.robustness->run;
  if (robustness_of_other_data_set(inputs, findings)) {
    html += note("stale", "note-robustness",
                 "Made from another data set: the records of robustness.csv come from the data "
                 "set of fingerprint " +
                     fingerprint_text(run.fingerprint) +
                     ", not from this folder's (see the warning at the top of the page).");
  } else if (!check.current) {
    html +=
        "<p class=\"hint\" id=\"note-robustness\">The data set is not in this folder: "
        "whether the records were made from it is not checked.</p>\n";
  }
  html += sample_paragraph(run, inputs);
  html += "<p id=\"robustness-records\">" + html_escape(records_caption(run, inputs)) + "</p>\n";
  html += thresholds_paragraph(run);
  html += reading_guide();
  html +=
      "<p class=\"controls\"><label>Show <select id=\"robustness-view\"></select></label> "
      "<label>Sort candidates by <select id=\"robustness-sort\"></select></label> "
      "<span class=\"hint\">best on top</span> <label>Rows <select "
      "id=\"robustness-rows\"></select></label> <span class=\"hint\">every row "
      "labelled</span></p>\n";
  html += "<div class=\"chart\" id=\"robustness-spread\"></div>\n";
  html += "<p id=\"robustness-flags\"></p>\n";
  html +=
      "<p class=\"hint\">The explorer above offers every column of robustness.csv (mean, sd, "
      "p10, p90, worst, regret and largest regret of each value, and the share meeting the "
      "thresholds) to colour its lines by, as axes to brush and as table columns to sort "
      "by.</p>\n";
  return end("");
}

void write_robustness_data(JsonText& json, const RunInputs& inputs,
                           const ReportFindings& findings) {
  const RobustnessCheck& check = findings.robustness;
  if (!check.shown()) return;
  const RobustnessInput& file = *inputs.robustness;
  json.key("robustness").begin_object();
  json.key("records").integer(file.run.records);
  json.key("thresholds").boolean(!file.run.require.empty());
  json.key("other_data_set").boolean(robustness_of_other_data_set(inputs, findings));
  // The file's columns but the position, and per candidate of the population
  // its row in that order; an empty share is null.
  json.key("columns").begin_array();
  const std::vector<std::string> columns = robustness_columns();
  for (std::size_t c = 1; c < columns.size(); ++c) json.string(columns[c]);
  json.end_array();
  json.key("table").begin_array();
  for (const std::size_t r : check.row_of) {
    const RobustnessRow& row = file.rows[r];
    json.begin_array();
    for (const ValueSpread& s : row.value) {
      for (const double v :
           {s.historical, s.mean, s.sd, s.p10, s.p90, s.worst, s.regret, s.max_regret}) {
        json.number(v);
      }
    }
    if (row.share_meeting) {
      json.number(*row.share_meeting);
    } else {
      json.null();
    }
    json.end_array();
  }
  json.end_array();
  json.end_object();
}

}  // namespace cascade
