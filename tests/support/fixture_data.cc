/*
 * Builds a synthetic data set in memory from straight tables and sine waves, and writes it out in
 * the text form of the data files. Nothing in the data is random, so repeated calls with the same
 * description give the same values. Scenarios, reservoirs and zones are counted from 1, which
 * leaves slot 0 of the price series unused. Seeded random rules, the built-in solvers and
 * temporary folders complete what the tests need.
 */
#include "fixture_data.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

namespace cascade::testing {

// For n = 17 from (0, 300) to (8000, 492), point 1 has f = 1/16 and lies at (500, 312). A single
// point takes f = 0, since i / (n - 1) would divide zero by zero. The table's arrays must have
// room for n points.
CurveTable straight_table(int n, double x0, double y0, double x1, double y1) {
  CurveTable t;
  t.n = n;
  for (int i = 0; i < n; ++i) {
    const double f = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
    t.x[i] = x0 + f * (x1 - x0);
    t.y[i] = y0 + f * (y1 - y0);
  }
  return t;
}

CascadeData fixture_data() {
  return fixture_data(built_in_description());
}

CascadeData fixture_data(const CascadeDescription& description) {
  CascadeData d;
  d.description = description;
  d.days = period_days(description.period);
  const int days = d.days, scenarios = description.scenario_count();
  for (DailySeries* series : {&d.inflow_1, &d.local_inflow_2, &d.local_inflow_3}) {
    series->assign(days, 0.0);
  }
  // These two series have one value more than there are days, and the last loop below fills them
  // up to and including index `days`.
  d.sx.assign(days + 1, 0.0);
  d.gzb.assign(days + 1, 0.0);
  d.cor_price.assign(scenarios + 1, DailySeries(days, 0.0));
  // Storage -> level: reservoir 1 reaches 391.8 m near 3815 (10^6 m3).
  d.storage_level_1 = straight_table(17, 0.0, 300.0, 8000.0, 492.0);
  d.storage_level_2 = straight_table(46, 0.0, 120.0, 5000.0, 261.0);
  d.storage_level_3 = straight_table(33, 0.0, 40.0, 800.0, 123.0);
  d.release_limit_1 = straight_table(10, 340.0, 2000.0, 410.0, 12000.0);
  d.release_limit_2 = straight_table(16, 150.0, 1500.0, 210.0, 9000.0);
  d.release_limit_3 = straight_table(6, 50.0, 800.0, 90.0, 6000.0);
  d.tailwater_1 = straight_table(11, 0.0, 190.0, 20000.0, 215.0);
  d.tailwater_2 = straight_table(11, 0.0, 80.0, 20000.0, 100.0);
  d.tailwater_3 = straight_table(11, 0.0, 48.0, 20000.0, 60.0);
  d.output_limit_1 = straight_table(14, 100.0, 1000.0, 220.0, 2200.0);
  d.output_limit_2 = straight_table(11, 60.0, 500.0, 130.0, 1300.0);
  d.output_limit_3 = straight_table(14, 10.0, 60.0, 40.0, 300.0);
  for (int s = 0; s < days; ++s) {
    const double season = std::sin(2.0 * M_PI * s / 365.25);
    // This factor swings between 0.8 and 1.2 over 3.7 years, so neighbouring years differ. The
    // inflow of reservoir 1 stays positive: at least 300 * 0.8 = 240 and at most 2100 * 1.2 =
    // 2520.
    const double year = 1.0 + 0.2 * std::sin(2.0 * M_PI * s / (365.25 * 3.7));
    d.inflow_1[s] = (1200.0 + 900.0 * season) * year;
    d.local_inflow_2[s] = 80.0 + 40.0 * season;
    d.local_inflow_3[s] = 20.0 + 10.0 * season;
    // Each scenario lies 0.01 above the one before. The lowest price is 0.25 + 0.01 - 0.02 = 0.24,
    // so dividing by a reference price is possible on every day.
    for (int k = 1; k <= scenarios; ++k) d.cor_price[k][s] = 0.25 + 0.01 * k + 0.02 * season;
  }
  for (int s = 0; s <= days; ++s) {
    d.sx[s] = 5.0 + 2.0 * std::sin(2.0 * M_PI * s / 97.0);
    d.gzb[s] = 0.9 + 0.5 * std::cos(2.0 * M_PI * s / 61.0);
  }
  return d;
}

namespace {

void write_table(const std::filesystem::path& path, const CurveTable& t) {
  std::ofstream out(path);
  // Seventeen significant digits are enough for a double to come back unchanged when the text is
  // read again.
  out.precision(17);
  for (int i = 0; i < t.n; ++i) out << t.x[i] << '\t' << t.y[i] << '\n';
}

void write_series(const std::filesystem::path& path, const std::vector<double>& v) {
  std::ofstream out(path);
  out.precision(17);
  for (double x : v) out << x << '\n';
}

}  // namespace

// The folder must exist already, as opening a file does not create it.
void write_data_set(const CascadeData& d, const std::filesystem::path& dir) {
  write_table(dir / "TGRZQ.txt", d.release_limit_1);
  write_table(dir / "TGRZQ_2.txt", d.release_limit_2);
  write_table(dir / "TGRZQ_3.txt", d.release_limit_3);
  write_table(dir / "TGRXZ.txt", d.output_limit_1);
  write_table(dir / "TGRXZ_2.txt", d.output_limit_2);
  write_table(dir / "TGRXZ_3.txt", d.output_limit_3);
  write_table(dir / "TGRZV.txt", d.storage_level_1);
  write_table(dir / "TGRZV_2.txt", d.storage_level_2);
  write_table(dir / "TGRZV_3.txt", d.storage_level_3);
  write_table(dir / "TGRZQDOWN.txt", d.tailwater_1);
  write_table(dir / "TGRZQDOWN_2.txt", d.tailwater_2);
  write_table(dir / "TGRZQDOWN_3.txt", d.tailwater_3);
  write_series(dir / "qintenday.txt", d.inflow_1);
  write_series(dir / "SX.txt", d.sx);
  write_series(dir / "GZB.txt", d.gzb);
  std::ofstream flow(dir / "intervalflow.txt");
  flow.precision(17);
  for (int s = 0; s < d.days; ++s) {
    flow << d.local_inflow_2[s] << '\t' << d.local_inflow_3[s] << '\n';
  }
  std::ofstream price(dir / "COR_PRICE.txt");
  price.precision(17);
  // Slot 0 is not a scenario and is not written, so six scenarios come from a list of seven and
  // give six columns per day.
  const int scenarios = static_cast<int>(d.cor_price.size()) - 1;
  for (int s = 0; s < d.days; ++s) {
    for (int k = 1; k <= scenarios; ++k) {
      price << d.cor_price[k][s] << (k < scenarios ? '\t' : '\n');
    }
  }
}

std::vector<DecisionVector> random_rules(int count, unsigned seed) {
  // One generator runs through all rules in turn, so a larger count with the same seed begins with
  // the same rules.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> gene(0.0, 1.0);
  std::vector<DecisionVector> rules(count);
  for (DecisionVector& rule : rules) {
    for (double& g : rule) g = gene(random);
  }
  return rules;
}

const SolverVariant& built_in_solver(int reservoir, int zone) {
  // Reservoirs are indexed by their number, but the zone solvers start at 0, so zone 1 is entry 0.
  return built_in_description().reservoir[reservoir].zone_solver[zone - 1];
}

std::vector<SolverVariant> built_in_solvers() {
  std::vector<SolverVariant> solvers;
  for (int r = 1; r <= 2; ++r) {
    for (int z = 1; z <= ZONES; ++z) solvers.push_back(built_in_solver(r, z));
  }
  return solvers;
}

std::filesystem::path fresh_temp_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("cascade_" + name + "_" + std::to_string(::getpid()));
  // The process number keeps test programs running side by side apart. A second call with the same
  // name in one process empties the first folder, so names must differ while both are in use.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace cascade::testing
