// The Python module cascade_rules: the cascade model of a data set as a
// function of NumPy arrays of rules, for optimisers written in Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "cascade_data.h"
#include "cascade_problem.h"
#include "data_fingerprint.h"
#include "data_text.h"
#include "detail_evaluator.h"
#include "finite_objectives.h"
#include "grouped_evaluation.h"
#include "grouped_rule_evaluator.h"
#include "inflow_record.h"
#include "loaded_data_set.h"
#include "output_clash.h"
#include "record_evaluation.h"
#include "records_file.h"
#include "result_file.h"
#include "robust_objectives.h"
#include "robustness_measures.h"
#include "synthetic_records.h"

namespace py = pybind11;

namespace cascade {
namespace {

// Genes as doubles, with the strides of the array given.
using GeneArray = py::array_t<double, py::array::forcecast>;

std::string shortest(double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

std::string shape_text(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i) s += (i ? ", " : "") + std::to_string(a.shape(i));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

// The type of a Python value as a refusal names it ("float", "str").
std::string type_name(const py::handle& value) {
  return printable_token(py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

// An integer as a refusal shows it: at most 40 characters of it.
std::string integer_text(const py::int_& value) {
  try {
    return printable_token(py::str(py::handle(value)).cast<std::string>());
  } catch (const py::error_already_set&) {  // more digits than Python prints
    return "an integer of thousands of digits";
  }
}

// The integer argument `name` from `lowest` to `highest`: a Python int or a
// NumPy integer, not a bool. Anything else raises ValueError with one line,
// "<name> must be an integer, not of type float" or "<name> must be <range>,
// not -1", as the other refusals of the module do.
template <class Int>
Int integer_argument(const char* name, const py::handle& value, Int lowest, Int highest,
                     const std::string& range) {
  py::object index;
  if (!PyBool_Check(value.ptr()) && PyIndex_Check(value.ptr())) {
    index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) PyErr_Clear();
  }
  if (!index) {
    throw py::value_error(std::string(name) + " must be an integer, not of type " +
                          type_name(value));
  }
  const py::int_ number(index);
  if (number < py::int_(lowest) || number > py::int_(highest)) {
    throw py::value_error(std::string(name) + " must be " + range + ", not " +
                          integer_text(number));
  }
  return number.cast<Int>();
}

// The real number argument `name`: a Python or NumPy float or integer, not a
// bool; ValueError with one line otherwise. Its range is for its user to check.
double number_argument(const char* name, const py::handle& value) {
  const bool is_bool = PyBool_Check(value.ptr());
  if (!is_bool) {
    const double number = PyFloat_AsDouble(value.ptr());
    if (!(number == -1.0 && PyErr_Occurred())) return number;
    PyErr_Clear();
  }
  const std::string found = PyLong_Check(value.ptr()) && !is_bool
                                ? "an integer beyond the range of floats"
                                : "of type " + type_name(value);
  throw py::value_error(std::string(name) + " must be a number, not " + found);
}

constexpr const char* GENES_EXPECTED = "genes must be an array of numbers of shape (n, 48)";

// Genes are real numbers: NumPy's floating point and integer kinds. Bool,
// complex, text, bytes, dates, times, Python objects and records are not:
// casting them to double would drop an imaginary part, read True as a gene of
// 1 or guess a number from a text.
bool holds_real_numbers(const py::dtype& type) {
  const char kind = type.kind();
  return kind == 'f' || kind == 'i' || kind == 'u';
}

// `values` as a NumPy array of real numbers, in the type it has; ValueError
// with `expected` for anything else. A masked array is refused before it turns
// into a plain one: its masked values would be used as whatever they hold
// underneath.
py::array real_number_array(const py::handle& values, const std::string& expected) {
  if (py::isinstance(values, py::module_::import("numpy.ma").attr("MaskedArray"))) {
    throw py::value_error(expected + ", not a masked array");
  }
  const py::array a = py::array::ensure(values);
  if (!a) throw py::value_error(expected);
  if (!holds_real_numbers(a.dtype())) {
    throw py::value_error(expected + ", not of dtype " + std::string(py::str(a.dtype())));
  }
  return a;
}

// Room for `count` rules, or MemoryError with one line that says how much they
// need: a broadcast array of a million million rules costs NumPy nothing but
// is far beyond any memory.
std::vector<DecisionVector> room_for_rules(py::ssize_t count) {
  try {
    return std::vector<DecisionVector>(static_cast<std::size_t>(count));
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond any size
    const long double bytes = static_cast<long double>(count) * sizeof(DecisionVector);
    const auto gigabytes = static_cast<unsigned long long>(std::ceil(bytes / 1e9L));
    PyErr_SetString(PyExc_MemoryError,
                    ("genes: " + std::to_string(count) + " rules need " +
                     std::to_string(gigabytes) + " GB of memory, more than can be had")
                        .c_str());
    throw py::error_already_set();
  }
}

// The rules of an (n, 48) array of genes in [0, 1]; ValueError otherwise. The
// array is read where it lies, whatever its strides (a broadcast, a view, Fortran
// order) and converted only when it does not hold float64; a conversion that
// fails raises NumPy's own error, not a refusal of the genes' shape.
std::vector<DecisionVector> rules_of(const py::object& genes) {
  const py::array found = real_number_array(genes, GENES_EXPECTED);
  if (found.ndim() != 2 || found.shape(1) != GENE_COUNT) {
    throw py::value_error("genes must have shape (n, 48), found shape " + shape_text(found));
  }
  std::vector<DecisionVector> rules = room_for_rules(found.shape(0));
  const GeneArray a(found);
  const auto view = a.unchecked<2>();
  for (py::ssize_t i = 0; i < a.shape(0); ++i) {
    for (int g = 0; g < GENE_COUNT; ++g) {
      const double v = view(i, g);
      if (!(v >= 0.0 && v <= 1.0)) {
        throw py::value_error("rule " + std::to_string(i + 1) + " (row " + std::to_string(i) +
                              "), gene " + std::to_string(g) + ": " + shortest(v) +
                              " lies outside [0, 1]");
      }
      rules[i][g] = v;
    }
  }
  return rules;
}

// The series of an inflow record as the keys of a dict of inflows name them;
// the market series may be left out, the data set's own then serve.
struct InflowSeries {
  const char* key;
  DailySeries InflowRecord::*series;
  bool required;
};
constexpr InflowSeries INFLOW_SERIES[] = {{"inflow_1", &InflowRecord::inflow_1, true},
                                          {"local_inflow_2", &InflowRecord::local_inflow_2, true},
                                          {"local_inflow_3", &InflowRecord::local_inflow_3, true},
                                          {"sx", &InflowRecord::sx, false},
                                          {"gzb", &InflowRecord::gzb, false}};
constexpr const char* INFLOW_KEYS =
    "inflow_1, local_inflow_2 and local_inflow_3, and optionally sx and gzb";

// One series of the inflows as doubles: a one-dimensional array (or list) of
// real numbers; ValueError otherwise. Its length and values are the record's
// to check.
DailySeries series_of(const py::handle& values, const std::string& key) {
  const std::string expected =
      "inflows[\"" + key + "\"] must be a one-dimensional array of numbers";
  const py::array a = real_number_array(values, expected);
  if (a.ndim() != 1) throw py::value_error(expected + ", found shape " + shape_text(a));
  using SeriesArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
  const SeriesArray d(a);  // a conversion that fails (no memory) raises NumPy's error
  return DailySeries(d.data(), d.data() + d.size());
}

// The record of a mapping of series names to arrays, checked against the
// data set's period; ValueError with record_problem's line when it does not
// fit, or naming the key that is missing or unknown.
InflowRecord record_of(const py::object& inflows, const CascadeData& data) {
  if (!py::isinstance(inflows, py::module_::import("collections.abc").attr("Mapping"))) {
    throw py::value_error(std::string("inflows must be a dict of arrays with the keys ") +
                          INFLOW_KEYS + ", not of type " +
                          std::string(py::str(inflows.get_type().attr("__name__"))));
  }
  for (const py::handle key : inflows.attr("keys")()) {
    const bool known =
        py::isinstance<py::str>(key) &&
        std::any_of(std::begin(INFLOW_SERIES), std::end(INFLOW_SERIES),
                    [&](const InflowSeries& s) { return key.cast<std::string>() == s.key; });
    if (!known) {
      throw py::value_error("inflows holds the key " + std::string(py::repr(key)) +
                            "; the keys are " + INFLOW_KEYS);
    }
  }
  InflowRecord record = historical_record(data);
  for (const InflowSeries& s : INFLOW_SERIES) {
    if (inflows.contains(s.key)) {
      record.*s.series = series_of(inflows[s.key], s.key);
    } else if (s.required) {
      throw py::value_error(std::string("inflows lacks ") + s.key + "; the keys are " +
                            INFLOW_KEYS);
    }
  }
  if (auto problem = record_problem(data, record, "inflows")) throw py::value_error(*problem);
  return record;
}

// A record as a dict of NumPy arrays of its own, with the keys record_of reads.
py::dict inflows_of(const InflowRecord& record) {
  py::dict d;
  for (const InflowSeries& s : INFLOW_SERIES) {
    const DailySeries& series = record.*s.series;
    d[s.key] = py::array_t<double>(static_cast<py::ssize_t>(series.size()), series.data());
  }
  return d;
}

// The records file of a rulerobust run (--vary, --discover) as arrays, so that
// a classifier other than PRIM can be brought to it: a dict of "record" (the
// numbers from 1), "factors" and "features" (dicts of one array per column),
// "met" (a dict of a bool array per discovered candidate, by its position) and
// "run" (how the records were made). A file that is not there raises
// FileNotFoundError, one that is no records file ValueError, with the
// reader's line.
py::dict read_records(const std::filesystem::path& path) {
  RecordsRun run;
  RecordTable table;
  if (auto error = read_records_file(path, run, table)) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      PyErr_SetString(PyExc_FileNotFoundError, error->c_str());
      throw py::error_already_set();
    }
    throw py::value_error(*error);
  }
  const auto n = static_cast<py::ssize_t>(table.records());
  const auto column = [&](auto value_of) {
    py::array_t<double> a(n);
    auto out = a.mutable_unchecked<1>();
    for (py::ssize_t r = 0; r < n; ++r) out(r) = value_of(static_cast<std::size_t>(r));
    return a;
  };
  py::dict factors, features, met, about;
  for (int k = 0; k < FACTOR_COUNT; ++k)
    factors[factor_column(static_cast<Factor>(k))] =
        column([&](std::size_t r) { return table.factors[r][k]; });
  for (int f = 0; f < FEATURE_COUNT; ++f)
    features[FEATURE_COLUMNS[f]] = column([&](std::size_t r) { return table.features[r][f]; });
  for (std::size_t c = 0; c < table.met_positions.size(); ++c) {
    py::array_t<bool> flags(n);
    auto out = flags.mutable_unchecked<1>();
    for (py::ssize_t r = 0; r < n; ++r) out(r) = table.met[c][static_cast<std::size_t>(r)] != 0;
    met[py::int_(table.met_positions[c])] = flags;
  }
  py::array_t<long long> numbers(n);
  auto number = numbers.mutable_unchecked<1>();
  for (py::ssize_t r = 0; r < n; ++r) number(r) = r + 1;
  about["front"] = run.front;
  about["records"] = run.records;
  about["method"] = run.method;
  about["seed"] = run.seed;
  about["inflow_scale"] = run.inflow_scale;
  about["spread"] = run.spread;
  about["vary"] = run.vary;
  about["require"] = run.require;
  py::dict d;
  d["record"] = numbers;
  d["factors"] = factors;
  d["features"] = features;
  d["met"] = met;
  d["run"] = about;
  return d;
}

// The data set with the record's series in place of its own, prepared for the
// fast evaluation.
std::unique_ptr<LoadedDataSet> data_set_with(const CascadeData& data, const InflowRecord& record) {
  auto set = std::make_unique<LoadedDataSet>();
  *set->data = data;
  put_record(record, *set->data);
  set->prepared.emplace(*set->data);
  return set;
}

// Turns a loader failure into the Python error a caller expects: a file that
// cannot be opened is a FileNotFoundError, one that is no input (a FIFO, a
// device, far too large) an OSError, bad values a ValueError; both carry the
// programs' words and the folder hint.
[[noreturn]] void raise_load_failure(const std::filesystem::path& dir, const Failure& failure) {
  const std::string hint =
      data_folder_hint(dir, failure, "give that folder to cascade_rules.Model");
  const std::string text = hint.empty() ? failure.message : failure.message + "\n" + hint;
  if (failure.kind == FailureKind::cannot_open) {
    PyErr_SetString(PyExc_FileNotFoundError, text.c_str());
    throw py::error_already_set();
  }
  if (failure.kind == FailureKind::not_input) {
    PyErr_SetString(PyExc_OSError, text.c_str());
    throw py::error_already_set();
  }
  throw py::value_error(text);
}

// Objectives that are not finite numbers are never returned: ValueError names
// the first rule with them, as rules_of names a bad gene.
void refuse_not_finite(std::span<const ObjectiveVector> objectives) {
  if (const std::optional<std::size_t> i = first_not_finite(objectives)) {
    throw py::value_error(
        not_finite_message("rule " + std::to_string(*i + 1) + " (row " + std::to_string(*i) + ")"));
  }
}

py::list spans_of(const std::vector<DaySpan>& spans) {
  py::list list;
  for (const DaySpan& span : spans) list.append(py::make_tuple(span.first, span.last));
  return list;
}

py::dict bounds_of(const LevelBounds& bounds) {
  py::dict d;
  d["upper_level"] = bounds.upper;
  d["lower_level"] = bounds.lower;
  return d;
}

py::dict period_of(const PeriodDescription& p) {
  py::dict d;
  d["first_year"] = p.first_year;
  d["years"] = p.years;
  d["days"] = period_days(p);
  py::list typical;
  for (const std::vector<DaySpan>& spans : p.typical_years) typical.append(spans_of(spans));
  d["typical_years"] = typical;
  return d;
}

py::dict market_of(const MarketDescription& m) {
  py::dict d;
  d["firm_output"] = m.firm_output;
  d["demand_slope"] = m.demand_slope;
  d["price_floor"] = m.price_floor;
  d["price_cap"] = m.price_cap;
  d["contract_energy"] = m.contract_energy;
  d["contract_price"] = m.contract_price;
  d["supply_offset_base"] = m.supply_offset_base;
  d["sx_weight"] = m.sx_weight;
  d["supply_quadratic"] = m.supply_quadratic;
  d["supply_linear"] = m.supply_linear;
  d["clearing_step"] = m.clearing_step;
  d["clearing_max_steps"] = m.clearing_max_steps;
  return d;
}

py::list curves_of(const ReservoirDescription& r) {
  py::list curves;
  for (const CurveGenes& c : r.curve) {
    py::dict d;
    py::list level_low, level_high, day_low, day_high;
    for (int j = 0; j < 3; ++j) {
      level_low.append(c.level[j].low);
      level_high.append(c.level[j].high);
      day_low.append(c.day[j].low);
      day_high.append(c.day[j].high);
    }
    d["level_low"] = level_low;
    d["level_high"] = level_high;
    d["day_low"] = day_low;
    d["day_high"] = day_high;
    curves.append(d);
  }
  return curves;
}

py::list zone_solvers_of(const ReservoirDescription& r) {
  py::list solvers;
  for (const SolverVariant& v : r.zone_solver) {
    py::dict d;
    d["target"] = v.target;
    d["tolerance"] = v.tolerance;
    d["upper_start"] = v.upper_start;
    solvers.append(d);
  }
  return solvers;
}

// Reservoir i's keys as cascade.toml names them.
py::dict reservoir_of(const CascadeDescription& description, int i) {
  const ReservoirDescription& r = description.reservoir[i];
  py::dict d;
  d["initial_storage"] = r.initial_storage;
  d["initial_level"] = r.initial_level;
  d["output_coefficient"] = r.output_coefficient;
  d["head_loss"] = r.head_loss;
  if (i < 3) d["min_release"] = r.min_release;
  d["substitute_release"] = r.substitute_release;
  if (i < 3) {
    d["summer_level"] = r.summer_level;
    d["full_level"] = r.full_level;
  }
  if (i == 1) d["oct_dec_zone5_floor"] = description.oct_dec_zone5_floor;
  d["may_sep"] = bounds_of(r.may_sep);
  d["oct_dec"] = bounds_of(r.oct_dec);
  d["jan_apr"] = bounds_of(r.jan_apr);
  if (i < 3) {
    d["zone_solver"] = zone_solvers_of(r);
    d["curve"] = curves_of(r);
  }
  return d;
}

// The description as a dict with the tables and keys of cascade.toml, plus
// where it came from.
py::dict describe_cascade(const CascadeDescription& description) {
  py::dict d;
  d["source"] = description.source;
  d["checksum"] = description.checksum;
  d["period"] = period_of(description.period);
  d["market"] = market_of(description.market);
  py::list scenarios;
  for (const ScenarioDescription& s : description.scenarios) {
    py::dict scenario;
    scenario["weight"] = s.weight;
    scenario["demand_level"] = s.demand_level;
    scenarios.append(scenario);
  }
  d["scenario"] = scenarios;
  py::dict solver;
  solver["max_iterations"] = description.solver_max_iterations;
  solver["negative_fallback"] = description.solver_negative_fallback;
  d["solver"] = solver;
  for (int i = 1; i <= 3; ++i)
    d[("reservoir" + std::to_string(i)).c_str()] = reservoir_of(description, i);
  return d;
}

class Model {
 public:
  Model(const std::filesystem::path& data_dir, const py::object& threads)
      : data_dir_(data_dir), threads_(thread_count(threads)) {
    problem_ = std::make_unique<CascadeProblem>(CascadeProblemSettings{
        .data_dir = data_dir_, .reload = DataReload::once, .worker_count = threads_});
    if (auto failure = problem_->refresh_data()) raise_load_failure(data_dir_, *failure);
  }

