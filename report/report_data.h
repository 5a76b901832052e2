// The data of the report page as one JSON payload: the model's constants that
// the page shows, the population, the candidates evaluated again, rulesim's
// files and the search history. The page's script draws everything from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "candidate_results.h"
#include "report_model.h"
#include "run_inputs.h"
#include "scenario_files.h"
#include "simulation_check.h"

namespace cascade {

// The folder's data set against the one the search recorded.
struct DataSetCheck {
  std::optional<std::uint32_t> recorded;  // in My_NSGA2.exact.csv
  std::optional<std::uint32_t> current;   // of the folder's data files, all of them there
  bool changed() const { return recorded && current && *recorded != *current; }
};

// Whether robustness.csv belongs to the candidates of My_NSGA2.txt and to the
// folder's data set (see report_robustness.h).
struct RobustnessCheck {
  // Row of the file for each candidate of the population; empty when the
  // file is not shown.
  std::vector<std::size_t> row_of;
  // Why a file that is there is not shown: it cannot be read, or it is of
  // other candidates. Empty otherwise.
  std::string set_aside;
  // The fingerprint of the folder's data set, when all its files are there.
  std::optional<std::uint32_t> current;
  bool shown() const { return !row_of.empty(); }
};

// Whether discovery.csv and its records file belong to the candidates of
// My_NSGA2.txt and to the folder's data set (see report_discovery.h).
struct DiscoveryCheck {
  bool shown = false;
  // Why a file that is there is not shown; empty otherwise.
  std::string set_aside;
};

// What the report works out from the inputs: the candidates evaluated again,
// their front ranks, whether the data set is the search's, whether rulesim's
// files belong to xinput.txt, whether robustness.csv belongs to the
// candidates, and whether the files with one entry per scenario hold the
// description's scenarios.
struct ReportFindings {
  CandidateEvaluation evaluation;
  std::vector<int> ranks;  // per candidate of the population
  DataSetCheck data_set;
  SimulationCheck simulation;
  RobustnessCheck robustness;
  DiscoveryCheck discovery;
  ScenarioFileCheck scenario_files;
  // What the page's model needs, and whether it may be used.
  PageModelInputs model;
};

// The data the charts draw from, as JSON. Daily series are in day_index order,
// and a series that several scenarios share (levels, releases and outputs do not
// depend on the market) is held once and referred to by its index.
std::string report_data_json(const RunInputs& inputs, const ReportFindings& findings);

// "1 May 2008" for day 0 of a period that starts in 2008.
std::string day_date_text(int first_year, int day_index);

// "1 May 2008 to 30 April 2020": the period of the description.
std::string period_text(const CascadeDescription& description);

// What each typical year covers, from its spans: "2009" for a calendar year,
// else each span's first and last day ("2 Jan 2020-30 Apr 2020 + 1 May
// 2008-31 Dec 2008"), joined in the description's order.
std::vector<std::string> typical_year_labels(const CascadeDescription& description);

// Candidates whose genes, as My_NSGA2.txt writes them or as the search found
// them (My_NSGA2.exact.csv), are exactly the rule of xinput.txt.
std::vector<bool> rule_matches(const RunInputs& inputs);

}  // namespace cascade
