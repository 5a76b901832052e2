#include "report_warnings.h"

#include <cstdio>

#include "data_fingerprint.h"
#include "report_robustness.h"

namespace cascade {
namespace {

std::string signed_number(double value) {
  if (value == 0.0) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%+.3g", value);
  return text;
}

std::string largest_differences(const CandidateEvaluation& evaluation) {
  const auto& d = evaluation.largest_difference;
  return "f1 " + signed_number(d[0]) + ", f2 " + signed_number(d[1]) + ", f3 " +
         signed_number(d[2]);
}

std::string differing_count(const RunInputs& inputs, const CandidateEvaluation& evaluation) {
  return std::to_string(evaluation.differing.size()) + " of " +
         std::to_string(inputs.population->size()) + " candidates";
}

void add_data_set_warning(const RunInputs& inputs, const ReportFindings& findings,
                          std::vector<ReportWarning>& warnings) {
  const DataSetCheck& check = findings.data_set;
  if (!check.changed()) return;
  std::string details = "The fingerprint (CRC-32) of its data files and cascade description is " +
                        fingerprint_text(*check.current) + "; the search recorded " +
                        fingerprint_text(*check.recorded) + " in " + EXACT_FILE + ".";
  const CandidateEvaluation& evaluation = findings.evaluation;
  if (!evaluation.differing.empty()) {
    details += " Evaluated again on this folder's data set, " +
               differing_count(inputs, evaluation) +
               " give other values than the search found (largest differences " +
               largest_differences(evaluation) + ").";
  }
  details +=
      " The explorer's per-scenario results and recomputed values are those of this folder's "
      "data set.";
  warnings.push_back(
      {"alert-data-set", "The data set in this folder is not the one the search ran on.", details});
}

void add_exact_warning(const RunInputs& inputs, std::vector<ReportWarning>& warnings) {
  if (inputs.exact_set_aside.empty()) return;
  warnings.push_back({"alert-exact-file",
                      std::string(EXACT_FILE) + " does not belong to " + POPULATION_FILE + ".",
                      inputs.exact_set_aside +
                          ". It is left aside: the candidates are evaluated with the rounded "
                          "genes of " +
                          POPULATION_FILE + " and the data set cannot be checked."});
}

void add_history_warning(const RunInputs& inputs, std::vector<ReportWarning>& warnings) {
  if (inputs.history_set_aside.empty()) return;
  warnings.push_back({"alert-history",
                      std::string(HISTORY_FILE) + " does not belong to " + POPULATION_FILE + ".",
                      inputs.history_set_aside +
                          ": it is the history of another search. The history section is left "
                          "out; write the history with the search (ruleopt --history), then "
                          "run rulereport."});
}

void add_simulation_warning(const ReportFindings& findings, std::vector<ReportWarning>& warnings) {
  const SimulationCheck& check = findings.simulation;
  if (!check.mismatch()) return;
  warnings.push_back({"alert-simulation",
                      "rulesim's files do not belong to the rule of xinput.txt.",
                      "Where they differ: " + check.first_difference +
                          ". The sections marked \"From an older rulesim run\" show another "
                          "rule's results, or a run on another data set; run rulesim again in "
                          "this folder, then rulereport."});
}

// robustness.csv that cannot be read or is of other candidates leaves its
// section out; one made from another data set marks it.
void add_robustness_warning(const RunInputs& inputs, const ReportFindings& findings,
                            std::vector<ReportWarning>& warnings) {
  const RobustnessCheck& check = findings.robustness;
  const std::string again = " Run rulerobust again in this folder, then rulereport.";
  if (!check.set_aside.empty()) {
    const bool unreadable = !inputs.robustness->unreadable.empty();
    warnings.push_back(
        {"alert-robustness",
         unreadable ? std::string(ROBUSTNESS_FILE) + " cannot be read."
                    : std::string(ROBUSTNESS_FILE) + " does not belong to " + POPULATION_FILE + ".",
         check.set_aside + ". The robustness section is left out." + again});
    return;
  }
  if (robustness_of_other_data_set(inputs, findings)) {
    warnings.push_back(
        {"alert-robustness",
         std::string(ROBUSTNESS_FILE) + " was made from another data set than this folder's.",
         "Its records come from the data set of fingerprint " +
             fingerprint_text(inputs.robustness->run.fingerprint) +
             "; this folder's data files and cascade description give " +
             fingerprint_text(*check.current) + ". The robustness section is marked." + again});
  }
}

// discovery.csv that cannot be read, or of another front, records or data
// set, leaves its section out.
void add_discovery_warning(const ReportFindings& findings, std::vector<ReportWarning>& warnings) {
  if (findings.discovery.set_aside.empty()) return;
  warnings.push_back({"alert-discovery",
                      std::string(DISCOVERY_FILE) + " does not belong to this run.",
                      findings.discovery.set_aside +
                          ". The discovery section is left out. Run rulerobust --discover again "
                          "in this folder, then rulereport."});
}

// What to do about the files of another scenario count, in the order found.
std::string scenario_remedy(const ScenarioFileCheck& check) {
  std::vector<std::string> steps;
  if (!check.typical_years_fit) steps.emplace_back("run rulesim again in this folder");
  if (check.extra_last > 0) {
    steps.emplace_back("remove the series files of the scenarios the description does not have");
  }
  if (!check.reference_fits)
    steps.emplace_back("give the reference prices one column per scenario");
  std::string remedy;
  for (const std::string& step : steps) remedy += (remedy.empty() ? "" : ", ") + step;
  return remedy;
}

// Files with one entry per scenario that hold another number of scenarios
// than the description: their parts are left out.
void add_scenario_warning(const RunInputs& inputs, const ReportFindings& findings,
                          std::vector<ReportWarning>& warnings) {
  const ScenarioFileCheck& check = findings.scenario_files;
  if (check.fits()) return;
  std::string found;
  for (std::size_t i = 0; i < check.mismatches.size(); ++i) {
    found += (i == 0 ? "" : "; ") + check.mismatches[i];
  }
  const std::string remedy = scenario_remedy(check);
  std::string details =
      "The page follows the description: " + description_scenarios_text(inputs.description) +
      ", but " + found + ". Those parts are of another description and left out of the page; " +
      remedy + ", then run rulereport.";
  warnings.push_back({"alert-scenarios",
                      "Files of this folder hold another number of market scenarios than the "
                      "cascade description.",
                      details});
}

}  // namespace

std::vector<ReportWarning> report_warnings(const RunInputs& inputs,
                                           const ReportFindings& findings) {
  std::vector<ReportWarning> warnings;
  add_data_set_warning(inputs, findings, warnings);
  add_exact_warning(inputs, warnings);
  add_history_warning(inputs, warnings);
  add_simulation_warning(findings, warnings);
  add_robustness_warning(inputs, findings, warnings);
  add_discovery_warning(findings, warnings);
  add_scenario_warning(inputs, findings, warnings);
  return warnings;
}

std::string warning_line(const ReportWarning& warning) {
  return "warning: " + warning.headline + " " + warning.details;
}

std::string evaluation_note(const RunInputs& inputs, const ReportFindings& findings) {
  const CandidateEvaluation& evaluation = findings.evaluation;
  if (!inputs.population || evaluation.results.empty()) return {};
  if (!evaluation.exact_genes) {
    std::string note = std::string(POPULATION_FILE) +
                       " lists the genes rounded to six decimals and no " + EXACT_FILE +
                       " with the search's exact genes is there: the recomputed values are "
                       "those of the rounded genes, slightly different rules.";
    if (evaluation.differing.empty()) {
      return note + " At six decimals they equal the listed values for every candidate.";
    }
    return note + " At six decimals they differ from the listed values for " +
           differing_count(inputs, evaluation) + ", by at most " + largest_differences(evaluation) +
           ".";
  }
  if (evaluation.differing.empty()) {
    return "Evaluated again with the exact genes of " + std::string(EXACT_FILE) +
           ", every candidate gives the values the search found, to the last bit.";
  }
  return "Evaluated again with the exact genes of " + std::string(EXACT_FILE) + ", " +
         differing_count(inputs, evaluation) +
         " give values other than the search found, by at most " + largest_differences(evaluation) +
         (findings.data_set.changed() ? " (the data set changed, see the warning above)."
                                      : " on the same data set: the model of this rulereport "
                                        "differs from that of the search.");
}

}  // namespace cascade