  // The rules' objectives on the data set, or on it with `inflows` (a dict of
  // series) in place of its own.
  py::array_t<double> evaluate(const py::object& genes, const py::object& inflows) {
    const std::vector<DecisionVector> rules = rules_of(genes);
    const std::optional<InflowRecord> record = record_if_given(inflows);
    py::array_t<double> result({static_cast<py::ssize_t>(rules.size()), py::ssize_t{3}});
    std::span<Objectives> out(reinterpret_cast<Objectives*>(result.mutable_data()), rules.size());
    std::optional<std::string> failure;
    if (!rules.empty()) {
      py::gil_scoped_release unlocked;
      if (record) {
        const std::unique_ptr<LoadedDataSet> set = data_set_with(data(), *record);
        const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
        if (!grouped_) grouped_ = std::make_unique<GroupedRuleEvaluator>(threads_);
        failure = grouped_->evaluate(*set->prepared, rules, out);
      } else {
        const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
        failure = problem_->evaluate(
            {{rules.front().data(), rules.size() * GENE_COUNT}, GENE_COUNT}, out);
      }
    }
    if (failure) throw std::runtime_error(*failure);
    refuse_not_finite(out);
    return result;
  }

  py::dict describe() const { return describe_cascade(data().description); }

  py::dict evaluate_detail(const py::object& genes, const py::object& inflows) {
    const std::vector<DecisionVector> rules = rules_of(genes);
    const std::optional<InflowRecord> record = record_if_given(inflows);
    const auto n = static_cast<py::ssize_t>(rules.size());
    std::vector<RuleDetail> details(rules.size());
    if (!rules.empty()) {
      py::gil_scoped_release unlocked;
      const std::unique_ptr<LoadedDataSet> set = record ? data_set_with(data(), *record) : nullptr;
      const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
      if (!detail_) detail_ = std::make_unique<DetailEvaluator>(threads_);
      detail_->evaluate(set ? *set : problem_->data_set(), rules, details);
    }
    std::vector<ObjectiveVector> found(details.size());
    for (std::size_t i = 0; i < details.size(); ++i) found[i] = details[i].objectives;
    refuse_not_finite(found);
    py::array_t<double> objectives({n, py::ssize_t{3}});
    const int count = data().description.scenario_count();
    py::array_t<double> revenue({n, py::ssize_t{count}});
    py::array_t<double> guarantee({n, py::ssize_t{count}});
    py::array_t<double> spill({n, py::ssize_t{count}});
    auto o = objectives.mutable_unchecked<2>();
    auto r = revenue.mutable_unchecked<2>();
    auto g = guarantee.mutable_unchecked<2>();
    auto s = spill.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < n; ++i) {
      const RuleDetail& d = details[i];
      for (int j = 0; j < 3; ++j) o(i, j) = d.objectives[j];
      for (int k = 1; k <= count; ++k) {
        r(i, k - 1) = d.scenario[k].mean_annual_revenue;
        g(i, k - 1) = d.scenario[k].guarantee_rate;
        s(i, k - 1) = d.scenario[k].spill_rate;
      }
    }
    py::dict result;
    result["objectives"] = objectives;
    result["revenue"] = revenue;
    result["guarantee_rate"] = guarantee;
    result["spill_rate"] = spill;
    return result;
  }

