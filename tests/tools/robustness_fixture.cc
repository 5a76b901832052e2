/*
 * Makes up a robustness file that fits a run folder's own population. write_fixture_robustness
 * reads the candidates and the data fingerprint, picks the historical revenue leader as the
 * fragile one, and hands both to the row and header builders before writing their text. The
 * spreads are fixed fractions of each value's range over the candidates, so the same folder gives
 * the same rows.
 */
#include "robustness_fixture.h"

#include <algorithm>
#include <fstream>

#include "data_fingerprint.h"
#include "exact_results.h"
#include "population_file.h"

namespace tools_test {

std::vector<cascade::RobustnessRow> fixture_robustness_rows(
    const std::vector<int>& positions, const std::vector<std::array<double, 3>>& historical,
    std::size_t fragile, bool with_share) {
  // The range of each value scales its spreads. The floor of 1e-3 keeps them above zero when the
  // candidates agree in a value or there is only one; `historical` needs at least one entry.
  std::array<double, 3> range{};
  for (int k = 0; k < 3; ++k) {
    const auto [low, high] =
        std::minmax_element(historical.begin(), historical.end(),
                            [k](const auto& a, const auto& b) { return a[k] < b[k]; });
    range[k] = std::max((*high)[k] - (*low)[k], 1e-3);
  }
  std::vector<cascade::RobustnessRow> rows(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    cascade::RobustnessRow& row = rows[i];
    row.position = positions[i];
    for (int k = 0; k < 3; ++k) {
      const double r = range[k];
      // `historical` runs parallel to `positions`: index i, not the position number, links the
      // two.
      const double h = historical[i][k];
      // How far the candidate falls off over the records, in its worse direction.
      const double drop = (i == fragile && k == 0) ? 3.0 * r : 0.05 * r * (1 + i % 4);
      // Points towards the worse side, so one set of formulas serves values to be raised and
      // values to be lowered. With r = 10, h = 100, higher better and i = 0: drop 0.5, mean 99.5,
      // bad end 96.25, good end 101.5, worst 94.25.
      const double worse = cascade::higher_is_better(k) ? -1.0 : 1.0;
      cascade::ValueSpread& s = row.value[k];
      s.historical = h;
      s.mean = h + worse * drop;
      const double bad_end = s.mean + worse * (0.3 * r + 0.5 * drop);
      const double good_end = s.mean - worse * 0.2 * r;
      // The bad end is the low one only where higher is better, so the two are sorted to keep p10
      // below p90.
      s.p10 = std::min(bad_end, good_end);
      s.p90 = std::max(bad_end, good_end);
      s.worst = bad_end + worse * 0.2 * r;
      // The drop factor repeats every four rows; the term in i still tells those rows apart.
      s.sd = 0.25 * r + 0.1 * drop + 0.001 * static_cast<double>(i);
      s.regret = drop + 0.1 * r;
      s.max_regret = 2.0 * s.regret + 0.01 * static_cast<double>(k);
    }
    if (with_share) {
      // Shares run from 0.95 down to 0.55 and repeat every five rows. A fragile row 0 gets 0.35; a
      // fragile row 4 would get -0.05 and is held at 0.
      row.share_meeting = std::clamp(
          0.95 - 0.1 * static_cast<double>(i % 5) - (i == fragile ? 0.6 : 0.0), 0.0, 1.0);
    }
  }
  return rows;
}

cascade::RobustnessRun fixture_robustness_run(std::uint32_t fingerprint,
                                              const std::string& require) {
  cascade::RobustnessRun run;
  run.version = "1.0.0";
  run.front = "My_NSGA2.txt";
  run.records = 40;
  run.method = "bootstrap";
  run.seed = 7;
  run.inflow_scale = 0.9;
  run.spread = 1.0;
  run.require = require;
  run.fingerprint = fingerprint;
  return run;
}

std::optional<std::string> write_fixture_robustness(const std::filesystem::path& dir,
                                                    const std::string& require) {
  std::vector<cascade::Candidate> population;
  if (auto error = cascade::read_population_file(dir / "My_NSGA2.txt", population)) return error;
  cascade::ExactResults exact;
  bool there = false;
  if (auto error = cascade::read_exact_results(dir / "My_NSGA2.exact.csv", exact, there))
    return error;
  std::uint32_t fingerprint = 0;
  if (auto error = cascade::data_fingerprint(dir, fingerprint)) return error;
  std::vector<int> positions;
  std::vector<std::array<double, 3>> historical;
  for (std::size_t i = 0; i < population.size(); ++i) {
    positions.push_back(population[i].position);
    // Exact values are matched by index, so the exact file must list the candidates in the
    // population's order.
    historical.push_back(there ? exact.candidates[i].values : population[i].values);
  }
  // On equal revenues max_element returns the first candidate.
  const auto best = std::max_element(historical.begin(), historical.end(),
                                     [](const auto& a, const auto& b) { return a[0] < b[0]; });
  // The shares follow `require`, so rows carry them only when the header names thresholds.
  const auto rows = fixture_robustness_rows(
      positions, historical, static_cast<std::size_t>(best - historical.begin()), !require.empty());
  std::ofstream out(dir / cascade::ROBUSTNESS_FILE, std::ios::binary);
  out << cascade::robustness_text(fixture_robustness_run(fingerprint, require), rows);
  if (!out) return (dir / cascade::ROBUSTNESS_FILE).string() + ": cannot be written";
  return std::nullopt;
}

}  // namespace tools_test
