// A robust search: ruleopt's search with its rules ranked by robustness
// measures over synthetic inflow records, made once at the start from the
// data set (ruleopt --records N and its options). The records are records 0
// to N - 1 of their settings, the very records rulerobust makes for the same
// seed and method; the data set's own record is not one of them (it is
// evaluated too only when a measure is historical_*), so that every measure
// is what rulerobust's column gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "failure.h"
#include "population.h"
#include "result_file.h"
#include "robust_evaluator.h"
#include "robustness_file.h"
#include "rulesearch_run.h"
#include "search_engine.h"
#include "search_records.h"
#include "synthetic_records.h"

namespace cascade {

struct RobustSearch {
  int records = 0;  // 0: the classic search on the data set's own record
  RecordSettings settings;
  RobustRanking ranking;
};

// robustness.csv beside the result file `result`: where a robust search
// writes the robustness of its front.
std::filesystem::path robustness_beside(const std::filesystem::path& result);

// What a checkpoint keeps of a robust search, after the search's settings:
// the records' settings, the measures, and the CRC-32 of the records made,
// which a resumed search checks against the records it makes again.
std::vector<SettingText> robust_setting_texts(const RobustSearch& search,
                                              std::uint32_t records_checksum);

// "p10_revenue, p10_guarantee and p90_spill over 20 synthetic records
// (bootstrap, seed 1, inflow scale 1, spread 1)", for the history and the
// exact file.
std::string robust_description(const RobustSearch& search);

// The exact file's notes: its values named, then the records' "# key: value"
// lines with robustness.csv's keys (objectives, records, method, seed,
// inflow scale, spread, require).
ResultNotes robust_result_notes(const RobustSearch& search);

// robustness.csv's lines of how the records of `search` are made, for the
// front `front_name` found on them ("in-sample"), whose genes as its result
// file shows them have the checksum `front_genes` (front_genes_checksum).
RobustnessRun robust_run_lines(const RobustSearch& search, const std::string& front_name,
                               std::uint32_t fingerprint, std::uint32_t front_genes);

// front_genes_checksum of `front` as its result file shows its genes.
std::uint32_t shown_genes_checksum(std::span<const Individual> front);

// The data set, its records and the evaluator of one robust search.
class RobustProblem {
 public:
  RobustProblem();
  ~RobustProblem();
  RobustProblem(const RobustProblem&) = delete;
  RobustProblem& operator=(const RobustProblem&) = delete;

  // Reads the search's data set from `dir`; the loader's failure.
  std::optional<Failure> load_data(const std::filesystem::path& dir);
  // Then checks that the records fit in this process's memory, makes them
  // and readies the evaluator on `threads`; the one-line message of why the
  // records cannot be made or held.
  std::optional<std::string> make_records(const RobustSearch& search, int threads);

  // Threads that evaluate the final front for robustness.csv, when they are
  // not those of the evaluator (rank 0 of a cluster run, idle by then).
  void set_front_threads(int threads) { front_threads_ = threads; }

  BatchEvaluator& evaluator() { return *evaluator_; }
  const SearchRecords& records() const { return *records_; }
  const RobustSearch& search() const { return search_; }

  // robustness.csv of the search's result `front`, whose result file is
  // named `front_name`: every candidate on the search's records, as
  // rulerobust evaluates them, marked in-sample; `fingerprint` is the data
  // set's. A message when a record drives the model out of range.
  std::optional<std::string> robustness_text(std::span<const Individual> front,
                                             const std::string& front_name,
                                             std::uint32_t fingerprint, std::string& text) const;

 private:
  RobustSearch search_;
  std::filesystem::path dir_;
  int threads_ = 1;
  int front_threads_ = 0;  // 0: threads_
  std::unique_ptr<CascadeData> data_;
  std::unique_ptr<RecordMaker> maker_;
  std::unique_ptr<SearchRecords> records_;
  std::unique_ptr<RobustEvaluator> evaluator_;
};

// What the worker ranks of a robust search report to rank 0 and rank 0
// expects of them: the data set's fingerprint with the records' checksum and
// the measures, so that a rank that made other records, or would rank by
// other measures, is found before any evaluation.
std::uint32_t robust_fingerprint(std::uint32_t data_fingerprint, const RobustProblem& problem);

// Readies the run for the robust search on `problem` (its records made): its
// evaluator, the settings its checkpoints keep, the notes of its history and
// exact file, and robustness.csv of the final front beside the result file.
// `problem` must outlive the run.
void take_robust_search(RulesearchSettings& settings, RobustProblem& problem);

}  // namespace cascade
