// Helpers for running the rulesim program end to end: a small but lively data
// set, a throw-away run folder, the program run in it, and its files read back.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"

namespace rulesim_test {

namespace fs = std::filesystem;

// File name -> content of every file of the fixture data set, with the exact
// row counts the loader needs. `variant` 0 is the reference set; any other
// value changes the daily series (inflows, market series, reference prices)
// and leaves the station curves alone.
std::map<std::string, std::string> fixture_data_set(int variant = 0);

// The fixture rule: 48 genes in [0, 1] (the first is 0, the last is 1).
std::vector<double> fixture_genes();

// The genes as xinput.txt text: `separator` between numbers, `tail` after the last.
std::string rule_text(const std::vector<double>& genes, const std::string& separator,
                      const std::string& tail = "\n");

using cascade::testing::entry_names;
using cascade::testing::ProgramRun;
using cascade::testing::read_file;
using cascade::testing::TempDir;
using cascade::testing::write_file;

void write_files(const fs::path& dir, const std::map<std::string, std::string>& files);

// Runs the rulesim program with `dir` as its working directory, without
// arguments or with `args`.
ProgramRun run_rulesim(const fs::path& dir);
ProgramRun run_rulesim(const fs::path& dir, const std::vector<std::string>& args);

// The 28 result files in the order the program writes them.
std::vector<std::string> result_file_names();
extern const char* const TYPICAL_YEAR_NAME;    // GBK bytes + ".txt"
extern const char* const MULTI_SCENARIO_NAME;  // GBK bytes + ".txt"

// Splits a file into records, each of which must end with a line feed and one
// zero byte. Returns false (and the reason) when the content is not exactly a
// sequence of such records, e.g. a line feed without its zero byte or a stray
// zero byte.
bool split_records(const std::string& content, std::vector<std::string>& records,
                   std::string& problem);

// A record as the program writes it: the numbers in the default stream form of
// a double, which is the %g conversion, separated by blanks.
std::string g_record(std::initializer_list<double> values);

}  // namespace rulesim_test
