/*
 * Builds the rulesim tests' input as text in memory, runs the program on it and takes its output
 * apart again. Curves and daily series are computed from fixed formulas and formatted by one
 * six-decimal helper, so a given variant yields the same text on each call. A test writes that
 * text and a rule into a folder, runs rulesim there, then splits the result files into records and
 * compares them with numbers formatted the same way. No state is kept between calls.
 */
#include "rulesim_harness.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace rulesim_test {

namespace {

// Twelve years of days with three leap days: 12 * 365 + 3 = 4383. The market series are one row
// longer, and the loader needs these exact counts.
constexpr int DAYS = 4383;
constexpr int MARKET_DAYS = 4384;

// Deterministic noise in [0, 1) for day s; `salt` picks an independent stream.
double noise(int s, double salt) {
  const double x = std::sin(s * 12.9898 + salt * 78.233) * 43758.5453;
  // Subtracting the floor also brings negative products into range: -0.25 becomes 0.75.
  return x - std::floor(x);
}

// A yearly sine between -1 and 1 that crosses zero upwards at day `shift` and peaks about 91 days
// later.
double season(int s, double shift) {
  return std::sin(2 * std::numbers::pi * (s - shift) / 365.25);
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// A station curve of `points` rows: x_i = x0 + dx * i and y = f(i / (points - 1)).
std::string curve(int points, double x0, double dx, const std::function<double(double)>& y) {
  std::string text;
  for (int i = 0; i < points; ++i) {
    // The divisor makes the last row hit f(1) exactly, so `points` must be at least 2. For
    // TGRZV.txt, row 16 is 1500 + 16 * 250 = 5500 with level 340 + 65 = 405.
    text += number(x0 + dx * i) + "\t" + number(y(i / double(points - 1))) + "\n";
  }
  return text;
}

std::string daily(int rows, const std::function<std::string(int)>& row) {
  std::string text;
  for (int s = 0; s < rows; ++s) text += row(s) + "\n";
  return text;
}

// Each TGRZQ table starts at its reservoir's lowest TGRZV level and reaches at least the highest:
// 340..412 for 340..405, 150..210 for 150..205, and 55..85 for both. Keep that cover when changing
// a step or a row count.
std::map<std::string, std::string> station_curves() {
  return {
      // Reservoir 1: storage 1500..5500 -> level 340..405, concave.
      {"TGRZV.txt", curve(17, 1500, 250, [](double t) { return 340 + 65 * std::sqrt(t); })},
      {"TGRZQ.txt", curve(10, 340, 8, [](double t) { return 3000 + 7200 * t; })},
      {"TGRZQDOWN.txt", curve(11, 0, 2000, [](double t) { return 150 + 8 * std::sqrt(t); })},
      {"TGRXZ.txt", curve(14, 180, 10, [](double t) { return 1200 + 780 * t; })},
      // Reservoir 2: storage 500..5000 -> level 150..205.
      {"TGRZV_2.txt", curve(46, 500, 100, [](double t) { return 150 + 55 * std::pow(t, 0.9); })},
      {"TGRZQ_2.txt", curve(16, 150, 4, [](double t) { return 2000 + 7500 * t; })},
      {"TGRZQDOWN_2.txt", curve(11, 0, 1500, [](double t) { return 76 + 8 * t; })},
      {"TGRXZ_2.txt", curve(11, 60, 10, [](double t) { return 700 + 600 * t; })},
      // Reservoir 3: storage 100..740 -> level 55..85.
      {"TGRZV_3.txt", curve(33, 100, 20, [](double t) { return 55 + 30 * t; })},
      {"TGRZQ_3.txt", curve(6, 55, 6, [](double t) { return 1500 + 7500 * t; })},
      {"TGRZQDOWN_3.txt", curve(11, 0, 2000, [](double t) { return 40 + 6 * t; })},
      {"TGRXZ_3.txt", curve(14, 5, 3, [](double t) { return 100 + 260 * t; })},
  };
}

}  // namespace

std::map<std::string, std::string> fixture_data_set(int variant) {
  std::map<std::string, std::string> files = station_curves();
  // The variant shifts each noise stream. Within one variant the series use separate streams, 1 to
  // 5 and 7 to 12, so their noise is not shared.
  const double salt = variant;
  const double wet = 1.0 + 0.15 * variant;
  // For variant 0 the inflow stays between 80 and 1200, since 560 - 480 is still positive; `wet`
  // scales this range.
  files["qintenday.txt"] = daily(DAYS, [&](int s) {
    return number(wet * (560 + 480 * season(s, 30) + 160 * noise(s, 1 + salt)));
  });
  files["intervalflow.txt"] = daily(DAYS, [&](int s) {
    return number(60 + 40 * season(s, 45) + 20 * noise(s, 2 + salt)) + "\t" +
           number(30 + 15 * season(s, 60) + 10 * noise(s, 3 + salt));
  });
  files["SX.txt"] = daily(MARKET_DAYS, [&](int s) {
    return number(1.0 + 0.5 * season(2 * s, 0) + 0.2 * noise(s, 4 + salt));
  });
  files["GZB.txt"] = daily(MARKET_DAYS, [&](int s) {
    return number(0.8 + 0.4 * season(s, 90) + 0.8 * noise(s, 5 + salt));
  });
  files["COR_PRICE.txt"] = daily(DAYS, [&](int s) {
    std::string row;
    // Each column has a higher base and a season 10 days later than the one before, so mixed-up
    // columns show in the results.
    for (int k = 1; k <= 6; ++k) {
      if (k > 1) row += "\t";
      row += number(0.22 + 0.025 * k + 0.03 * season(s, 10 * k) + 0.01 * noise(s, 6 + k + salt));
    }
    return row;
  });
  return files;
}

std::vector<double> fixture_genes() {
  std::vector<double> genes(48);
  for (int i = 0; i < 48; ++i) {
    // Held as the value its six-decimal text reads back as, so that text and
    // numbers describe the same rule exactly.
    genes[i] = std::strtod(number(std::fmod(0.137 + i * 0.618034, 1.0)).c_str(), nullptr);
  }
  // The formula stays below 1 and starts at 0.137, so both ends of the gene range have to be set
  // by hand.
  genes.front() = 0.0;
  genes.back() = 1.0;
  return genes;
}

std::string rule_text(const std::vector<double>& genes, const std::string& separator,
                      const std::string& tail) {
  std::string text;
  for (std::size_t i = 0; i < genes.size(); ++i) {
    if (i > 0) text += separator;
    // Six decimals lose nothing for the fixture genes, which were read back from such text.
    text += number(genes[i]);
  }
  return text + tail;
}

void write_files(const fs::path& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) write_file(dir / name, content);
}

