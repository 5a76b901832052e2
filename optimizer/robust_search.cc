#include "robust_search.h"

#include <algorithm>

#include "data_fingerprint.h"
#include "program_version.h"
#include "record_evaluation.h"
#include "robustness_match.h"
#include "text_number.h"

namespace cascade {

namespace {

std::string require_text(const RobustSearch& search) {
  return requirements_text(search.ranking.requirements);
}

// "a, b and c"
std::string measure_words(const RobustMeasures& measures) {
  return measure_name(measures[0]) + ", " + measure_name(measures[1]) + " and " +
         measure_name(measures[2]);
}

std::string records_words(const RobustSearch& search) {
  const RecordSettings& s = search.settings;
  std::string words = std::to_string(search.records) + " synthetic records (" +
                      record_method_name(s.method) + ", seed " + std::to_string(s.seed) +
                      ", inflow scale " + exact_text(s.inflow_scale) + ", spread " +
                      exact_text(s.spread);
  if (!search.ranking.requirements.empty()) words += ", require " + require_text(search);
  return words + ")";
}

}  // namespace

std::vector<SettingText> robust_setting_texts(const RobustSearch& search,
                                              std::uint32_t records_checksum) {
  const RecordSettings& s = search.settings;
  return {{"records", std::to_string(search.records)},
          {"record method", record_method_name(s.method)},
          {"records seed", std::to_string(s.seed)},
          {"inflow scale", exact_text(s.inflow_scale)},
          {"spread", exact_text(s.spread)},
          {"require", require_text(search)},
          {"objectives", measures_text(search.ranking.measures)},
          {"records checksum", fingerprint_text(records_checksum)}};
}

std::string robust_description(const RobustSearch& search) {
  return measure_words(search.ranking.measures) + " over " + records_words(search);
}

ResultNotes robust_result_notes(const RobustSearch& search) {
  const RobustMeasures& m = search.ranking.measures;
  const RecordSettings& s = search.settings;
  const std::string require = require_text(search);
  return {.values = "f1 " + measure_name(m[0]) + ", f2 " + measure_name(m[1]) + ", f3 " +
                    measure_name(m[2]) + " over the search's " + std::to_string(search.records) +
                    " synthetic records (see the lines below)",
          .lines = {{"objectives", measures_text(m)},
                    {"records", std::to_string(search.records)},
                    {"method", record_method_name(s.method)},
                    {"records seed", std::to_string(s.seed)},
                    {"inflow scale", exact_text(s.inflow_scale)},
                    {"spread", exact_text(s.spread)},
                    {"require", require.empty() ? "none" : require}}};
}

// front_genes_checksum of the genes as the result file shows them.
std::uint32_t shown_genes_checksum(std::span<const Individual> front) {
  std::vector<Candidate> shown(front.size());
  for (std::size_t c = 0; c < front.size(); ++c) {
    for (std::size_t g = 0; g < front[c].genes.size() && g < GENE_COUNT; ++g)
      shown[c].genes[g] = parse_finite_number(six_decimal_text(front[c].genes[g])).value_or(0.0);
  }
  return front_genes_checksum(shown);
}

RobustnessRun robust_run_lines(const RobustSearch& search, const std::string& front_name,
                               std::uint32_t fingerprint, std::uint32_t front_genes) {
  return {.version = std::string(project_version()),
          .front = front_name,
          .records = search.records,
          .method = record_method_name(search.settings.method),
          .seed = search.settings.seed,
          .inflow_scale = search.settings.inflow_scale,
          .spread = search.settings.spread,
          .require = require_text(search),
          .fingerprint = fingerprint,
          .front_values = measures_text(search.ranking.measures),
          .front_genes = front_genes,
          .sample = "in-sample",
          .vary = {}};
}

RobustProblem::RobustProblem() = default;
RobustProblem::~RobustProblem() = default;

std::optional<Failure> RobustProblem::load_data(const std::filesystem::path& dir) {
  dir_ = dir;
  data_ = std::make_unique<CascadeData>();
  return load_data_set(dir, DataSetKind::search, *data_);
}

std::optional<std::string> RobustProblem::make_records(const RobustSearch& search, int threads) {
  search_ = search;
  threads_ = std::max(1, threads);
  if (auto shortfall = records_shortfall(*data_, search.records)) return shortfall;
  std::optional<std::string> problem;
  maker_ = std::make_unique<RecordMaker>(*data_, search.settings, problem);
  if (problem) return "the records cannot be made from " + dir_.string() + ": " + *problem;
  records_ = std::make_unique<SearchRecords>(*data_, *maker_, search.records);
  evaluator_ = std::make_unique<RobustEvaluator>(*records_, search.ranking, threads_);
  return std::nullopt;
}

std::optional<std::string> RobustProblem::robustness_text(std::span<const Individual> front,
                                                          const std::string& front_name,
                                                          std::uint32_t fingerprint,
                                                          std::string& text) const {
  const int n = static_cast<int>(front.size());
  const int records = search_.records;
  std::vector<DecisionVector> genes(front.size());
  std::vector<int> positions;
  for (int c = 0; c < n; ++c) {
    std::copy_n(front[c].genes.begin(), std::min<std::size_t>(front[c].genes.size(), GENE_COUNT),
                genes[c].begin());
    positions.push_back(c);
  }
  RecordEvaluator evaluator(*data_, genes, positions,
                            front_threads_ > 0 ? front_threads_ : threads_);
  std::vector<RecordValues> historical(n), one(n);
  std::vector<RecordValues> values(static_cast<std::size_t>(n) * records);
  if (auto error = evaluator.evaluate_historical(historical)) return error;
  InflowRecord record;
  for (int r = 0; r < records; ++r) {
    maker_->make(r, record);
    if (auto error = evaluator.evaluate(record, one, "record " + std::to_string(r + 1)))
      return error;
    for (int c = 0; c < n; ++c) values[static_cast<std::size_t>(c) * records + r] = one[c];
  }
  const std::vector<RobustnessRow> rows =
      robustness_rows(positions, historical, values, records, search_.ranking.requirements);
  text = cascade::robustness_text(
      robust_run_lines(search_, front_name, fingerprint, shown_genes_checksum(front)), rows);
  return std::nullopt;
}

std::filesystem::path robustness_beside(const std::filesystem::path& result) {
  return result.parent_path() / ROBUSTNESS_FILE;
}

std::uint32_t robust_fingerprint(std::uint32_t data_fingerprint, const RobustProblem& problem) {
  std::string text =
      fingerprint_text(data_fingerprint) + " " + fingerprint_text(problem.records().checksum());
  for (const SettingText& setting : robust_setting_texts(problem.search(), 0))
    text += " " + setting.value;
  return crc_of(text.data(), text.size());
}

void take_robust_search(RulesearchSettings& settings, RobustProblem& problem) {
  const RobustSearch& search = problem.search();
  settings.evaluator = &problem.evaluator();
  settings.problem_settings = robust_setting_texts(search, problem.records().checksum());
  settings.result_notes = robust_result_notes(search);
  settings.companion_paths = {robustness_beside(settings.result_path)};
  const std::string front_name = settings.result_path.filename().string();
  settings.make_companion = [&problem, front_name](const std::filesystem::path&,
                                                   std::span<const Individual> result,
                                                   std::uint32_t fingerprint, std::string& text) {
    return problem.robustness_text(result, front_name, fingerprint, text);
  };
}

}  // namespace cascade