  // The rules evaluated and written as a search writes its result: the result
  // file and its exact companion, with the fingerprint of the data set, so
  // that rulepick, rulereport and study_front read rules found in Python.
  void write_result(const std::filesystem::path& path, const py::object& genes) {
    OutputGate gate;
    gate.add_inputs(run_folder_files(data_dir_));
    if (auto clash = gate.take_result_output("path", path)) throw py::value_error(*clash);
    const std::vector<DecisionVector> rules = rules_of(genes);
    const py::array_t<double> found = evaluate(genes, py::none());
    const auto* values = reinterpret_cast<const Objectives*>(found.data());
    std::vector<ResultParent> parents;
    for (std::size_t i = 0; i < rules.size(); ++i) parents.push_back({rules[i], values[i]});
    std::uint32_t fingerprint = 0;
    if (auto failure = data_fingerprint(data_dir_, fingerprint)) throw std::runtime_error(*failure);
    ResultFile file;
    if (auto failure = file.open_replacing(path)) throw py::value_error(*failure);
    if (auto failure = file.write_and_close(parents, fingerprint)) {
      throw std::runtime_error(*failure);
    }
  }

  // The rules' robust objectives on the records given, as a robust search
  // ranks its candidates: each rule evaluated on every record (and on the
  // data set's own when a measure needs it), its measures taken by
  // robust_objectives, the numbers ruleopt --records and rulerobust give.
  py::array_t<double> robust_objectives(const py::object& genes, const py::object& records,
                                        const py::object& objectives, const py::object& require) {
    const std::vector<DecisionVector> rules = rules_of(genes);
    const std::vector<Requirement> requirements = requirements_of(require);
    const RobustMeasures measures = measures_of(objectives, !requirements.empty());
    const std::vector<InflowRecord> given = records_of(records);
    const std::size_t n = rules.size();
    py::array_t<double> result({static_cast<py::ssize_t>(n), py::ssize_t{ROBUST_OBJECTIVES}});
    std::optional<std::string> failure;
    if (n > 0) {
      py::gil_scoped_release unlocked;
      const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
      failure = robust_objectives_into(rules, given, measures, requirements, result.mutable_data());
    }
    if (failure) throw py::value_error(*failure);
    return result;
  }

