// The Python module cascade_rules: the cascade model of a data set as a
// function of NumPy arrays of rules, for optimisers written in Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch_evaluator.h"
#include "cascade_data.h"
#include "cascade_problem.h"
#include "data_fingerprint.h"
#include "detail_evaluator.h"
#include "finite_objectives.h"
#include "result_file.h"

namespace py = pybind11;

namespace cascade {
namespace {

using GeneArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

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

constexpr const char* GENES_EXPECTED = "genes must be an array of numbers of shape (n, 48)";

// Genes are real numbers: NumPy's floating point and integer kinds. Bool,
// complex, text, bytes, dates, times, Python objects and records are not:
// casting them to double would drop an imaginary part, read True as a gene of
// 1 or guess a number from a text.
bool holds_real_numbers(const py::dtype& type) {
  const char kind = type.kind();
  return kind == 'f' || kind == 'i' || kind == 'u';
}

// `genes` as a NumPy array of real numbers, in the type it has; ValueError for
// anything else. A masked array is refused before it turns into a plain one:
// its masked genes would be evaluated as whatever they hold underneath.
py::array real_number_array(const py::object& genes) {
  if (py::isinstance(genes, py::module_::import("numpy.ma").attr("MaskedArray"))) {
    throw py::value_error(std::string(GENES_EXPECTED) + ", not a masked array");
  }
  const py::array a = py::array::ensure(genes);
  if (!a) throw py::value_error(GENES_EXPECTED);
  if (!holds_real_numbers(a.dtype())) {
    throw py::value_error(std::string(GENES_EXPECTED) + ", not of dtype " +
                          std::string(py::str(a.dtype())));
  }
  return a;
}

// The rules of an (n, 48) array of genes in [0, 1]; ValueError otherwise.
std::vector<DecisionVector> rules_of(const py::object& genes) {
  const GeneArray a = GeneArray::ensure(real_number_array(genes));
  if (!a) throw py::value_error(GENES_EXPECTED);
  if (a.ndim() != 2 || a.shape(1) != GENE_COUNT) {
    throw py::value_error("genes must have shape (n, 48), found shape " + shape_text(a));
  }
  const auto view = a.unchecked<2>();
  std::vector<DecisionVector> rules(static_cast<std::size_t>(a.shape(0)));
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
  Model(const std::filesystem::path& data_dir, int threads)
      : data_dir_(data_dir), threads_(threads > 0 ? threads : default_worker_count()) {
    if (threads < 0 || threads > MAX_WORKER_THREADS) {
      throw py::value_error("threads must be 0 (every hardware thread) or from 1 to " +
                            std::to_string(MAX_WORKER_THREADS) + ", not " +
                            std::to_string(threads));
    }
    problem_ = std::make_unique<CascadeProblem>(CascadeProblemSettings{
        .data_dir = data_dir_, .reload = DataReload::once, .worker_count = threads_});
    if (auto failure = problem_->refresh_data()) raise_load_failure(data_dir_, *failure);
  }

  py::array_t<double> evaluate(const py::object& genes) {
    const std::vector<DecisionVector> rules = rules_of(genes);
    py::array_t<double> result({static_cast<py::ssize_t>(rules.size()), py::ssize_t{3}});
    std::span<Objectives> out(reinterpret_cast<Objectives*>(result.mutable_data()), rules.size());
    std::optional<std::string> failure;
    if (!rules.empty()) {
      py::gil_scoped_release unlocked;
      const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
      failure =
          problem_->evaluate({{rules.front().data(), rules.size() * GENE_COUNT}, GENE_COUNT}, out);
    }
    if (failure) throw std::runtime_error(*failure);
    refuse_not_finite(out);
    return result;
  }

  py::dict describe() const { return describe_cascade(problem_->data_set().data->description); }

  py::dict evaluate_detail(const py::object& genes) {
    const std::vector<DecisionVector> rules = rules_of(genes);
    const auto n = static_cast<py::ssize_t>(rules.size());
    std::vector<RuleDetail> details(rules.size());
    if (!rules.empty()) {
      py::gil_scoped_release unlocked;
      const std::lock_guard<std::mutex> one_batch_at_a_time(mutex_);
      if (!detail_) detail_ = std::make_unique<DetailEvaluator>(threads_);
      detail_->evaluate(problem_->data_set(), rules, details);
    }
    std::vector<ObjectiveVector> found(details.size());
    for (std::size_t i = 0; i < details.size(); ++i) found[i] = details[i].objectives;
    refuse_not_finite(found);
    py::array_t<double> objectives({n, py::ssize_t{3}});
    const int count = problem_->data_set().data->description.scenario_count();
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
    const std::vector<DecisionVector> rules = rules_of(genes);
    const py::array_t<double> found = evaluate(genes);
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

  std::string data_dir() const { return data_dir_.string(); }
  int threads() const { return threads_; }

 private:
  std::filesystem::path data_dir_;
  int threads_;
  std::unique_ptr<CascadeProblem> problem_;
  std::unique_ptr<DetailEvaluator> detail_;  // made by the first evaluate_detail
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
  py::class_<Model>(m, "Model", "A data set loaded once; its rules are evaluated on every thread.")
      .def(py::init<const std::filesystem::path&, int>(), py::arg("data_dir") = ".",
           py::arg("threads") = 0,
           "Loads the data set of folder data_dir (TGRZQ.txt ... GZB.txt, and its\n"
           "cascade.toml when there is one). threads = 0 uses every hardware thread.\n"
           "Raises FileNotFoundError for a missing file and ValueError for a file with\n"
           "bad values or a cascade.toml that cannot be used.")
      .def("evaluate", &Model::evaluate, py::arg("genes"),
           "genes: array of shape (n, 48) of float or integer values in [0, 1] (other\n"
           "dtypes and masked arrays raise ValueError). Returns an (n, 3) array:\n"
           "200 - weighted mean annual revenue, 200 - weighted guarantee rate (%),\n"
           "weighted spill rate (%), all minimised. Runs without the interpreter lock.\n"
           "Raises ValueError when the objectives of a rule are not finite numbers: the\n"
           "data set drives the model out of range (check it with rulecheck).")
      .def("evaluate_detail", &Model::evaluate_detail, py::arg("genes"),
           "Like evaluate, with the results of market scenarios 1..K (K = 6 built in): a\n"
           "dict of 'objectives' (n, 3), 'revenue' (n, K) mean annual revenue,\n"
           "'guarantee_rate' (n, K) and 'spill_rate' (n, K) in percent.")
      .def("describe", &Model::describe,
           "The cascade description the model uses: a dict with the tables and keys of\n"
           "cascade.toml (period, market, scenario, solver, reservoir1..3), plus 'source'\n"
           "(the file, or 'built-in') and 'checksum' (empty for the built-in numbers).")
      .def("write_result", &Model::write_result, py::arg("path"), py::arg("genes"),
           "Evaluates the rules (as evaluate) and writes them as a search writes its\n"
           "result: the file at path in the layout of My_NSGA2.txt, and its exact\n"
           "companion (My_NSGA2.exact.csv for My_NSGA2.txt) with every value to the\n"
           "last bit and the fingerprint of the data set. rulepick, rulereport and\n"
           "study_front read them. Both replace older files together, or neither.")
      .def_property_readonly("data_dir", &Model::data_dir)
      .def_property_readonly("threads", &Model::threads);
}