ProgramRun run_rulesim(const fs::path& dir) {
  return cascade::testing::run_program(RULESIM_BINARY, {}, dir);
}

ProgramRun run_rulesim(const fs::path& dir, const std::vector<std::string>& args) {
  return cascade::testing::run_program(RULESIM_BINARY, args, dir);
}

// Written as byte escapes, so the names do not depend on the encoding of the source file. The dot
// is no hex digit and so ends the last escape.
const char* const TYPICAL_YEAR_NAME =
    "\xCB\xAE\xC6\xBD\xC4\xEA\xD0\xA7\xD2\xE6\xB7\xD6\xCE\xF6.txt";
const char* const MULTI_SCENARIO_NAME =
    "\xB6\xE0\xC7\xE9\xBE\xB0\xBD\xE1\xB9\xFB\xB7\xD6\xCE\xF6.txt";

std::vector<std::string> result_file_names() {
  std::vector<std::string> names;
  // Six scenarios with four kinds each give 24 names; the four below make 28.
  for (int k = 1; k <= 6; ++k) {
    for (const char* kind : {"PP", "Zup", "Qout", "PRICE"}) {
      names.push_back("sce" + std::to_string(k) + kind + ".txt");
    }
  }
  for (const char* name :
       {TYPICAL_YEAR_NAME, MULTI_SCENARIO_NAME, "rule_curves.txt", "rule_curves2.txt"}) {
    names.push_back(name);
  }
  return names;
}

bool split_records(const std::string& content, std::vector<std::string>& records,
                   std::string& problem) {
  records.clear();
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t lf = content.find('\n', start);
    const std::size_t nul = content.find('\0', start);
    // A zero byte before the line feed counts as a missing line feed. In "1 2\n\0" the line feed
    // is at 3 and the zero byte at 4, so the record is "1 2" and the next starts at 5.
    if (lf == std::string::npos || nul < lf) {
      problem = "record " + std::to_string(records.size() + 1) + " lacks its line feed";
      return false;
    }
    // Also catches a file that ends right after a line feed, where `nul` is npos. Records split
    // off before the fault stay in `records`.
    if (nul != lf + 1) {
      problem = "line feed of record " + std::to_string(records.size() + 1) +
                " is not followed by a zero byte";
      return false;
    }
    records.push_back(content.substr(start, lf - start));
    start = nul + 1;
  }
  return true;
}

std::string g_record(std::initializer_list<double> values) {
  std::string record;
  char buf[64];
  for (double v : values) {
    if (!record.empty()) record += ' ';
    // Six significant digits: 1234.5678 gives 1234.57, so differences beyond them do not show.
    std::snprintf(buf, sizeof buf, "%g", v);
    record += buf;
  }
  return record;
}

}  // namespace rulesim_test