  py::dict historical_inflows() const { return inflows_of(historical_record(data())); }

  // Record `index` of the seed, or `count` records from `index` on as a list:
  // the same arrays for the same settings wherever and in whatever order they
  // are made.
  py::object synthetic_inflows(const py::object& method_name, const py::object& seed_number,
                               const py::object& first_index, const py::object& record_count,
                               const py::object& scale, const py::object& spread_factor) {
    const RecordMethod method = record_method_of(method_name);
    const auto seed = integer_argument<std::uint64_t>("seed", seed_number, 0, UINT64_MAX,
                                                      "from 0 to " + std::to_string(UINT64_MAX));
    const int index = integer_argument<int>("index", first_index, 0, INT_MAX,
                                            "from 0 to " + std::to_string(INT_MAX));
    std::optional<long long> count;
    if (!record_count.is_none()) {
      // Records index .. index + count - 1, the last of them an int.
      const long long most = INT_MAX - index + 1LL;
      count = integer_argument<long long>(
          "count", record_count, 0, most,
          "from 0 to " + std::to_string(most) + " for index " + std::to_string(index));
    }
    const double inflow_scale = number_argument("inflow_scale", scale);
    const double spread = number_argument("spread", spread_factor);
    if (count) refuse_records_beyond_memory(*count);
    std::vector<InflowRecord> records(count ? static_cast<std::size_t>(*count) : 1);
    std::optional<std::string> problem;
    {
      py::gil_scoped_release unlocked;
      const RecordMaker maker(data(), RecordSettings{method, seed, inflow_scale, spread}, problem);
      if (!problem) {
        for (std::size_t i = 0; i < records.size(); ++i)
          maker.make(index + static_cast<int>(i), records[i]);
      }
    }
    if (problem) throw py::value_error(*problem);
    if (!count) return inflows_of(records.front());
    py::list list;
    for (const InflowRecord& record : records) list.append(inflows_of(record));
    return list;
  }

