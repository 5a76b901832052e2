#include "report_run_folder.h"

#include <charconv>
#include <stdexcept>

#include "program_run.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

// Gives the fewest digits that read back as the same double. to_chars writes no terminating zero,
// so the string is cut at the returned end; 32 characters hold any double in this form.
std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The first argument of `value` depends on the width: a one-column file passes `which`, the
// scenario, while a wider file passes the column number, the reservoir, and ignores `which`. The
// level and release files are therefore the same for all six scenarios.
void write_series(const fs::path& file, int columns, double (*value)(int, int), int which) {
  std::string content;
  for (int r = 0; r < RUN_DAYS; ++r) {
    std::vector<double> record;
    for (int c = 1; c <= columns; ++c)
      record.push_back(value(columns == 1 ? which : c, day_of_record(r)));
    content += sim_record(record);
  }
  write_file(file, content);
}

// Drops the scenario so that output_value fits the signature write_series takes; the six output
// files are equal.
double output_by_day(int, int d) {
  return output_value(d);
}

}  // namespace

// Member 2 has lower f1 and f2 and a higher f3 than both others; member 1 has the highest f1.
const std::vector<Values> RUN_POPULATION = {
    {140.5, 88.25, 2.5}, {145.75, 85.0, 2.25}, {139.0, 80.0, 3.5}};
const char* const TYPICAL_YEAR_GBK = "\xCB\xAE\xC6\xBD\xC4\xEA\xD0\xA7\xD2\xE6\xB7\xD6\xCE\xF6.txt";
const char* const MULTI_SCENARIO_GBK =
    "\xB6\xE0\xC7\xE9\xBE\xB0\xBD\xE1\xB9\xFB\xB7\xD6\xCE\xF6.txt";
const char* const MULTI_SCENARIO_TEXT =
    "143.512\n85.2311\n3.41234\n\nPOWER_GENERATION(100GWH)=512.331\nPRICE_GAP_WITH_COR(%)=-1.23456";
// Differs from the stub that write_stub_runtime writes in the escaped slash: inside an HTML page a
// bare closing tag would end the script element early.
const char* const STUB_EMBED_CODE =
    "window.vegaEmbed = function () {}; var closing = '<\\/script>';";

int day_of_record(int r) {
  // 4263 is RUN_DAYS - 120: record 0 holds day 4263, record 119 day 4382, record 120 day 0 and
  // record 4382 day 4262.
  return r < 120 ? 4263 + r : r - 120;
}

double output_value(int d) {
  return 300.0 + (d % 1000) * 0.5;
}
double level_value(int r, int d) {
  return (r == 1 ? 350.0 : r == 2 ? 160.0 : 59.0) + (d % 400) * 0.05;
}
double release_value(int r, int d) {
  return 35.0 * r + (d % 2000) * 1.5;
}
double price_value(int k, int d) {
  return 0.188 + 0.01 * k + (d % 100) * 0.001;
}
double reference_value(int k, int d) {
  return 0.3 + 0.001 * k + (d % 50) * 0.0001;
}
double curve_value(int reservoir, int curve, int day) {
  // The day term reaches at most 3.66, less than the step of 5 between curves, so curves do not
  // overlap: reservoir 1 has 394.99 to 391.34 on curve 1 and starts curve 2 at 389.99.
  return (reservoir == 1 ? 400.0 : 200.0) - 5.0 * curve - day * 0.01;
}
double typical_year_value(int k, int t) {
  return 30.0 + k + t * 0.125;
}

std::string sim_record(const std::vector<double>& values) {
  std::string record;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) record += ' ';
    record += shortest(values[i]);
  }
  record += '\n';
  // Appended as a character, the zero byte counts towards the string's size and reaches the file:
  // {1.5, 2} gives "1.5 2", a line feed and the zero byte.
  record += '\0';
  return record;
}

// The names must stay in step with those write_run_folder builds; the order is scenario first,
// then kind.
std::vector<std::string> series_file_names() {
  std::vector<std::string> names;
  for (int k = 1; k <= 6; ++k) {
    for (const char* kind : {"PP", "Zup", "Qout", "PRICE"}) {
      names.push_back("sce" + std::to_string(k) + kind + ".txt");
    }
  }
  return names;
}

