#include "report_data.h"

#include <chrono>
#include <cstdio>

#include "curve_knots.h"
#include "daily_step.h"
#include "evaluation.h"
#include "front_pick.h"
#include "history_points.h"
#include "json_text.h"
#include "market.h"
#include "release_solver.h"
#include "report_discovery.h"
#include "report_robustness.h"
#include "report_search.h"
#include "text_number.h"

namespace cascade {

namespace {

constexpr const char* MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* FULL_MONTH_NAMES[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

std::chrono::year_month_day date_of(int first_year, int day_index) {
  using namespace std::chrono;
  return year_month_day{sys_days{year{first_year} / May / 1} + days{day_index}};
}

std::string date_text(const std::chrono::year_month_day& date, const char* const* months) {
  return std::to_string(static_cast<unsigned>(date.day())) + " " +
         months[static_cast<unsigned>(date.month()) - 1] + " " +
         std::to_string(static_cast<int>(date.year()));
}

// "2009" when the span is that whole calendar year, else its two dates.
std::string span_label(int first_year, const DaySpan& span) {
  using namespace std::chrono;
  const year_month_day first = date_of(first_year, span.first);
  const year_month_day last = date_of(first_year, span.last);
  if (first.year() == last.year() && first.month() == January && first.day() == day{1} &&
      last.month() == December && last.day() == day{31}) {
    return std::to_string(static_cast<int>(first.year()));
  }
  return date_text(first, MONTH_NAMES) + "-" + date_text(last, MONTH_NAMES);
}

}  // namespace

std::string day_date_text(int first_year, int day_index) {
  return date_text(date_of(first_year, day_index), FULL_MONTH_NAMES);
}

std::string period_text(const CascadeDescription& description) {
  const PeriodDescription& p = description.period;
  return day_date_text(p.first_year, 0) + " to " + day_date_text(p.first_year, period_days(p) - 1);
}

std::vector<std::string> typical_year_labels(const CascadeDescription& description) {
  std::vector<std::string> labels;
  for (const std::vector<DaySpan>& spans : description.period.typical_years) {
    std::string label;
    for (const DaySpan& span : spans) {
      label += (label.empty() ? "" : " + ") + span_label(description.period.first_year, span);
    }
    labels.push_back(label);
  }
  return labels;
}

std::vector<bool> rule_matches(const RunInputs& inputs) {
  if (!inputs.population) return {};
  const std::vector<Candidate>& population = *inputs.population;
  std::vector<bool> match(population.size(), false);
  if (!inputs.rule) return match;
  for (std::size_t i = 0; i < population.size(); ++i) {
    match[i] = population[i].genes == *inputs.rule ||
               (inputs.exact && inputs.exact->candidates[i].genes == *inputs.rule);
  }
  return match;
}

namespace {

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

void write_pair(JsonText& json, const LevelBounds& bounds) {
  json.begin_array().number(bounds.lower).number(bounds.upper).end_array();
}

void write_constants(JsonText& json, const RunInputs& inputs) {
  const CascadeDescription& d = inputs.description;
  json.key("constants").begin_object();
  json.key("description").string(description_label(d));
  json.key("first_year").integer(d.period.first_year);
  json.key("years").integer(d.period.years);
  json.key("typical_year_labels").begin_array();
  for (const std::string& label : typical_year_labels(d)) json.string(label);
  json.end_array();
  json.key("days").integer(inputs.days);
  json.key("firm_output").number(d.market.firm_output);
  json.key("price_floor").number(d.market.price_floor);
  json.key("price_cap").number(d.market.price_cap);
  // Each reservoir's [lower, upper] level bounds in the three season windows.
  json.key("bounds").begin_array();
  for (int reservoir = 1; reservoir <= 3; ++reservoir) {
    json.begin_object().key("may_sep");
    write_pair(json, level_bounds(d, reservoir, SeasonWindow::may_sep));
    json.key("oct_dec");
    write_pair(json, level_bounds(d, reservoir, SeasonWindow::oct_dec));
    json.key("jan_apr");
    write_pair(json, level_bounds(d, reservoir, SeasonWindow::jan_apr));
    json.end_object();
  }
  json.end_array();
  json.key("fixed_levels").begin_array();
  for (int reservoir = 1; reservoir <= 2; ++reservoir) {
    const ReservoirDescription& r = d.reservoir[reservoir];
    json.begin_array().number(r.summer_level).number(r.full_level).end_array();
  }
  json.end_array();
  json.key("zone_targets").begin_array();
  for (int reservoir = 1; reservoir <= 2; ++reservoir) {
    std::vector<double> targets;
    for (const SolverVariant& v : d.reservoir[reservoir].zone_solver) targets.push_back(v.target);
    json.numbers(targets);
  }
  json.end_array();
  std::vector<double> weights;
  for (const ScenarioDescription& s : d.scenarios) weights.push_back(s.weight);
  json.key("weights").numbers(weights);
  json.key("weight_sum").number(scenario_weight_sum(d));
  json.key("objective_base").number(OBJECTIVE_BASE);
  json.key("genes").integer(GENE_COUNT);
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
  const std::vector<bool> picked = rule_matches(inputs);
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

// The rate of a candidate once when all its scenarios agree, else per scenario.
template <class Field>
void write_rate(JsonText& json, const CandidateResult& result, Field field) {
  const int count = static_cast<int>(result.scenario.size()) - 1;
  bool same = true;
  for (int k = 2; k <= count; ++k)
    same = same && field(result.scenario[k]) == field(result.scenario[1]);
  if (same) {
    json.number(field(result.scenario[1]));
    return;
  }
  json.begin_array();
  for (int k = 1; k <= count; ++k) json.number(field(result.scenario[k]));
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
    for (std::size_t k = 1; k < r.scenario.size(); ++k) {
      json.number(r.scenario[k].mean_annual_revenue);
    }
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

// A candidate's genes as a rule file takes them: the search's exact genes
// when the exact file is there, else as My_NSGA2.txt writes them.
std::string gene_text(const RunInputs& inputs, std::size_t i) {
  std::string text;
  if (inputs.exact) {
    for (const double gene : inputs.exact->candidates[i].genes) {
      if (!text.empty()) text += ' ';
      text += exact_text(gene);
    }
    return text;
  }
  for (const std::string& gene : (*inputs.population)[i].gene_text) {
    text += (text.empty() ? "" : " ") + gene;
  }
  return text;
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
  const std::vector<bool> picked = rule_matches(inputs);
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
  for (std::size_t i = 0; i < population.size(); ++i) json.string(gene_text(inputs, i));
  json.end_array();
  const CandidateEvaluation& evaluation = findings.evaluation;
  json.key("not_evaluated").string(evaluation.not_evaluated);
  json.key("differing").begin_array();
  for (const std::size_t i : evaluation.differing) json.integer(static_cast<long long>(i));
  json.end_array();
  // Each evaluated candidate has as many results as the description has
  // scenarios; the page slices its per-scenario arrays by this count.
  json.key("scenarios").integer(inputs.description.scenario_count());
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
  for (int k = 1; k <= inputs.description.scenario_count(); ++k) {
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

void write_typical_years(JsonText& json, const RunInputs& inputs, const ReportFindings& findings) {
  json.key("typical_years");
  if (!inputs.typical_years || !findings.scenario_files.typical_years_fit) {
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
  // A long history is thinned to a bounded number of rows, so that any
  // history makes a page of bounded size; the page says how.
  const HistoryThinning thinning = history_thinning(inputs.history->values[0].size());
  json.begin_object();
  json.key("rows").integer(static_cast<long long>(thinning.rows));
  json.key("every").integer(static_cast<long long>(thinning.every));
  for (std::size_t c = 0; c < HISTORY_COLUMNS.size(); ++c) {
    json.key(HISTORY_COLUMNS[c]).numbers(shown_rows(inputs.history->values[c], thinning));
  }
  json.end_object();
}

}  // namespace

std::string report_data_json(const RunInputs& inputs, const ReportFindings& findings) {
  JsonText json;
  json.begin_object();
  write_constants(json, inputs);
  write_population(json, inputs);
  write_search_data(json, inputs);
  write_candidates(json, inputs, findings);
  write_simulation_check(json, findings.simulation);
  write_curves(json, "curves_1", inputs.curves_1);
  write_curves(json, "curves_2", inputs.curves_2);
  write_scenarios(json, inputs);
  write_typical_years(json, inputs, findings);
  write_history(json, inputs);
  write_robustness_data(json, inputs, findings);
  write_discovery_data(json, inputs, findings);
  write_page_model(json, inputs, findings.model);
  json.end_object();
  return json.text();
}

}  // namespace cascade