  std::string data_dir() const { return data_dir_.string(); }
  int threads() const { return threads_; }

 private:
  // The data set as loaded, once: it stays as it is for the model's life.
  const CascadeData& data() const { return *problem_->data_set().data; }

  // MemoryError with one line, before any record is made, when `count`
  // records and their arrays (both held while the list is made) would not fit
  // in the machine's memory.
  void refuse_records_beyond_memory(long long count) const {
    const long double days = period_days(data().description.period);
    const long double bytes = 2.0L * count * (5 * days + 2) * sizeof(double);
    const long double memory =
        static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    if (memory <= 0 || bytes <= memory) return;
    PyErr_SetString(PyExc_MemoryError,
                    ("count: " + std::to_string(count) + " records need " +
                     std::to_string(static_cast<unsigned long long>(std::ceil(bytes / 1e9L))) +
                     " GB of memory, more than this machine's " +
                     std::to_string(static_cast<unsigned long long>(memory / 1e9L)) + " GB")
                        .c_str());
    throw py::error_already_set();
  }

  // The thread count argument: 0 for every hardware thread, or 1 to the
  // programs' limit.
  static int thread_count(const py::object& threads) {
    const int count = integer_argument<int>(
        "threads", threads, 0, MAX_WORKER_THREADS,
        "0 (every hardware thread) or from 1 to " + std::to_string(MAX_WORKER_THREADS));
    return count > 0 ? count : default_worker_count();
  }

