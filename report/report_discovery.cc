#include "report_discovery.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "data_fingerprint.h"
#include "message_text.h"
#include "report_page.h"
#include "scenario_discovery.h"
#include "text_number.h"

namespace cascade {
namespace {

constexpr double OPEN = std::numeric_limits<double>::infinity();

// The dimension whose column in the records file is `column`; -1 for none.
int dimension_of(const std::string& column) {
  for (int d = 0; d < DISCOVERY_DIMENSIONS; ++d)
    if (dimension_column(d) == column) return d;
  return -1;
}

double record_value(const RecordTable& table, int record, int d) {
  return d < FACTOR_COUNT ? table.factors[record][d] : table.features[record][d - FACTOR_COUNT];
}

// The column met_<position> of the records file; nullptr when it has none.
const std::vector<unsigned char>* met_column(const RecordTable& table, int position) {
  const auto at = std::find(table.met_positions.begin(), table.met_positions.end(), position);
  if (at == table.met_positions.end()) return nullptr;
  return &table.met[at - table.met_positions.begin()];
}

double note_number(const DiscoveryFileContent& content, const std::string& key, double fallback) {
  const std::optional<double> value = parse_finite_number(content.note(key));
  return value ? *value : fallback;
}

DiscoverySettings settings_of(const DiscoveryFileContent& content) {
  DiscoverySettings s;
  s.prim.alpha = note_number(content, "peel alpha", s.prim.alpha);
  s.prim.min_share = note_number(content, "smallest box", s.prim.min_share);
  s.paste = content.note("pasting") == "yes";
  s.max_p = note_number(content, "lifted above quasi-p", s.max_p);
  const std::string box = content.note("box");
  if (box.rfind("step ", 0) == 0) {
    if (auto step = parse_finite_number(box.substr(5))) s.step = static_cast<int>(*step);
  } else if (box.rfind("density ", 0) == 0) {
    if (auto density = parse_finite_number(box.substr(8))) s.density = *density;
  }
  return s;
}

BoxChoice choice_of(const std::string& name) {
  for (BoxChoice c : {BoxChoice::holding_density, BoxChoice::densest, BoxChoice::step,
                      BoxChoice::last_step, BoxChoice::no_miss, BoxChoice::all_missed}) {
    if (name == box_choice_name(c)) return c;
  }
  return BoxChoice::no_miss;
}

// The candidate's discovery as far as its summary needs it, from its rows.
Discovery discovery_of(const DiscoveredCandidate& c, const DiscoverySettings& settings) {
  Discovery d;
  d.position = c.position;
  d.records = c.records;
  d.misses = c.misses;
  d.trajectory.resize(c.steps.size());
  d.choice = choice_of(c.choice);
  d.chosen_step = c.chosen_step.value_or(-1);
  d.box.low.assign(DISCOVERY_DIMENSIONS, -OPEN);
  d.box.high.assign(DISCOVERY_DIMENSIONS, OPEN);
  d.box.cases = c.box_records;
  d.box.hits = c.box_misses;
  d.box.coverage = c.coverage;
  d.box.density = c.density;
  d.quasi_p.assign(DISCOVERY_DIMENSIONS, 1.0);
  for (const DiscoveryLimitRow& limit : c.limits) {
    const int k = dimension_of(limit.dimension);
    if (k < 0) continue;
    if (!limit.kept) {
      d.lifted.push_back({k, limit.low.value_or(-OPEN), limit.high.value_or(OPEN), limit.quasi_p});
      continue;
    }
    d.box.low[k] = limit.low.value_or(-OPEN);
    d.box.high[k] = limit.high.value_or(OPEN);
    d.quasi_p[k] = limit.quasi_p;
  }
  // Pasting widened the box when, nothing lifted, it holds more records than
  // the step it was chosen at.
  if (settings.paste && d.lifted.empty() && c.chosen_step && *c.chosen_step >= 0 &&
      *c.chosen_step < static_cast<int>(c.steps.size())) {
    d.widened = c.box_records > c.steps[*c.chosen_step].records;
  }
  return d;
}

std::optional<std::string> candidate_mismatch(const DiscoveredCandidate& c,
                                              const RecordTable& table, int population,
                                              const std::string& records_name) {
  const std::string who = "the candidate at position " + std::to_string(c.position);
  if (c.position < 0 || c.position >= population) {
    return "it looks at " + who + ", which " + POPULATION_FILE + " does not have (it holds " +
           std::to_string(population) + " candidates)";
  }
  const std::vector<unsigned char>* met = met_column(table, c.position);
  if (!met)
    return records_name + " has no column met_" + std::to_string(c.position) + " for " + who;
  const int misses = static_cast<int>(std::count(met->begin(), met->end(), 0));
  if (c.records != table.records() || c.misses != misses) {
    return "it counts " + std::to_string(c.misses) + " misses in " + std::to_string(c.records) +
           " records for " + who + ", " + records_name + " " + std::to_string(misses) + " in " +
           std::to_string(table.records());
  }
  for (const DiscoveryLimitRow& limit : c.limits) {
    if (dimension_of(limit.dimension) < 0)
      return "it limits a dimension \"" + limit.dimension + "\" that " + records_name +
             " does not have";
  }
  return std::nullopt;
}

std::optional<std::string> discovery_mismatch(const DiscoveryInput& file, int population,
                                              std::optional<std::uint32_t> current) {
  const std::string front = file.content.note("front");
  const std::string& records_name = file.records_name;
  if (!front.empty() && front != POPULATION_FILE)
    return std::string("it was made for ") + front + ", not for " + POPULATION_FILE;
  if (file.records_run.front != front)
    return records_name + " was made for " + file.records_run.front + ", " + DISCOVERY_FILE +
           " for " + front;
  if (file.content.note("records") != std::to_string(file.records.records()))
    return std::string("it is of ") + file.content.note("records") + " records, " + records_name +
           " holds " + std::to_string(file.records.records());
  for (const DiscoveredCandidate& c : file.content.candidates) {
    if (auto mismatch = candidate_mismatch(c, file.records, population, records_name))
      return mismatch;
  }
  if (current && *current != file.records_run.fingerprint) {
    return "its records were made from the data set of fingerprint " +
           fingerprint_text(file.records_run.fingerprint) + ", this folder's data set gives " +
           fingerprint_text(*current);
  }
  return std::nullopt;
}

std::string dimension_unit(int d) {
  if (d == 1) return "days";
  if (d < FACTOR_COUNT) return "× the record's own";
  const std::string unit = FEATURE_UNITS[d - FACTOR_COUNT];
  return unit.empty() ? "as the market series" : unit;
}

std::string dimension_title(int d) {
  static constexpr const char* FACTOR_TITLES[FACTOR_COUNT] = {
      "the inflow scale", "the season shift", "the spread", "the market level"};
  return d < FACTOR_COUNT ? FACTOR_TITLES[d] : FEATURE_WORDS[d - FACTOR_COUNT];
}

// The ranges of --vary with numbers of at most six significant digits:
// "inflow-scale=0.7:1.3" for the file's "inflow-scale=0.69999999999999996:1.3".
std::string ranges_text(const std::string& vary) {
  std::string text;
  std::size_t at = 0;
  while (at < vary.size()) {
    const std::size_t end = std::min(vary.find_first_of("=:,", at), vary.size());
    const std::string token = vary.substr(at, end - at);
    const std::optional<double> value = parse_finite_number(token);
    if (value && !token.empty()) {
      std::ostringstream out;
      out << *value;
      text += out.str();
    } else {
      text += token;
    }
    if (end < vary.size()) text += vary[end];
    at = end + 1;
  }
  return text;
}

void write_dimensions(JsonText& json) {
  json.key("dimensions").begin_array();
  for (int d = 0; d < DISCOVERY_DIMENSIONS; ++d) {
    json.begin_object();
    json.key("column").string(dimension_column(d));
    json.key("words").string(dimension_title(d));
    json.key("unit").string(dimension_unit(d));
    json.key("factor").boolean(d < FACTOR_COUNT);
    json.end_object();
  }
  json.end_array();
}

void write_bound(JsonText& json, const std::optional<double>& bound) {
  if (bound) {
    json.number(*bound);
  } else {
    json.null();
  }
}

void write_candidate(JsonText& json, const DiscoveryFileContent& content,
                     const DiscoveredCandidate& c, const RecordTable& table, int stride) {
  json.begin_object();
  json.key("position").integer(c.position);
  json.key("records").integer(c.records);
  json.key("misses").integer(c.misses);
  json.key("choice").string(c.choice);
  if (c.chosen_step) {
    json.key("chosen_step").integer(*c.chosen_step);
  } else {
    json.key("chosen_step").null();
  }
  json.key("box_records").integer(c.box_records);
  json.key("box_misses").integer(c.box_misses);
  json.key("coverage").number(c.coverage);
  json.key("density").number(c.density);
  json.key("summary").string(discovery_sentence(content, c));
  json.key("steps").begin_array();
  for (const DiscoveryStepRow& s : c.steps) {
    json.begin_array().integer(s.records).integer(s.misses).number(s.coverage).number(s.density);
    json.integer(s.restricted).end_array();
  }
  json.end_array();
  json.key("limits").begin_array();
  for (const DiscoveryLimitRow& l : c.limits) {
    json.begin_object();
    json.key("dimension").integer(dimension_of(l.dimension));
    json.key("low");
    write_bound(json, l.low);
    json.key("high");
    write_bound(json, l.high);
    json.key("quasi_p").number(l.quasi_p);
    json.key("kept").boolean(l.kept);
    json.end_object();
  }
  json.end_array();
  const auto [x, y] = main_dimensions(c);
  json.key("axes").begin_array().integer(x).integer(y).end_array();
  // The drawn records, every stride-th from the first: their values on the
  // two dimensions, and "1" (met) or "0" (missed) for each.
  std::vector<double> xs, ys;
  std::string met;
  const std::vector<unsigned char>& column = *met_column(table, c.position);
  for (int r = 0; r < table.records(); r += stride) {
    xs.push_back(record_value(table, r, x));
    ys.push_back(record_value(table, r, y));
    met += column[r] ? '1' : '0';
  }
  json.key("x").numbers(xs);
  json.key("y").numbers(ys);
  json.key("met").string(met);
  json.end_object();
}

}  // namespace

DiscoveryCheck check_discovery(const RunInputs& inputs, std::optional<std::uint32_t> current) {
  DiscoveryCheck check;
  if (!inputs.discovery) return check;
  const DiscoveryInput& file = *inputs.discovery;
  if (!file.unreadable.empty()) {
    check.set_aside = file.unreadable;
    return check;
  }
  if (!inputs.population) return check;
  if (auto mismatch =
          discovery_mismatch(file, static_cast<int>(inputs.population->size()), current)) {
    check.set_aside = message_name((inputs.folder / DISCOVERY_FILE).string()) +
                      " is of another run: " + *mismatch;
    return check;
  }
  check.shown = true;
  return check;
}

std::string discovery_sentence(const DiscoveryFileContent& content,
                               const DiscoveredCandidate& candidate) {
  const DiscoverySettings settings = settings_of(content);
  return discovery_summary(discovery_of(candidate, settings), settings, content.note("require"));
}

std::pair<int, int> main_dimensions(const DiscoveredCandidate& candidate) {
  std::vector<const DiscoveryLimitRow*> limits;
  for (const DiscoveryLimitRow& l : candidate.limits) limits.push_back(&l);
  std::stable_sort(limits.begin(), limits.end(), [](const auto* a, const auto* b) {
    if (a->kept != b->kept) return a->kept;
    return a->quasi_p < b->quasi_p;
  });
  std::vector<int> chosen;
  for (const DiscoveryLimitRow* l : limits) chosen.push_back(dimension_of(l->dimension));
  for (const int fallback : {FACTOR_COUNT, FACTOR_COUNT + 2, 0}) chosen.push_back(fallback);
  std::vector<int> distinct;
  for (const int d : chosen)
    if (d >= 0 && std::find(distinct.begin(), distinct.end(), d) == distinct.end())
      distinct.push_back(d);
  return {distinct[0], distinct[1]};
}

std::string discovery_link(const RunInputs& inputs) {
  return inputs.discovery ? "<a href=\"#discovery\">Discovery</a>" : "";
}

std::string discovery_section(const RunInputs& inputs, const ReportFindings& findings) {
  if (!inputs.discovery) return {};
  std::string html =
      "<section id=\"discovery\">\n<h2>Where a candidate misses its thresholds: "
      "scenario discovery</h2>\n";
  const auto note = [&](const std::string& text) {
    return html + "<p class=\"note missing\" id=\"note-discovery\">" + html_escape(text) +
           "</p>\n</section>\n";
  };
  if (!findings.discovery.set_aside.empty()) {
    return note("Not shown: " + findings.discovery.set_aside +
                " (see the warning at the top of the page).");
  }
  if (!findings.discovery.shown) {
    return note(std::string("Not shown: ") + POPULATION_FILE +
                ", whose candidates discovery.csv describes, was not found in the run folder.");
  }
  const DiscoveryInput& file = *inputs.discovery;
  const int records = file.records.records();
  html += "<p id=\"discovery-records\">rulerobust --discover ran each candidate below on the " +
          std::to_string(records) + " records of " + html_escape(file.records_name) +
          ", whose factors were drawn over the ranges " +
          html_escape(file.records_run.vary.empty() ? std::string("(none: every record as made)")
                                                    : ranges_text(file.records_run.vary)) +
          ", and marked each record met or missed under the thresholds " +
          html_escape(file.content.note("require")) +
          ". PRIM (the Patient Rule Induction Method) then peeled the records down to a box, a "
          "range on a few factors or features, inside which misses are dense and which still "
          "holds most of them.</p>\n";
  html +=
      "<p>The first chart is the peeling trajectory: each box is a point, its coverage (its "
      "share of all misses) against its density (its share of records that are misses); the "
      "ringed point is the box chosen. The table lists the box's limits, a quasi-p-value for "
      "each (a high one says the limit could be chance; lifted limits are marked). The last "
      "chart draws the records on the box's two main dimensions, met or missed, and the box "
      "over them.</p>\n";
  html +=
      "<p class=\"controls\"><label>Candidate <select id=\"discovery-candidate\"></select>"
      "</label>";
  if (file.content.candidates.size() > 1) {
    html += " <label>Compare its box with <select id=\"discovery-compare\"></select></label>";
  }
  html += "</p>\n<p id=\"discovery-summary\"></p>\n";
  html += "<div class=\"chart\" id=\"discovery-trajectory\"></div>\n";
  html +=
      "<table id=\"discovery-limits\"><thead><tr><th>dimension</th><th>lower</th>"
      "<th>upper</th><th>unit</th><th>quasi-p-value</th><th>kept</th></tr></thead>"
      "<tbody></tbody></table>\n";
  html += "<div class=\"chart\" id=\"discovery-records-chart\"></div>\n";
  html += "<p class=\"hint\" id=\"discovery-drawn\"></p>\n";
  return html + "</section>\n";
}

void write_discovery_data(JsonText& json, const RunInputs& inputs, const ReportFindings& findings) {
  if (!findings.discovery.shown) return;
  const DiscoveryInput& file = *inputs.discovery;
  const int records = file.records.records();
  const int stride = std::max(1, (records + DISCOVERY_POINTS - 1) / DISCOVERY_POINTS);
  json.key("discovery").begin_object();
  json.key("records").integer(records);
  json.key("stride").integer(stride);
  json.key("require").string(file.content.note("require"));
  write_dimensions(json);
  json.key("candidates").begin_array();
  for (const DiscoveredCandidate& c : file.content.candidates)
    write_candidate(json, file.content, c, file.records, stride);
  json.end_array();
  json.end_object();
}

}  // namespace cascade
