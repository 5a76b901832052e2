// robustness.csv for tests of the report: rows whose spreads are made up from
// each candidate's historical values, so that every column tells candidates
// and values apart, and one chosen candidate fares badly over the records in
// its revenue while it is the best on the historical record.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "robustness_file.h"

namespace tools_test {

// The rows of the candidates at `positions` with the historical values
// `historical` (revenue, guarantee, spill). `fragile` is the index of the
// candidate whose revenue drops far over the records; `with_share` gives every
// row a share of records meeting the thresholds.
std::vector<cascade::RobustnessRow> fixture_robustness_rows(
    const std::vector<int>& positions, const std::vector<std::array<double, 3>>& historical,
    std::size_t fragile, bool with_share);

// The run's header lines: 40 bootstrap records of seed 7, inflows scaled by
// 0.9, and the thresholds `require` ("" for none).
cascade::RobustnessRun fixture_robustness_run(std::uint32_t fingerprint,
                                              const std::string& require);

// Writes robustness.csv into the run folder `dir` for the candidates of its
// My_NSGA2.txt (their exact values when My_NSGA2.exact.csv is there), on the
// fingerprint of its data set; the candidate with the highest historical
// revenue is the fragile one. A one-line message on failure.
std::optional<std::string> write_fixture_robustness(const std::filesystem::path& dir,
                                                    const std::string& require);

}  // namespace tools_test