  static RecordMethod record_method_of(const py::object& name) {
    const std::string expected = "method must be \"bootstrap\" or \"generator\", not ";
    if (!py::isinstance<py::str>(name))
      throw py::value_error(expected + "of type " + type_name(name));
    const std::string text = name.cast<std::string>();
    const std::optional<RecordMethod> chosen = record_method_from_name(text);
    if (!chosen) throw py::value_error(expected + quoted_token(text));
    return *chosen;
  }

  // The thresholds of share_meeting: None for none, or a text as --require
  // takes it.
  static std::vector<Requirement> requirements_of(const py::object& require) {
    std::vector<Requirement> requirements;
    if (require.is_none()) return requirements;
    if (!py::isinstance<py::str>(require))
      throw py::value_error("require must be a text or None, not of type " + type_name(require));
    if (auto problem = parse_requirements(require.cast<std::string>(), requirements))
      throw py::value_error("require: " + *problem);
    return requirements;
  }

  // The three measures named by a text as --objectives takes it.
  static RobustMeasures measures_of(const py::object& objectives, bool thresholds) {
    if (!py::isinstance<py::str>(objectives))
      throw py::value_error("objectives must be a text, not of type " + type_name(objectives));
    RobustMeasures measures{};
    if (auto problem =
            parse_robust_measures(objectives.cast<std::string>(), thresholds, measures)) {
      // The parser speaks of ruleopt's option; here the thresholds are `require`.
      if (const std::size_t at = problem->find("--require"); at != std::string::npos)
        problem->replace(at, 9, "require");
      throw py::value_error("objectives: " + *problem);
    }
    return measures;
  }

  // A list (or any sequence) of at least one record, each a dict as
  // evaluate's inflows.
  std::vector<InflowRecord> records_of(const py::object& records) const {
    const char* expected = "records must be a list of dicts of inflows";
    if (py::isinstance<py::str>(records) || py::isinstance<py::dict>(records) ||
        !py::isinstance(records, py::module_::import("collections.abc").attr("Sequence")))
      throw py::value_error(std::string(expected) + ", not of type " + type_name(records));
    const py::sequence list = records;
    if (list.size() == 0) throw py::value_error(std::string(expected) + ", not an empty list");
    std::vector<InflowRecord> given;
    for (std::size_t r = 0; r < list.size(); ++r) {
      try {
        given.push_back(record_of(list[r], data()));
      } catch (const py::value_error& e) {
        throw py::value_error("records[" + std::to_string(r) + "]: " + e.what());
      }
    }
    return given;
  }

