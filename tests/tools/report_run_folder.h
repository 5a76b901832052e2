// A small but complete run folder for rulereport, with values that tell days,
// reservoirs, curves and scenarios apart, and a stub charting runtime.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "population_text.h"

namespace tools_test {

namespace fs = std::filesystem;

constexpr int RUN_DAYS = 4383;

// The day that record r (0-based) of a series file holds: the files start with
// the last 120 days of the run, then run from day 0.
int day_of_record(int r);

double output_value(int d);                             // MW
double level_value(int r, int d);                       // reservoir r = 1..3, m
double release_value(int r, int d);                     // m3/s
double price_value(int k, int d);                       // scenario k = 1..6
double reference_value(int k, int d);                   // COR_PRICE.txt column k
double curve_value(int reservoir, int curve, int day);  // day 1..366
double typical_year_value(int k, int t);                // t = 1..3

// The population of the folder; member 1 is the rule of xinput.txt.
extern const std::vector<Values> RUN_POPULATION;
constexpr int RUN_PICKED = 1;

// The two summary files' names as rulesim writes them (GBK bytes) and as shown.
extern const char* const TYPICAL_YEAR_GBK;
extern const char* const MULTI_SCENARIO_GBK;
extern const char* const MULTI_SCENARIO_TEXT;  // content of the multi-scenario file

// Writes every input of a run into `dir`: My_NSGA2.txt, xinput.txt, the 28
// rulesim files, COR_PRICE.txt and history.csv.
void write_run_folder(const fs::path& dir);

// The names of the 24 series files.
std::vector<std::string> series_file_names();

// A record of a rulesim file: the numbers in shortest form, blank-separated,
// then a line feed and a zero byte.
std::string sim_record(const std::vector<double>& values);

// The text of a cascade description (`sample`, the sample cascade.toml) with
// one market scenario per weight in place of its own: demand levels rising
// from 5 by a quarter, so that the scenarios' revenues differ.
std::string with_scenarios(const std::string& sample, const std::vector<double>& weights);

// Writes stand-ins for vega, vega-lite and vega-embed into `dir` (a node_modules
// folder); each holds a source-map comment, and vega-embed's a "</script>".
void write_stub_runtime(const fs::path& dir);
extern const char* const STUB_EMBED_CODE;  // the part of the vega-embed stub kept as is

}  // namespace tools_test