void write_run_folder(const fs::path& dir) {
  write_file(dir / "My_NSGA2.txt", population_text(RUN_POPULATION));
  write_file(dir / "xinput.txt", gene_file_text(RUN_PICKED));
  for (int k = 1; k <= 6; ++k) {
    const std::string prefix = "sce" + std::to_string(k);
    write_series(dir / (prefix + "PP.txt"), 1, output_by_day, k);
    write_series(dir / (prefix + "Zup.txt"), 3, level_value, k);
    write_series(dir / (prefix + "Qout.txt"), 3, release_value, k);
    write_series(dir / (prefix + "PRICE.txt"), 1, price_value, k);
  }
  std::string reference;
  for (int d = 0; d < RUN_DAYS; ++d) {
    for (int k = 1; k <= 6; ++k)
      reference += shortest(reference_value(k, d)) + (k < 6 ? "\t" : "\n");
  }
  write_file(dir / "COR_PRICE.txt", reference);
  for (int reservoir = 1; reservoir <= 2; ++reservoir) {
    std::string curves;
    for (int day = 1; day <= 366; ++day) {
      curves += sim_record({curve_value(reservoir, 1, day), curve_value(reservoir, 2, day),
                            curve_value(reservoir, 3, day), curve_value(reservoir, 4, day)});
    }
    write_file(dir / (reservoir == 1 ? "rule_curves.txt" : "rule_curves2.txt"), curves);
  }
  std::string typical;
  for (int k = 1; k <= 6; ++k) {
    typical +=
        sim_record({typical_year_value(k, 1), typical_year_value(k, 2), typical_year_value(k, 3)});
  }
  write_file(dir / TYPICAL_YEAR_GBK, typical);
  write_file(dir / MULTI_SCENARIO_GBK, std::string(MULTI_SCENARIO_TEXT) + '\0');
  // Columns in another order than the report lists them, and one more. The
  // last row sums up the first front of RUN_POPULATION (candidates 0 and 1).
  write_file(dir / "history.csv",
             "# reference point (normalised): 1.1 1.1 1.1\n"
             "# normalisation: f1/200, f2/200, f3/100\n"
             "hypervolume,generation,evaluations,seconds,front_size,best_revenue,best_guarantee,"
             "least_spill,note\n"
             "0.5,0,200,0.25,1,140,80,3.5,0\n"
             "0.625,1,600,0.5,3,145.5,88,2.5,0\n"
             "0.75,2,1000,0.75,2,145.75,88.25,2.25,0\n");
}

std::string with_scenarios(const std::string& sample, const std::vector<double>& weights) {
  const std::string table = "[[scenario]]\n";
  const std::size_t first = sample.find(table);
  const std::size_t end = sample.find("\n[", sample.rfind(table) + table.size());
  if (first == std::string::npos || end == std::string::npos) {
    throw std::runtime_error("the sample description has no [[scenario]] tables");
  }
  std::string tables;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    tables += table + "weight = " + shortest(weights[k]) +
              "\ndemand_level = " + shortest(5.0 + 0.25 * static_cast<double>(k)) + "\n\n";
  }
  return sample.substr(0, first) + tables + sample.substr(end + 1);
}

void write_stub_runtime(const fs::path& dir) {
  const std::pair<const char*, std::string> files[] = {
      {"vega/build", "window.vega = {version: 'stub'};\n//# sourceMappingURL=vega.min.js.map\n"},
      {"vega-lite/build", "window.vegaLite = {version: 'stub'};\n//# sourceMappingURL=x.map\n"},
      {"vega-embed/build",
       "window.vegaEmbed = function () {}; var closing = '</script>';\n"
       "//# sourceMappingURL=vega-embed.min.js.map\n"},
  };
  // Paired with `files` by index, so both lists must keep the same order.
  const char* names[] = {"vega.min.js", "vega-lite.min.js", "vega-embed.min.js"};
  for (int i = 0; i < 3; ++i) {
    fs::create_directories(dir / files[i].first);
    write_file(dir / files[i].first / names[i], files[i].second);
  }
}

}  // namespace tools_test