  // Every rule on every record, then its measures into out[c * 3 + k].
  std::optional<std::string> robust_objectives_into(std::span<const DecisionVector> rules,
                                                    std::span<const InflowRecord> records,
                                                    const RobustMeasures& measures,
                                                    const std::vector<Requirement>& requirements,
                                                    double* out) const {
    const std::size_t n = rules.size(), count = records.size();
    std::vector<int> positions(n);
    for (std::size_t c = 0; c < n; ++c) positions[c] = static_cast<int>(c);
    RecordEvaluator evaluator(data(), rules, positions, threads_);
    std::vector<RecordValues> historical(n), one(n), values(n * count);
    if (needs_historical(measures)) {
      if (auto error = evaluator.evaluate_historical(historical)) return error;
    }
    for (std::size_t r = 0; r < count; ++r) {
      if (auto error = evaluator.evaluate(records[r], one, "records[" + std::to_string(r) + "]"))
        return error;
      for (std::size_t c = 0; c < n; ++c) values[c * count + r] = one[c];
    }
    for (std::size_t c = 0; c < n; ++c) {
      const auto objectives = cascade::robust_objectives(measures, requirements, historical[c],
                                                         {values.data() + c * count, count});
      std::copy(objectives.begin(), objectives.end(), out + c * ROBUST_OBJECTIVES);
    }
    return std::nullopt;
  }

  std::optional<InflowRecord> record_if_given(const py::object& inflows) const {
    if (inflows.is_none()) return std::nullopt;
    return record_of(inflows, data());
  }

  std::filesystem::path data_dir_;
  int threads_;
  std::unique_ptr<CascadeProblem> problem_;
  std::unique_ptr<DetailEvaluator> detail_;        // made by the first evaluate_detail
  std::unique_ptr<GroupedRuleEvaluator> grouped_;  // by the first evaluate on inflows
  std::mutex mutex_;
};

}  // namespace
}  // namespace cascade

