#include "report_search.h"

#include <cstddef>
#include <sstream>

namespace cascade {
namespace {

constexpr const char* VALUE_KEYS[] = {"revenue", "guarantee", "spill"};
constexpr const char* VALUE_WORDS[] = {"revenue", "guarantee rate", "spill rate"};

// The three comma-separated names of "# objectives:"; false when there are
// not three.
bool split_measures(const std::string& text, std::array<std::string, 3>& measures) {
  std::stringstream in(text);
  std::string name;
  std::size_t count = 0;
  while (std::getline(in, name, ',')) {
    if (count == measures.size()) return false;
    measures[count++] = name;
  }
  return count == measures.size();
}

std::string record_count_words(const std::string& records) {
  return records + (records == "1" ? " record" : " records");
}

}  // namespace

std::optional<RobustSearch> robust_search(const RunInputs& inputs) {
  if (!inputs.exact) return std::nullopt;
  const ExactResults& exact = *inputs.exact;
  const auto objectives = exact.note("objectives");
  const auto records = exact.note("records");
  RobustSearch search;
  if (!objectives || !records || !split_measures(*objectives, search.measures)) return std::nullopt;
  search.records = *records;
  search.method = exact.note("method").value_or("bootstrap");
  search.records_seed = exact.note("records seed").value_or("1");
  search.inflow_scale = exact.note("inflow scale").value_or("1");
  search.spread = exact.note("spread").value_or("1");
  return search;
}

std::string measure_words(const std::string& measure, const std::string& records) {
  if (measure == "share_meeting")
    return "share of the " + record_count_words(records) + " meeting the thresholds";
  for (std::size_t v = 0; v < std::size(VALUE_KEYS); ++v) {
    const std::string value = VALUE_KEYS[v];
    if (measure.size() <= value.size() + 1 ||
        measure.compare(measure.size() - value.size(), value.size(), value) != 0)
      continue;
    const std::string kind = measure.substr(0, measure.size() - value.size() - 1);
    if (kind == "historical") return std::string(VALUE_WORDS[v]) + " on the historical record";
    return kind + " " + VALUE_WORDS[v] + " over " + record_count_words(records);
  }
  return measure + " over " + record_count_words(records);
}

std::string measure_unit(const std::string& measure, double firm_output) {
  if (measure == "share_meeting") return "share of records, 0 to 1";
  if (measure.ends_with("revenue")) return "p.u. × 100 GWh per year, weighted";
  if (measure.ends_with("guarantee")) {
    std::ostringstream firm;
    firm << firm_output;
    return "% of days ≥ " + firm.str() + " MW, weighted";
  }
  return "% of released water, weighted";
}

std::string robust_front_note(const RobustSearch& search) {
  std::string text = "A robust search: this front was searched on " + search.records +
                     " synthetic inflow " + (search.records == "1" ? "record" : "records") + " (" +
                     search.method + ", records seed " + search.records_seed;
  if (search.inflow_scale != "1") text += ", inflow scale " + search.inflow_scale;
  if (search.spread != "1") text += ", spread " + search.spread;
  text += "), not on the data set's own record. Its values f1, f2 and f3 are ";
  for (std::size_t k = 0; k < search.measures.size(); ++k) {
    text += (k == 0                            ? ""
             : k + 1 == search.measures.size() ? " and "
                                               : ", ") +
            measure_words(search.measures[k], search.records) + " (" + search.measures[k] + ")";
  }
  return text +
         ", measured on those records; the recomputed values below are of the data "
         "set's own record.";
}

std::string sample_label(const std::string& sample) {
  if (sample == "in-sample" || sample == "partly in-sample") return sample;
  return "out-of-sample (fresh records)";
}

void write_search_data(JsonText& json, const RunInputs& inputs) {
  json.key("search");
  const std::optional<RobustSearch> search = robust_search(inputs);
  if (!search) {
    json.null();
    return;
  }
  json.begin_object();
  json.key("records").string(search->records);
  json.key("method").string(search->method);
  json.key("records_seed").string(search->records_seed);
  json.key("measures").begin_array();
  for (const std::string& m : search->measures) json.string(m);
  json.end_array();
  json.key("labels").begin_array();
  for (const std::string& m : search->measures) json.string(measure_words(m, search->records));
  json.end_array();
  json.key("units").begin_array();
  for (const std::string& m : search->measures)
    json.string(measure_unit(m, inputs.description.market.firm_output));
  json.end_array();
  json.end_object();
}

}  // namespace cascade