PYBIND11_MODULE(cascade_rules, m) {
  using cascade::Model;
  m.doc() =
      "The cascade model of three hydropower reservoirs: operating rules of 48 genes\n"
      "in [0, 1] in, three objectives to minimise out.";
  m.attr("GENE_COUNT") = cascade::GENE_COUNT;
  m.attr("OBJECTIVE_COUNT") = 3;
  // The built-in description's scenarios; a Model's own are in describe().
  m.attr("SCENARIO_COUNT") = cascade::built_in_description().scenario_count();
  m.attr("MAX_THREADS") = cascade::MAX_WORKER_THREADS;
  m.def("read_records", &cascade::read_records, py::arg("path"),
        "The records file of a rulerobust run with --vary or --discover (records.csv)\n"
        "as NumPy arrays, one value per record: a dict of 'record' (1, 2, ...),\n"
        "'factors' (inflow_scale, season_shift, spread, market_level), 'features'\n"
        "(mean_annual_inflow_1, driest_year_inflow_1, dry_season_mean_1,\n"
        "longest_dry_run, mean_local_inflow_2, mean_local_inflow_3, mean_sx, mean_gzb),\n"
        "'met' (for each discovered candidate, by its position: True where it meets\n"
        "every threshold) and 'run' (front, records, method, seed, inflow_scale,\n"
        "spread, vary, require). Raises FileNotFoundError for a missing file and\n"
        "ValueError for one that is no records file of rulerobust.");
  py::class_<Model>(m, "Model", "A data set loaded once; its rules are evaluated on every thread.")
      .def(py::init<const std::filesystem::path&, const py::object&>(), py::arg("data_dir") = ".",
           py::arg("threads") = 0,
           "Loads the data set of folder data_dir (TGRZQ.txt ... GZB.txt, and its\n"
           "cascade.toml when there is one). threads = 0 uses every hardware thread;\n"
           "threads that is not an integer from 0 to MAX_THREADS raises ValueError.\n"
           "Raises FileNotFoundError for a missing file and ValueError for a file with\n"
           "bad values or a cascade.toml that cannot be used. Numbers are read in the C\n"
           "form (a decimal point) whatever locale the process is in.")
      .def("evaluate", &Model::evaluate, py::arg("genes"), py::kw_only(),
           py::arg("inflows") = py::none(),
           "genes: array of shape (n, 48) of float or integer values in [0, 1], in any\n"
           "layout (views, broadcasts, Fortran order; other dtypes and masked arrays\n"
           "raise ValueError, more rules than memory holds MemoryError). Returns an\n"
           "(n, 3) array:\n"
           "200 - weighted mean annual revenue, 200 - weighted guarantee rate (%),\n"
           "weighted spill rate (%), all minimised. Runs without the interpreter lock.\n"
           "Raises ValueError when the objectives of a rule are not finite numbers: the\n"
           "data set drives the model out of range (check it with rulecheck).\n"
           "inflows: a dict of daily series that replace the data set's own, as\n"
           "historical_inflows and synthetic_inflows return them: 'inflow_1',\n"
           "'local_inflow_2' and 'local_inflow_3' (m3/s, one value per day of the\n"
           "period), optionally 'sx' and 'gzb' (one value more; the data set's own when\n"
           "left out). The objectives equal those of a data folder holding the series.\n"
           "A series of another length, a value that is not finite or a negative flow\n"
           "raises ValueError.")
      .def("evaluate_detail", &Model::evaluate_detail, py::arg("genes"), py::kw_only(),
           py::arg("inflows") = py::none(),
           "Like evaluate, with the results of market scenarios 1..K (K = 6 built in): a\n"
           "dict of 'objectives' (n, 3), 'revenue' (n, K) mean annual revenue,\n"
           "'guarantee_rate' (n, K) and 'spill_rate' (n, K) in percent. inflows as for\n"
           "evaluate.")
      .def("robust_objectives", &Model::robust_objectives, py::arg("genes"), py::arg("records"),
           py::kw_only(), py::arg("objectives") = cascade::DEFAULT_ROBUST_OBJECTIVES,
           py::arg("require") = py::none(),
           "The rules' robust objectives on the records given, as ruleopt --records\n"
           "ranks its candidates: an (n, 3) array of three measures of robustness.csv\n"
           "named by objectives (as ruleopt's --objectives, default\n"
           "'p10_revenue,p10_guarantee,p90_spill'), each minimised: 200 - value for one\n"
           "better higher, the value for one better lower. genes as for evaluate;\n"
           "records a list of at least one dict of inflows as evaluate takes them (the\n"
           "list that synthetic_inflows(count=N) returns); the data set's own record is\n"
           "not one of them. require: thresholds as --require takes them\n"
           "('revenue>=95,guarantee>=90'), needed by share_meeting. Raises ValueError\n"
           "for an unknown measure, share_meeting without require, and genes or\n"
           "records that evaluate refuses.")
      .def("historical_inflows", &Model::historical_inflows,
           "The data set's own daily series as evaluate's inflows take them: a dict of\n"
           "NumPy arrays 'inflow_1', 'local_inflow_2', 'local_inflow_3' (days of the\n"
           "period) and 'sx', 'gzb' (days + 1).")
      .def("synthetic_inflows", &Model::synthetic_inflows, py::arg("method") = "bootstrap",
           py::kw_only(), py::arg("seed") = 1, py::arg("index") = 0, py::arg("count") = py::none(),
           py::arg("inflow_scale") = 1.0, py::arg("spread") = 1.0,
           "Synthetic record number index (from 0) of the seed, made from the data set's\n"
           "own record, as a dict like historical_inflows; with count, a list of the\n"
           "records index .. index + count - 1. A record depends on the method, seed,\n"
           "index and stress factors alone. method: 'bootstrap' (whole hydrological\n"
           "years, 1 May to 30 April, drawn with replacement) or 'generator' (monthly\n"
           "flows drawn from the record's monthly log-flow statistics and correlation,\n"
           "spread over the days like a historical month near in volume). Every flow\n"
           "is multiplied by inflow_scale (0.9: ten per cent drier); spread moves each\n"
           "month's log flow from its mean by that times its own distance (1.2: wet\n"
           "months wetter, dry months drier). Raises ValueError for another method,\n"
           "settings the record cannot serve, or a seed, index or count that is not an\n"
           "integer in its range (seed 0 to 2**64 - 1, index 0 to 2**31 - 1).")
      .def("describe", &Model::describe,
           "The cascade description the model uses: a dict with the tables and keys of\n"
           "cascade.toml (period, market, scenario, solver, reservoir1..3), plus 'source'\n"
           "(the file, or 'built-in') and 'checksum' (empty for the built-in numbers).")
      .def("write_result", &Model::write_result, py::arg("path"), py::arg("genes"),
           "Evaluates the rules (as evaluate) and writes them as a search writes its\n"
           "result: the file at path in the layout of My_NSGA2.txt, and its exact\n"
           "companion (My_NSGA2.exact.csv for My_NSGA2.txt) with every value to the\n"
           "last bit and the fingerprint of the data set. rulepick, rulereport and\n"
           "study_front read them. Both replace older files together, or neither.\n"
           "A path (or its exact companion) that names a file of the data folder (a\n"
           "data file, cascade.toml, xinput.txt) raises ValueError; nothing is written.")
      .def_property_readonly("data_dir", &Model::data_dir)
      .def_property_readonly("threads", &Model::threads);
}
