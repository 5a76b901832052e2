// rulereport end to end on hand-made run folders: the parts of the page, the
// data it carries, what it does with missing and malformed inputs, and that it
// refers to nothing on the network.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidate_results.h"
#include "cascade_description_file.h"
#include "chart_runtime.h"
#include "curve_knots.h"
#include "data_fingerprint.h"
#include "discovery_file.h"
#include "evaluation.h"
#include "exact_results.h"
#include "fast_evaluation.h"
#include "fixture_data.h"
#include "history_points.h"
#include "json_probe.h"
#include "market.h"
#include "page_assets.h"
#include "page_model_script.h"
#include "program_run.h"
#include "records_file.h"
#include "report_discovery.h"
#include "report_page.h"
#include "report_run_folder.h"
#include "robustness_file.h"
#include "robustness_fixture.h"
#include "scenario_discovery.h"
#include "text_number.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

const std::vector<std::string> ALL_CHARTS = {
    "front-scatter", "front-pairs", "curves-1",      "curves-2",   "levels-1",
    "levels-2",      "levels-3",    "output",        "release-1",  "release-2",
    "release-3",     "price",       "typical-chart", "history-hv", "history-front"};

std::string chart_div(const std::string& id) {
  return "<div class=\"chart\" id=\"" + id + "\">";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The <section id="..."> element of the page.
std::string section(const std::string& html, const std::string& id) {
  const std::size_t start = html.find("<section id=\"" + id + "\">");
  if (start == std::string::npos) return {};
  return html.substr(start, html.find("</section>", start) - start);
}

Json embedded_data(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t start = html.find(open) + open.size();
  return parse_json(std::string_view(html).substr(start, html.find("</script>", start) - start));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Everything in `page` that could make a browser reach out: addresses, and the
// attributes, style rules and script calls that load or send anything. Links
// within the page (href="#...") are fine.
std::vector<std::string> network_references(const std::string& page) {
  static const char* const NEEDLES[] = {
      "://",     "//cdn",          "src=",       "src =",     "url(",        "@import",
      "<link",   "<iframe",        "<img",       "<object",   "<embed",      "fetch(",
      "import(", "xmlhttprequest", "sendbeacon", "websocket", "eventsource", "new worker"};
  const std::string text = lower(page);
  std::vector<std::string> found;
  const auto quote = [&](std::size_t at) {
    const std::size_t from = at > 30 ? at - 30 : 0;
    return text.substr(from, 70);
  };
  for (const char* needle : NEEDLES) {
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
      found.push_back(quote(at));
    }
  }
  for (std::size_t at = text.find("href="); at != std::string::npos;
       at = text.find("href=", at + 1)) {
    std::size_t value = at + 5;
    if (value < text.size() && (text[value] == '"' || text[value] == '\'')) ++value;
    if (value >= text.size() || text[value] != '#') found.push_back(quote(at));
  }
  return found;
}

// Every "scheme://..." address in `code`, up to a quote, blank or bracket.
std::vector<std::string> addresses_in(const std::string& code) {
  std::vector<std::string> found;
  for (std::size_t at = code.find("://"); at != std::string::npos; at = code.find("://", at + 3)) {
    std::size_t start = at;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(code[start - 1]))) --start;
    const std::size_t end = code.find_first_of("\"'` )\n", at);
    found.push_back(code.substr(start, end - start));
  }
  return found;
}

class RuleReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    write_run_folder(run_.path());
    write_stub_runtime(runtime_.path());
  }
  ProgramRun report(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {run_.path().string(), "--runtime", runtime_.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(RULEREPORT_EXE, args, run_.path());
  }
  fs::path page_path() const { return run_.path() / "report.html"; }
  std::string page() const { return read_file(page_path()); }

  TempDir run_;
  TempDir runtime_;
};

TEST_F(RuleReportRun, CompleteFolderShowsEveryPart) {
  const ProgramRun run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, page_path().string() + "\n");
  EXPECT_TRUE(
      run.err.starts_with("rulereport: candidates not evaluated again, data files not found"))
      << run.err;
  const std::string html = page();
  for (const std::string& id : ALL_CHARTS) EXPECT_TRUE(contains(html, chart_div(id))) << id;
  // The folder holds no data set, so the candidates are not evaluated again;
  // that is the only note.
  EXPECT_EQ(html.find("class=\"note missing\""),
            html.find("class=\"note missing\" id=\"note-not-evaluated\""));
  EXPECT_TRUE(
      contains(section(html, "explorer"), "data files not found in the run folder: TGRZQ.txt"));
  EXPECT_TRUE(contains(section(html, "front"), "The rule of xinput.txt is candidate 1"));
  EXPECT_TRUE(contains(section(html, "inputs"), "all 24 found"));
  // The summary files are listed under their Chinese names.
  EXPECT_TRUE(contains(section(html, "inputs"), "水平年效益分析.txt"));
}

TEST_F(RuleReportRun, MissingInputsLeaveTheirPartsOutWithANote) {
  std::vector<std::string> all_series = series_file_names();
  struct Case {
    std::vector<std::string> remove;
    std::string section;
    std::string note;
    std::vector<std::string> gone;  // charts left out; all others stay
  };
  const Case cases[] = {
      {{"My_NSGA2.txt"}, "front", "My_NSGA2.txt was not found", {"front-scatter", "front-pairs"}},
      {{"xinput.txt"}, "front", "xinput.txt was not found: no rule is highlighted", {}},
      {{"rule_curves.txt"}, "rule-curves", "rule_curves.txt was not found", {"curves-1"}},
      {all_series,
       "daily",
       "none of the 24 series files",
       {"levels-1", "levels-2", "levels-3", "output", "release-1", "release-2", "release-3",
        "price"}},
      {{"COR_PRICE.txt"}, "daily", "reference prices (COR_PRICE.txt) were not found", {}},
      {{TYPICAL_YEAR_GBK},
       "typical-years",
       "水平年效益分析.txt (typical-year revenues) was not found",
       {"typical-chart"}},
      {{MULTI_SCENARIO_GBK}, "weighted", "多情景结果分析.txt (weighted results) was not found", {}},
      {{"history.csv"},
       "history",
       "The search kept no history (history.csv",
       {"history-hv", "history-front"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + ": " + c.note);
    TempDir run;
    fs::copy(run_.path(), run.path(), fs::copy_options::recursive);
    for (const std::string& name : c.remove) fs::remove(run.path() / name);
    const ProgramRun result =
        run_program(RULEREPORT_EXE, {".", "--runtime", runtime_.path().string()}, run.path());
    ASSERT_EQ(result.status, 0) << result.err;
    // A search without a history is no fault: the page notes it, the terminal does not.
    const bool quiet = c.section == "history";
    EXPECT_EQ(contains(result.err, "not found, left out of the report"), !quiet) << result.err;
    const std::string html = read_file(run.path() / "report.html");
    EXPECT_TRUE(contains(section(html, c.section), c.note)) << section(html, c.section);
    for (const std::string& id : ALL_CHARTS) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), id) != c.gone.end();
      EXPECT_EQ(contains(html, chart_div(id)), !gone) << id;
    }
  }
}

// A folder without any file of a run (the data set alone is not a run) gets
// no page: one line naming the folder and what was looked for.
TEST_F(RuleReportRun, FolderWithoutAnyInputWritesNoPage) {
  for (const bool with_data_set : {false, true}) {
    SCOPED_TRACE(with_data_set ? "data set only" : "empty");
    TempDir folder;
    if (with_data_set) write_data_set(fixture_data(), folder.path());
    const ProgramRun run =
        run_program(RULEREPORT_EXE, {"--runtime", runtime_.path().string()}, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("rulereport: " + folder.path().string() +
                                    " holds none of the files of a run (looked for My_NSGA2.txt, "
                                    "xinput.txt, rule_curves.txt"))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(folder.path() / "report.html"));
  }
}

TEST_F(RuleReportRun, EmbeddedDataMatchesTheFiles) {
  ASSERT_EQ(report().status, 0);
  const std::string html = page();
  const Json data = embedded_data(html);

  const Json& population = data["population"];
  ASSERT_EQ(population.items.size(), RUN_POPULATION.size());
  for (std::size_t i = 0; i < RUN_POPULATION.size(); ++i) {
    EXPECT_EQ(population[i]["position"].number, static_cast<double>(i));
    EXPECT_EQ(population[i]["revenue"].number, RUN_POPULATION[i][0]);
    EXPECT_EQ(population[i]["guarantee"].number, RUN_POPULATION[i][1]);
    EXPECT_EQ(population[i]["spill"].number, RUN_POPULATION[i][2]);
    EXPECT_EQ(population[i]["first"].flag, i != 2) << i;  // 2 is dominated by 0
    EXPECT_EQ(population[i]["picked"].flag, i == RUN_PICKED) << i;
  }

  // Daily series in day order; the operation's series are shared by all six
  // scenarios and held once, prices and reference prices once per scenario.
  const Json& series = data["series"];
  EXPECT_EQ(series.items.size(), 1u + 3u + 3u + 6u + 6u);
  const Json& first = data["scenarios"][0];
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("scenario " + std::to_string(k));
    const Json& s = data["scenarios"][k - 1];
    EXPECT_EQ(s["output"].number, first["output"].number);
    EXPECT_EQ(s["level"].numbers(), first["level"].numbers());
    EXPECT_EQ(s["release"].numbers(), first["release"].numbers());
    const std::vector<double> price = series[static_cast<std::size_t>(s["price"].number)].numbers();
    const std::vector<double> reference =
        series[static_cast<std::size_t>(s["reference"].number)].numbers();
    ASSERT_EQ(price.size(), static_cast<std::size_t>(RUN_DAYS));
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(RUN_DAYS));
    for (int d = 0; d < RUN_DAYS; ++d) {
      ASSERT_EQ(price[d], price_value(k, d)) << "day " << d;
      ASSERT_EQ(reference[d], reference_value(k, d)) << "day " << d;
    }
  }
  const auto day_series = [&](const Json& index) {
    return series[static_cast<std::size_t>(index.number)].numbers();
  };
  const std::vector<double> output = day_series(first["output"]);
  for (int d = 0; d < RUN_DAYS; ++d) ASSERT_EQ(output[d], output_value(d)) << "day " << d;
  for (int r = 1; r <= 3; ++r) {
    const std::vector<double> level = day_series(first["level"][r - 1]);
    const std::vector<double> release = day_series(first["release"][r - 1]);
    for (int d = 0; d < RUN_DAYS; ++d) {
      ASSERT_EQ(level[d], level_value(r, d)) << "reservoir " << r << " day " << d;
      ASSERT_EQ(release[d], release_value(r, d)) << "reservoir " << r << " day " << d;
    }
  }

  for (int reservoir = 1; reservoir <= 2; ++reservoir) {
    const Json& curves = data[reservoir == 1 ? "curves_1" : "curves_2"];
    for (int c = 1; c <= 4; ++c) {
      const std::vector<double> curve = curves[c - 1].numbers();
      ASSERT_EQ(curve.size(), 366u);
      for (int day = 1; day <= 366; ++day) {
        ASSERT_EQ(curve[day - 1], curve_value(reservoir, c, day))
            << reservoir << " " << c << " " << day;
      }
    }
  }
  for (int k = 1; k <= 6; ++k) {
    for (int t = 1; t <= 3; ++t) {
      EXPECT_EQ(data["typical_years"][k - 1][t - 1].number, typical_year_value(k, t));
    }
  }
  // The history's columns are found by name, whatever their order in the file.
  EXPECT_EQ(data["history"]["generation"].numbers(), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(data["history"]["hypervolume"].numbers(), (std::vector<double>{0.5, 0.625, 0.75}));
  EXPECT_EQ(data["history"]["front_size"].numbers(), (std::vector<double>{1, 3, 2}));
  EXPECT_EQ(data["history"]["least_spill"].numbers(), (std::vector<double>{3.5, 2.5, 2.25}));
  EXPECT_TRUE(contains(section(html, "history"), "reference point (normalised): 1.1 1.1 1.1"));

  // Model facts that the page shows come with the data, not as literals in
  // the markup: the script fills each <span data-fact> from the constants.
  const Json& constants = data["constants"];
  const cascade::CascadeDescription& built_in = cascade::built_in_description();
  EXPECT_EQ(constants["firm_output"].number, built_in.market.firm_output);
  EXPECT_EQ(constants["description"].text, "built-in");
  double weight_sum = 0.0;
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(constants["weights"][k - 1].number, built_in.scenario_weight(k));
    weight_sum += built_in.scenario_weight(k);
  }
  EXPECT_EQ(constants["weight_sum"].number, weight_sum);
  EXPECT_EQ(constants["genes"].number, cascade::GENE_COUNT);
  for (const char* name : {"firm_output", "weight_sum"}) {
    EXPECT_TRUE(contains(section(html, "weighted"), std::string("data-fact=\"") + name + "\""))
        << name;
  }

  // Tables show the numbers as the files write them.
  const std::string weighted = section(html, "weighted");
  for (const char* text : {"143.512", "85.2311", "3.41234", "512.331", "-1.23456"}) {
    EXPECT_TRUE(contains(weighted, std::string("<td>") + text + "</td>")) << text;
  }
  EXPECT_TRUE(contains(section(html, "typical-years"), "<td>32.375</td>"));
  EXPECT_TRUE(contains(section(html, "front"), "<td>145.750000</td>"));
}

// A long history is thinned to every n-th generation from the first, and the
// last, so that any history makes a page of bounded size; the page says which
// generations its charts show.
TEST_F(RuleReportRun, LongHistoryIsThinnedToABoundedPage) {
  ASSERT_EQ(report().status, 0);
  const std::size_t short_page = page().size();
  // The folder's history, lengthened before its last row, which sums up the
  // search's result: generation g reached after 200 (g + 1) evaluations.
  const std::string history = read_file(run_.path() / "history.csv");
  const std::size_t last = history.rfind('\n', history.size() - 2) + 1;
  std::string last_row = history.substr(last);
  const std::size_t generation_at = last_row.find(',') + 1;
  const std::size_t generation_end = last_row.find(',', generation_at);
  const std::string head = history.substr(0, history.find("\n0.5,0,") + 1);
  struct Case {
    std::size_t rows;
    double every;
    std::size_t shown;
    std::string note;  // empty: not thinned
  };
  const Case cases[] = {
      {2000, 1, 2000, ""},
      {2001, 2, 1001,
       "The charts show every 2nd of the 2,001 generations of history.csv, from the first, and "
       "the last (1,001 points); a page carries at most 2,001 generations of a history."},
      {100000, 50, 2001,
       "The charts show every 50th of the 100,000 generations of history.csv, from the first, "
       "and the last (2,001 points)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::string text = head;
    for (std::size_t g = 0; g + 1 < c.rows; ++g) {
      text += "0.5," + std::to_string(g) + "," + std::to_string(200 * (g + 1)) +
              ",0.25,12,60,10,0.5,0\n";
    }
    text += last_row.substr(0, generation_at) + std::to_string(c.rows - 1) +
            last_row.substr(generation_end);
    write_file(run_.path() / "history.csv", text);
    const ProgramRun run = report();
    ASSERT_EQ(run.status, 0) << run.err;
    // Thinning is no fault: the page says it, standard error does not.
    EXPECT_EQ(run.err.find("history"), std::string::npos) << run.err;
    const std::string html = page();
    const Json history_data = embedded_data(html)["history"];
    EXPECT_EQ(history_data["rows"].number, static_cast<double>(c.rows));
    EXPECT_EQ(history_data["every"].number, c.every);
    const std::vector<double> generations = history_data["generation"].numbers();
    ASSERT_EQ(generations.size(), c.shown);
    EXPECT_EQ(generations[1], c.every);
    EXPECT_EQ(generations.back(), static_cast<double>(c.rows - 1));
    EXPECT_EQ(history_data["hypervolume"].numbers().size(), c.shown);
    const std::string shown = section(html, "history");
    EXPECT_TRUE(contains(shown, chart_div("history-hv")));
    if (c.note.empty()) {
      EXPECT_FALSE(contains(shown, "id=\"history-thinned\"")) << shown;
    } else {
      EXPECT_TRUE(contains(shown, c.note)) << shown;
    }
    // 2,001 rows of eight numbers at most, whatever the history's length.
    EXPECT_LT(html.size(), short_page + 300000) << html.size();
  }
}

TEST(HistoryThinning, EveryNthRowFromTheFirstAndTheLast) {
  struct Case {
    std::size_t rows, every, shown;
  };
  const Case cases[] = {{0, 1, 0},       {1, 1, 1},       {2000, 1, 2000},
                        {2001, 2, 1001}, {4001, 3, 1335}, {4000, 2, 2001},
                        {6000, 3, 2001}, {5998, 3, 2000}, {2000000, 1000, 2001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const cascade::HistoryThinning thinning = cascade::history_thinning(c.rows);
    EXPECT_EQ(thinning.every, c.every);
    EXPECT_EQ(thinning.shown(), c.shown);
    std::vector<double> column(c.rows);
    for (std::size_t r = 0; r < c.rows; ++r) column[r] = static_cast<double>(r);
    const std::vector<double> shown = cascade::shown_rows(column, thinning);
    ASSERT_EQ(shown.size(), c.shown);
    if (c.rows == 0) continue;
    EXPECT_EQ(shown.back(), static_cast<double>(c.rows - 1));
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
      ASSERT_EQ(shown[i], static_cast<double>(i * c.every));
    }
  }
  EXPECT_EQ(cascade::thinning_text(cascade::history_thinning(2000000)),
            "every 1,000th of the 2,000,000 generations of history.csv, from the first, and the "
            "last (2,001 points)");
  EXPECT_EQ(cascade::grouped_number(999), "999");
  EXPECT_EQ(cascade::grouped_number(1234567), "1,234,567");
}

TEST_F(RuleReportRun, MalformedInputsStopTheReportWithTheFileNamed) {
  std::string short_levels;
  for (int r = 0; r < 10; ++r) short_levels += sim_record({390, 190, 70});
  std::string bad_price;
  for (int r = 0; r < RUN_DAYS; ++r)
    bad_price += r == 4 ? std::string("x1\n") + '\0' : sim_record({0.3});
  std::string short_curves;
  for (int day = 1; day <= 365; ++day) short_curves += sim_record({400, 395, 390, 385});
  const std::string population = population_text(RUN_POPULATION);
  struct Case {
    std::string file;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"sce2Zup.txt", short_levels,
       "sce2Zup.txt holds 30 numbers, expected 13149 (4383 records of 3)"},
      {"sce4PRICE.txt", bad_price, "sce4PRICE.txt, line 5: \"x1\" is not a number"},
      {"rule_curves2.txt", short_curves, "rule_curves2.txt holds 1460 numbers, expected 1464"},
      {TYPICAL_YEAR_GBK, sim_record({1, 2, 3, 4}),
       "水平年效益分析.txt holds 4 numbers, expected 18"},
      {MULTI_SCENARIO_GBK, "1\n2\n3\n\nPOWER(100GWH)=4\nPRICE_GAP_WITH_COR(%)=5",
       "多情景结果分析.txt, line 5: expected POWER_GENERATION(100GWH)=<number>, found "
       "\"POWER(100GWH)=4\""},
      {"history.csv",
       "# "
       "point\ngeneration,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill\n",
       "history.csv, line 2: the header has no column \"hypervolume\""},
      {"history.csv",
       "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
       "hypervolume\n"
       "0,200,0.5,10,1,2,3,0.5\n1,400,fast,10,1,2,3,0.5\n",
       "history.csv, line 3: seconds \"fast\" is not a number"},
      {"history.csv",
       "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
       "hypervolume\n1,2\n",
       "history.csv, line 2: 2 fields, the header names 8"},
      {"My_NSGA2.txt", population.substr(0, population.size() / 2), "My_NSGA2.txt is cut short"},
      {"xinput.txt", "0.5 0.5\n", "xinput.txt: number 3 (gene 2) is missing"},
      {"COR_PRICE.txt", "0.3 0.3 0.3 0.3 0.3 0.3\n",
       "COR_PRICE.txt holds 6 numbers, expected at least 26298"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir run;
    fs::copy(run_.path(), run.path(), fs::copy_options::recursive);
    write_file(run.path() / c.file, c.content);
    write_file(run.path() / "report.html", "an earlier report");
    const ProgramRun result =
        run_program(RULEREPORT_EXE, {".", "--runtime", runtime_.path().string()}, run.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("rulereport: " + run.path().string() + "/")) << result.err;
    EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(read_file(run.path() / "report.html"), "an earlier report");
  }
}

// An input that is a symbolic link to itself is no missing input: the report
// stops with the system's reason instead of leaving the file's sections out.
TEST_F(RuleReportRun, InputThatLinksToItselfIsNamedNotMissing) {
  const std::string loop = ": Too many levels of symbolic links";
  struct Case {
    std::string file;
    std::string message;  // after "rulereport: "
  };
  const Case cases[] = {
      {"My_NSGA2.txt", "cannot open <dir>/My_NSGA2.txt" + loop},
      {"history.csv", "cannot open <dir>/history.csv" + loop},
      {"sce5PP.txt", "cannot open <dir>/sce5PP.txt" + loop},
      {"xinput.txt", "The <dir>/xinput.txt can not be opened" + loop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir run;
    fs::copy(run_.path(), run.path(), fs::copy_options::recursive);
    fs::remove(run.path() / c.file);
    fs::create_symlink(c.file, run.path() / c.file);
    const ProgramRun result =
        run_program(RULEREPORT_EXE, {".", "--runtime", runtime_.path().string()}, run.path());
    std::string message = c.message;
    message.replace(message.find("<dir>"), 5, run.path().string());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "rulereport: " + message + "\n");
    EXPECT_FALSE(fs::exists(run.path() / "report.html"));
  }
}

TEST_F(RuleReportRun, RuntimeComesFromTheOptionThenTheEnvironment) {
  TempDir partial;
  write_stub_runtime(partial.path());
  fs::remove(partial.path() / "vega-lite/build/vega-lite.min.js");
  const std::string missing = (partial.path() / "vega-lite/build/vega-lite.min.js").string();

  const ProgramRun refused =
      run_program(RULEREPORT_EXE, {".", "--runtime", partial.path().string()}, run_.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "rulereport: the charting runtime is missing: " + missing +
                             " not found; install it with scripts/install_report_deps.sh\n");
  EXPECT_FALSE(fs::exists(page_path()));

  const std::string stub_env = "RULEREPORT_RUNTIME=" + runtime_.path().string();
  EXPECT_EQ(run_program(RULEREPORT_EXE, {"."}, run_.path(), {stub_env}).status, 0);
  const std::string partial_env = "RULEREPORT_RUNTIME=" + partial.path().string();
  EXPECT_EQ(run_program(RULEREPORT_EXE, {"."}, run_.path(), {partial_env}).status, 2);
  EXPECT_EQ(run_program(RULEREPORT_EXE, {".", "--runtime", runtime_.path().string()}, run_.path(),
                        {partial_env})
                .status,
            0);
}

TEST_F(RuleReportRun, BadOptionsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {".", "other"}, {"--out"}}) {
    const ProgramRun run = run_program(RULEREPORT_EXE, args, run_.path());
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_FALSE(fs::exists(page_path()));
  }
  // With the stand-in runtime, so that a machine without the installed one
  // still reaches the check of the folder.
  const ProgramRun no_folder = run_program(RULEREPORT_EXE, {"no-such-run"}, run_.path(),
                                           {"RULEREPORT_RUNTIME=" + runtime_.path().string()});
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_TRUE(contains(no_folder.err, "no-such-run does not exist")) << no_folder.err;
}

// With stand-ins for the libraries, nothing in the whole page may point at the
// network; the page also forbids itself every request.
TEST_F(RuleReportRun, PageRefersToNoNetworkAddress) {
  ASSERT_EQ(report({"--out", "page.html"}).status, 0);
  const std::string html = read_file(run_.path() / "page.html");
  EXPECT_EQ(network_references(html), std::vector<std::string>{});
  EXPECT_TRUE(
      contains(html, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"));
  // The runtime is inline, without its source-map comments, and its "</script>"
  // cannot end the element early: every script element closes exactly once.
  EXPECT_TRUE(contains(html, STUB_EMBED_CODE));
  EXPECT_TRUE(contains(html, "window.vegaLite = {version: 'stub'};"));
  EXPECT_FALSE(contains(html, "sourceMappingURL"));
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("<script"), 6u);
  EXPECT_EQ(count("</script>"), 6u);
}

// The page template's slots: each filled once with its text, the texts not
// searched for further slots, and a slot nothing fills refused rather than left
// out of the page unnoticed.
TEST(PageTemplate, FillsItsSlotsAndRefusesUnknownOnes) {
  EXPECT_EQ(cascade::fill_template("<p>{{a}}</p>{{b}}{{a}}", {{"a", "{{b}}"}, {"b", "B"}}),
            "<p>{{b}}</p>B{{b}}");
  EXPECT_EQ(cascade::fill_template("no slot {{ here", {}), "no slot {{ here");
  EXPECT_THROW(cascade::fill_template("<p>{{folder}}</p>", {{"title", "t"}}), std::logic_error);
}

TEST(ChartRuntimeText, InlinedCodeCannotCloseItsElement) {
  EXPECT_EQ(
      cascade::inline_script_text("a='</SCRIPT>';b=/<!--/;\n//# sourceMappingURL=a.map\nc=1;"),
      "a='<\\/SCRIPT>';b=/<\\!--/;\nc=1;");
}

// The libraries as installed by scripts/install_report_deps.sh: they are carried
// as they are, the page around them has no network reference, and the addresses
// inside them are only XML namespaces, schema, editor and documentation links
// (the page turns the editor link off and names no schema) and bare schemes.
TEST_F(RuleReportRun, InstalledRuntimeCarriesOnlyInertAddresses) {
  const fs::path installed = RULEREPORT_INSTALLED_RUNTIME;
  if (!fs::exists(installed / cascade::RUNTIME_FILES[0])) {
    GTEST_SKIP() << "charting runtime not installed (scripts/install_report_deps.sh)";
  }
  ASSERT_EQ(run_program(RULEREPORT_EXE, {".", "--runtime", installed.string()}, run_.path()).status,
            0);
  std::string html = page();
  const std::vector<std::string> inert = {"http://www.w3.org/", "https://vega.github.io/schema/",
                                          "https://vega.github.io/editor/", "https://github.com/"};
  const auto is_inert = [&](const std::string& address) {
    // Bare schemes: vega-embed's test for a chart given by address, and the data
    // loader's local-file prefix; the page gives its charts and data inline.
    if (address == "http://" || address == "https://" || address == "file://") return true;
    return std::any_of(inert.begin(), inert.end(),
                       [&](const std::string& prefix) { return address.starts_with(prefix); });
  };
  for (std::size_t i = 0; i < cascade::RUNTIME_FILES.size(); ++i) {
    SCOPED_TRACE(std::string(cascade::RUNTIME_FILES[i]));
    const std::string open = "<script data-runtime=\"" + std::to_string(i) + "\">\n";
    const std::size_t start = html.find(open);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = html.find("\n</script>", start + open.size());
    ASSERT_NE(end, std::string::npos);
    const std::string code = html.substr(start + open.size(), end - start - open.size());
    EXPECT_EQ(code, cascade::inline_script_text(read_file(installed / cascade::RUNTIME_FILES[i])));
    for (const std::string& address : addresses_in(code)) EXPECT_TRUE(is_inert(address)) << address;
    html.erase(start, end - start);
  }
  EXPECT_EQ(network_references(html), std::vector<std::string>{});
}

// ---------------------------------------------------------------- candidates evaluated again

// A run as the programs leave it on the fixture data set: a result file of
// five candidates whose values ruleeval computed, with its exact companion
// and the data set's fingerprint, candidate 1 picked as xinput.txt and
// simulated by rulesim.
class EvaluatedRun : public ::testing::Test {
 protected:
  static constexpr int MEMBERS = 5;

  void SetUp() override { make_run(); }
  // The run on the fixture data set of `description` (cascade.toml's text),
  // else of the built-in description.
  void make_run(const std::string& description = "") {
    cascade::CascadeDescription numbers = cascade::built_in_description();
    if (!description.empty()) {
      write_file(run_.path() / "cascade.toml", description);
      const auto failure = cascade::read_cascade_description(run_.path() / "cascade.toml", numbers);
      ASSERT_FALSE(failure) << failure->message;
    }
    write_data_set(cascade::testing::fixture_data(numbers), run_.path());
    write_stub_runtime(runtime_.path());
    std::string rules;
    for (int i = 0; i < MEMBERS; ++i) {
      for (const std::string& gene : gene_lines(i)) rules += gene + "\n";
    }
    write_file(run_.path() / "rules.txt", rules);
    const ProgramRun eval = run_program(RULEEVAL_EXE, {"rules.txt"}, run_.path());
    ASSERT_EQ(eval.status, 0) << eval.err;
    std::istringstream lines(eval.out);
    std::string text = "Problem ZDT1\n\n";
    std::vector<cascade::DecisionVector> genes(MEMBERS);
    std::vector<cascade::ResultParent> parents;
    for (int i = 0; i < MEMBERS; ++i) {
      cascade::ObjectiveVector o{};
      ASSERT_TRUE(lines >> o[0] >> o[1] >> o[2]) << eval.out;
      ruleeval_.push_back(o);
      text += member_block(i, gene_lines(i), {200.0 - o[0], 200.0 - o[1], o[2]});
      for (int g = 0; g < cascade::GENE_COUNT; ++g) genes[i][g] = std::stod(gene_lines(i)[g]);
      parents.push_back({genes[i], o});
    }
    write_file(run_.path() / "My_NSGA2.txt", text);
    std::uint32_t fingerprint = 0;
    ASSERT_EQ(cascade::data_fingerprint(run_.path(), fingerprint), std::nullopt);
    write_file(run_.path() / "My_NSGA2.exact.csv",
               cascade::exact_results_text(parents, "My_NSGA2.txt", fingerprint));
    fs::remove(run_.path() / "rules.txt");
    pick(1);
    const ProgramRun sim = run_program(RULESIM_EXE, {}, run_.path());
    ASSERT_EQ(sim.status, 0) << sim.out << sim.err;
  }
  void pick(int member) { write_file(run_.path() / "xinput.txt", gene_file_text(member)); }
  // Within a minute: an input that blocks its reader fails the test, not the suite.
  ProgramRun report(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {".", "--runtime", runtime_.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program_within(60, RULEREPORT_EXE, args, run_.path());
  }
  std::string page() const { return read_file(run_.path() / "report.html"); }

  TempDir run_;
  TempDir runtime_;
  std::vector<cascade::ObjectiveVector> ruleeval_;
};

TEST_F(EvaluatedRun, EmbeddedObjectivesEqualRuleevalsForEveryCandidate) {
  const ProgramRun run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string html = page();
  EXPECT_FALSE(contains(html, "id=\"alert-data-set\"")) << section(html, "explorer");
  EXPECT_FALSE(contains(html, "id=\"alert-simulation\""));
  EXPECT_FALSE(contains(html, "note-not-evaluated"));
  EXPECT_FALSE(contains(html, "class=\"note stale\""));
  const Json candidates = embedded_data(html)["candidates"];
  const std::vector<double> objectives = candidates["objectives"].numbers();
  ASSERT_EQ(objectives.size(), 3u * MEMBERS);
  for (int i = 0; i < MEMBERS; ++i) {
    for (int o = 0; o < 3; ++o) EXPECT_EQ(objectives[3 * i + o], ruleeval_[i][o]) << i << " " << o;
  }
  EXPECT_EQ(candidates["picked"].numbers(), std::vector<double>{1});
  EXPECT_EQ(candidates["differing"].items.size(), 0u);
  EXPECT_EQ(candidates["revenue"].items.size(), 6u * MEMBERS);
  // Guarantee and spill rates do not depend on the market: once per candidate,
  // and weighted over the six scenarios they give the objectives.
  for (int i = 0; i < MEMBERS; ++i) {
    ASSERT_EQ(candidates["guarantee"][i].kind, Json::Kind::number);
    ASSERT_EQ(candidates["spill"][i].kind, Json::Kind::number);
    double guarantee = 0.0;
    double spill = 0.0;
    for (int k = 1; k <= 6; ++k) {
      const double w = cascade::built_in_description().scenario_weight(k);
      guarantee = candidates["guarantee"][i].number * w + guarantee;
      spill = candidates["spill"][i].number * w + spill;
    }
    EXPECT_EQ(200.0 - guarantee, ruleeval_[i][1]);
    EXPECT_EQ(spill, ruleeval_[i][2]);
  }
  // The curves of candidate 1, decoded, lie within a millimetre of rulesim's.
  const std::vector<std::string> files = {"rule_curves.txt", "rule_curves2.txt"};
  for (int r = 0; r < 2; ++r) {
    std::string text = read_file(run_.path() / files[r]);
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::istringstream file(text);
    std::vector<std::vector<double>> written(4);
    for (int day = 1; day <= 366; ++day) {
      for (auto& curve : written) {
        double v = 0;
        ASSERT_TRUE(file >> v);
        curve.push_back(v);
      }
    }
    for (int c = 0; c < 4; ++c) {
      std::vector<long long> knots;
      for (const double k : candidates["curves"][1][r * 4 + c].numbers())
        knots.push_back(static_cast<long long>(k));
      const std::vector<double> levels = cascade::levels_from_knots(knots);
      ASSERT_EQ(levels.size(), 366u);
      for (int d = 0; d < 366; ++d) {
        ASSERT_NEAR(levels[d], written[c][d], 0.0015)
            << "reservoir " << r + 1 << " curve " << c + 1 << " day " << d + 1;
      }
    }
  }
}

TEST_F(EvaluatedRun, PageIsTheSameForAnyThreadCount) {
  ASSERT_EQ(report({"--threads", "1"}).status, 0);
  const std::string one = page();
  ASSERT_EQ(report({"--threads", "3"}).status, 0);
  EXPECT_EQ(page(), one);
  for (const char* bad : {"0", "two", "5000", ""}) {
    const ProgramRun refused = report({"--threads", bad});
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_TRUE(contains(refused.err, "--threads needs a whole number")) << refused.err;
  }
}

// The data set changed after the search: told by the fingerprint the search
// recorded, said at the top of the page and on standard error, and --strict
// fails. Without the exact file nothing can tell, and differences are only
// noted as those of the rounded genes.
TEST_F(EvaluatedRun, ChangedDataSetIsToldByItsFingerprint) {
  cascade::CascadeData changed = cascade::testing::fixture_data();
  for (double& q : changed.inflow_1) q *= 0.8;
  struct Case {
    const char* what;
    bool change_data;
    bool keep_exact_file;
    bool warned;  // of the data set
    const char* note;
    int strict_status;  // rulesim's files, run on the old data set, are flagged too
  };
  const Case cases[] = {
      {"the search's data set", false, true, false,
       "every candidate gives the values the search found, to the last bit", 0},
      {"a changed data set", true, true, true, "5 of 5 candidates give values other than", 1},
      {"rounded genes only", false, false, false,
       "the recomputed values are those of the rounded genes", 0},
      {"rounded genes only, changed data", true, false, false,
       "differ from the listed values for 5 of 5 candidates, by at most f1 ", 1},
  };
  const std::string exact = read_file(run_.path() / "My_NSGA2.exact.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data_set(c.change_data ? changed : cascade::testing::fixture_data(), run_.path());
    if (c.keep_exact_file) {
      write_file(run_.path() / "My_NSGA2.exact.csv", exact);
    } else {
      fs::remove(run_.path() / "My_NSGA2.exact.csv");
    }
    const ProgramRun run = report({"--strict"});
    EXPECT_EQ(run.status, c.strict_status) << run.err;
    const std::string html = page();
    EXPECT_TRUE(contains(section(html, "explorer"), c.note)) << section(html, "explorer");
    const std::size_t alert = html.find("id=\"alert-data-set\"");
    EXPECT_EQ(alert != std::string::npos, c.warned);
    EXPECT_EQ(contains(run.err,
                       "rulereport: warning: The data set in this folder is not the one "
                       "the search ran on. The fingerprint (CRC-32) of its data files "
                       "and cascade description is "),
              c.warned)
        << run.err;
    if (!c.warned) continue;
    EXPECT_LT(alert, html.find("<section id=\"inputs\">"));
    EXPECT_TRUE(contains(html, "5 of 5 candidates give other values than the search found"));
    EXPECT_EQ(embedded_data(html)["candidates"]["differing"].numbers(),
              (std::vector<double>{0, 1, 2, 3, 4}));
  }
}

// The page's own model: it carries the run's data files and description only
// when they are the ones the search used, and says why not otherwise.
TEST_F(EvaluatedRun, PageCarriesTheModelOnlyWithTheSearchsDataSet) {
  const bool built = cascade::PAGE_MODEL_SCRIPT[0] != '\0';
  cascade::CascadeData changed = cascade::testing::fixture_data();
  for (double& q : changed.inflow_1) q *= 0.8;
  struct Case {
    const char* what;
    const cascade::CascadeData* data;
    const char* removed;
    std::vector<std::string> options;
    const char* state;  // with a model build
    const char* note;
  };
  const cascade::CascadeData same = cascade::testing::fixture_data();
  const Case cases[] = {
      {"the search's data set", &same, nullptr, {}, "on", ""},
      {"asked to leave it out", &same, nullptr, {"--no-model"}, "absent", "rulereport --no-model"},
      {"a changed data set", &changed, nullptr, {}, "refused", "its fingerprint differs"},
      {"a data file missing", &same, "GZB.txt", {}, "refused", "lacks data files of the search"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data_set(*c.data, run_.path());
    if (c.removed) fs::remove(run_.path() / c.removed);
    const ProgramRun run = report(c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = page();
    const Json data = embedded_data(html);
    const Json& model = data["model"];
    const bool absent = !built && std::string(c.state) != "absent";
    EXPECT_EQ(model["state"].text, absent ? "absent" : c.state);
    EXPECT_TRUE(contains(model["note"].text, absent ? "built without em++" : c.note))
        << model["note"].text;
    const std::string open = "<script type=\"application/json\" id=\"model-files\">";
    const std::size_t start = html.find(open);
    ASSERT_EQ(start != std::string::npos, model["state"].text == "on");
    if (start == std::string::npos) continue;
    const std::size_t from = start + open.size();
    const Json carried =
        parse_json(std::string_view(html).substr(from, html.find("</script>", from) - from));
    EXPECT_EQ(carried["description"].text, "");
    const auto names = cascade::data_file_names(cascade::DataSetKind::search);
    ASSERT_EQ(carried["files"].members.size(), names.size());
    for (const std::string& name : names) {
      EXPECT_EQ(carried["files"][name].text, read_file(run_.path() / name)) << name;
    }
    EXPECT_TRUE(contains(html, "createCascadeModel"));
  }
}

// Without rulesim's files the daily and rule-curve sections of a page with the
// model keep their charts and the chooser of the rule shown: the model draws a
// candidate's operation in them. A page without the model shows notes alone.
TEST_F(EvaluatedRun, WithoutRulesimsFilesThePagesModelKeepsTheOperationCharts) {
  for (const std::string& name : series_file_names()) fs::remove(run_.path() / name);
  for (const char* name : {"rule_curves.txt", "rule_curves2.txt"}) fs::remove(run_.path() / name);
  const std::vector<std::string> charts = {"levels-1",  "levels-2",  "levels-3", "release-1",
                                           "release-2", "release-3", "output",   "price"};
  for (const bool without_model : {false, true}) {
    SCOPED_TRACE(without_model ? "--no-model" : "the model as built");
    const ProgramRun run =
        report(without_model ? std::vector<std::string>{"--no-model"} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = page();
    const bool on = embedded_data(html)["model"]["state"].text == "on";
    EXPECT_EQ(on, !without_model && cascade::PAGE_MODEL_SCRIPT[0] != '\0');
    const std::string daily = section(html, "daily");
    const std::string curves = section(html, "rule-curves");
    EXPECT_TRUE(contains(daily, "none of the 24 series files")) << daily;
    EXPECT_EQ(contains(daily, "<select id=\"daily-rule\">"), on) << daily;
    for (const std::string& id : charts) EXPECT_EQ(contains(daily, chart_div(id)), on) << id;
    // Every scenario of the description is offered: the model simulates them all.
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(contains(daily, "<option value=\"" + std::to_string(k) + "\" data-files=\"0\">"),
                on)
          << k;
    }
    for (const char* id : {"curves-1", "curves-2"}) {
      EXPECT_EQ(contains(curves, chart_div(id) + "<p class=\"note missing\">Reservoir "), on) << id;
    }
    EXPECT_TRUE(contains(curves, "rule_curves2.txt was not found.")) << curves;
  }
}

// An exact file left by another run is set aside with a warning, and the
// rounded genes are evaluated.
TEST_F(EvaluatedRun, ExactFileOfAnotherRunIsSetAside) {
  const std::string exact = read_file(run_.path() / "My_NSGA2.exact.csv");
  write_file(run_.path() / "My_NSGA2.exact.csv",
             exact.substr(0, exact.rfind('\n', exact.size() - 2) + 1));
  const ProgramRun run = report({"--strict"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err,
                       "rulereport: warning: My_NSGA2.exact.csv does not belong to "
                       "My_NSGA2.txt. "))
      << run.err;
  const std::string html = page();
  EXPECT_TRUE(contains(html, "id=\"alert-exact-file\""));
  EXPECT_TRUE(contains(html, "is of another run: it holds 4 candidates, the result file 5"));
  EXPECT_TRUE(contains(section(html, "explorer"), "those of the rounded genes"));
}

// A history left in the folder by another search (a search run since
// without --history) would show another run's convergence as this one's. Its
// last row sums up the first front of the search's result, so the history is
// set aside with a warning when that row is not the front of My_NSGA2.txt.
TEST_F(EvaluatedRun, HistoryOfAnotherSearchIsSetAside) {
  // The first front of the candidates, as the search measures it.
  int size = 0;
  cascade::ObjectiveVector ideal{1e300, 1e300, 1e300};
  for (const cascade::ObjectiveVector& o : ruleeval_) {
    const bool dominated = std::any_of(ruleeval_.begin(), ruleeval_.end(), [&](const auto& p) {
      return p[0] <= o[0] && p[1] <= o[1] && p[2] <= o[2] && p != o;
    });
    if (dominated) continue;
    ++size;
    for (int k = 0; k < 3; ++k) ideal[k] = std::min(ideal[k], o[k]);
  }
  const auto row = [](int generation, int front, double revenue, double guarantee, double spill) {
    char text[200];
    std::snprintf(text, sizeof text, "%d,%d,0.100,%d,%.6f,%.6f,%.6f,0.500000000\n", generation,
                  8 * (generation + 1), front, revenue, guarantee, spill);
    return std::string(text);
  };
  const std::string head =
      "# seed 1, population 5, generations 1\n"
      "generation,evaluations,seconds,front_size,best_revenue,best_guarantee,least_spill,"
      "hypervolume\n";
  const double revenue = 200.0 - ideal[0], guarantee = 200.0 - ideal[1], spill = ideal[2];
  const std::string fits = row(0, 1, 10.0, 20.0, 30.0) + row(1, size, revenue, guarantee, spill);
  const std::string file = (run_.path() / "history.csv").string();
  const std::string ends =
      "history.csv does not belong to My_NSGA2.txt. " + file + " ends with a first front ";
  struct Case {
    const char* what;
    std::string rows;
    std::string warning;  // after "rulereport: warning: "; empty for none
    bool exact = true;    // My_NSGA2.exact.csv is there
  };
  const Case cases[] = {
      {"this search's history", fits, ""},
      {"another search's best revenue", row(1, size, revenue + 0.5, guarantee, spill),
       ends + "whose best revenue is " + cascade::six_decimal_text(revenue + 0.5) +
           ", that of My_NSGA2.txt " + cascade::six_decimal_text(revenue) +
           ": it is the history of another search."},
      {"another search's least spill", row(1, size, revenue, guarantee, spill + 0.25),
       ends + "whose least spill rate is "},
      {"another search's front size", row(1, size + 1, revenue, guarantee, spill),
       ends + "of " + std::to_string(size + 1) + " candidates, the first front of My_NSGA2.txt " +
           "holds " + std::to_string(size) + ": it is the history of another search."},
      // Values rounded to six decimals may tie candidates that the search told
      // apart: the size of their front says nothing then.
      {"the front's size, rounded values only", row(1, size + 1, revenue, guarantee, spill), "",
       false},
      {"no generation yet", "", ""},
  };
  const std::string exact = read_file(run_.path() / "My_NSGA2.exact.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, head + c.rows);
    if (c.exact) {
      write_file(run_.path() / "My_NSGA2.exact.csv", exact);
    } else {
      fs::remove(run_.path() / "My_NSGA2.exact.csv");
    }
    const ProgramRun run = report({"--strict"});
    const std::string html = page();
    const std::string history = section(html, "history");
    if (c.warning.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_FALSE(contains(run.err, "history.csv")) << run.err;
      EXPECT_FALSE(contains(html, "id=\"alert-history\""));
      EXPECT_EQ(contains(history, chart_div("history-hv")), !c.rows.empty()) << history;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "rulereport: warning: " + c.warning)) << run.err;
    EXPECT_TRUE(contains(html, "id=\"alert-history\""));
    EXPECT_FALSE(contains(history, chart_div("history-hv"))) << history;
    EXPECT_TRUE(contains(history, "Not shown: " + file + " ends with a first front ")) << history;
  }
}

// A rule picked after rulesim ran: the page says that rulesim's files belong to
// another rule and marks the sections drawn from them.
TEST_F(EvaluatedRun, RulesimFilesOfAnotherRuleAreFlagged) {
  pick(3);
  ASSERT_EQ(report().status, 0);
  const std::string html = page();
  EXPECT_TRUE(contains(section(html, "front"), "The rule of xinput.txt is candidate 3"));
  const std::size_t alert = html.find("id=\"alert-simulation\"");
  ASSERT_NE(alert, std::string::npos);
  EXPECT_LT(alert, html.find("<section id=\"inputs\">"));
  EXPECT_TRUE(contains(html, "rulesim&#39;s files do not belong to the rule of xinput.txt."));
  EXPECT_TRUE(contains(html, "rule_curves.txt holds ")) << html.substr(alert, 600);
  for (const char* id : {"rule-curves", "daily", "typical-years", "weighted"}) {
    EXPECT_TRUE(contains(section(html, id), "From an older rulesim run")) << id;
  }
  EXPECT_FALSE(contains(section(html, "front"), "From an older rulesim run"));
  const Json check = embedded_data(html)["simulation"];
  EXPECT_FALSE(check["curves_match"].flag);
  // Only the weighted results can tell a rulesim run on another data set.
  pick(1);
  fs::remove(run_.path() / "rule_curves.txt");
  fs::remove(run_.path() / "rule_curves2.txt");
  const std::string multi = read_file(run_.path() / MULTI_SCENARIO_GBK);
  write_file(run_.path() / MULTI_SCENARIO_GBK, "1" + multi);
  ASSERT_EQ(report().status, 0);
  const ProgramRun strict = report({"--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_TRUE(contains(strict.err,
                       "rulereport: warning: rulesim's files do not belong to the rule "
                       "of xinput.txt."))
      << strict.err;
  EXPECT_TRUE(
      contains(page(), "the multi-scenario file holds a weighted mean annual revenue of 1"));
}

// Beside the weighted guarantee and spill rates of rulesim's summary, the
// rule's own rates, unweighted: shown with six decimals, in full in the title,
// and the same as the candidate's recomputed rates; a note when the rule was
// not evaluated.
TEST_F(EvaluatedRun, WeightedResultsShowTheRulesUnweightedRates) {
  ASSERT_EQ(report().status, 0);
  const std::string html = page();
  const Json candidates = embedded_data(html)["candidates"];
  const std::string weighted = section(html, "weighted");
  for (const char* name : {"guarantee", "spill"}) {
    SCOPED_TRACE(name);
    const double rate = candidates[name][1].number;  // candidate 1 is the rule of xinput.txt
    char full[64];
    char shown[64];
    std::snprintf(full, sizeof full, "%.17g", rate);
    std::snprintf(shown, sizeof shown, "%.6f", rate);
    const std::size_t row = weighted.find(std::string("id=\"rule-") + name + "\"");
    ASSERT_NE(row, std::string::npos) << weighted;
    const std::string text = weighted.substr(row, weighted.find("</tr>", row) - row);
    EXPECT_TRUE(contains(text, "unweighted, same in every scenario")) << text;
    EXPECT_TRUE(contains(text, std::string("<td title=\"") + full + "\">" + shown + "</td>"))
        << text;
  }
  // The weights add up to less than 1: the weighted rate lies below the rate.
  EXPECT_LT(200.0 - ruleeval_[1][1], candidates["guarantee"][1].number);

  fs::remove(run_.path() / "xinput.txt");
  ASSERT_EQ(report().status, 0);
  EXPECT_TRUE(contains(section(page(), "weighted"), "Not shown: xinput.txt was not found."));
}

TEST_F(EvaluatedRun, WithoutTheDataSetThePageShowsTheResultFileAlone) {
  fs::remove(run_.path() / "SX.txt");
  fs::remove(run_.path() / "GZB.txt");
  const ProgramRun run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err,
                       "rulereport: candidates not evaluated again, data files not found "
                       "in the run folder: SX.txt, GZB.txt\n"))
      << run.err;
  const std::string html = page();
  EXPECT_TRUE(contains(section(html, "explorer"),
                       "The candidates were not evaluated again (data "
                       "files not found in the run folder: SX.txt, "
                       "GZB.txt)"));
  const Json candidates = embedded_data(html)["candidates"];
  EXPECT_TRUE(candidates["objectives"].is_null());
  EXPECT_EQ(candidates["position"].numbers(), (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(candidates["rank"].items.size(), 5u);
  EXPECT_TRUE(contains(section(html, "weighted"),
                       "Not shown: data files not found in the run folder: SX.txt, GZB.txt."));
}

TEST_F(EvaluatedRun, MalformedDataSetStopsTheReport) {
  write_file(run_.path() / "TGRZV.txt", "1 2 x\n");
  write_file(run_.path() / "report.html", "an earlier report");
  const ProgramRun run = report();
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("rulereport: " + run_.path().string() + ": the data set: "))
      << run.err;
  EXPECT_TRUE(contains(run.err, "TGRZV.txt")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(page(), "an earlier report");
}

// The sample's description with one key of one table changed.
std::string sample_with(std::string text, const std::string& table, const std::string& from,
                        const std::string& to) {
  const std::size_t at = text.find(from, text.find(table));
  if (at == std::string::npos) throw std::runtime_error("no " + from + " after " + table);
  return text.replace(at, from.size(), to);
}

// A description whose levels, bounds, firm output and weights are not the
// sample's: the page carries them, and its markup and script state none of
// the sample's numbers, so every label the script draws from the constants
// states the description's.
TEST_F(EvaluatedRun, LabelsTakeTheirNumbersFromTheDescription) {
  std::string text = read_file(fs::path(CASCADE_SAMPLE_DIR) / "cascade.toml");
  text = sample_with(text, "[reservoir1.may_sep]", "upper_level = 391.8", "upper_level = 390");
  text = sample_with(text, "[reservoir1.jan_apr]", "lower_level = 350.0", "lower_level = 352.5");
  text = sample_with(text, "[reservoir2]", "full_level = 200.0", "full_level = 199");
  text = sample_with(text, "[market]", "firm_output = 617.5", "firm_output = 700");
  text = sample_with(text, "[[scenario]]", "weight = 0.0214", "weight = 0.0227");
  make_run(text);
  const ProgramRun run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = page();
  const Json constants = embedded_data(html)["constants"];
  EXPECT_EQ(constants["firm_output"].number, 700.0);
  EXPECT_EQ(constants["weights"][0].number, 0.0227);
  EXPECT_EQ(constants["bounds"][0]["may_sep"].numbers(), (std::vector<double>{370, 390}));
  EXPECT_EQ(constants["bounds"][0]["oct_dec"].numbers(), (std::vector<double>{350, 400}));
  EXPECT_EQ(constants["bounds"][0]["jan_apr"].numbers(), (std::vector<double>{352.5, 400}));
  EXPECT_EQ(constants["bounds"][2]["may_sep"].numbers(), (std::vector<double>{59, 79}));
  EXPECT_EQ(constants["fixed_levels"][0].numbers(), (std::vector<double>{391.8, 400}));
  EXPECT_EQ(constants["fixed_levels"][1].numbers(), (std::vector<double>{193.6, 199}));
  double sum = 0.0;
  for (const double w : constants["weights"].numbers()) sum += w;
  EXPECT_EQ(constants["weight_sum"].number, sum);
  // The tables written from the description show its weights.
  EXPECT_TRUE(contains(section(html, "typical-years"), "<td>0.0227</td>"));
  // The page's markup, script and logic hold none of the sample's numbers:
  // what they state of the cascade they take from the constants.
  for (const char* asset : {cascade::PAGE_TEMPLATE, cascade::PAGE_SCRIPT, cascade::PAGE_LOGIC}) {
    for (const char* literal : {"391.8", "617.5", "0.9973", "193.6", "0.0214", "0.13585", "0.3414",
                                "5.175", "3815.2", "1 Oct-30 Apr)", "370-"}) {
      EXPECT_FALSE(contains(asset, literal)) << literal;
    }
  }
}

// ---------------------------------------------------------------- other scenario counts

// The run of EvaluatedRun on a description of 3 or 9 market scenarios:
// rulesim writes the files of that many, and the page follows them.
// The gene table the page's editor decodes is the description's: a
// cascade.toml that narrows a range shows in the page.
TEST_F(EvaluatedRun, PageGivesTheEditorTheDescriptionsGeneRanges) {
  const std::string sample = read_file(fs::path(CASCADE_SAMPLE_DIR) / "cascade.toml");
  const std::string narrowed =
      sample_with(sample, "[[reservoir1.curve]]", "level_low = [400.0, 395.0, 400.0]",
                  "level_low = [400.0, 396.0, 400.0]");
  make_run(narrowed);
  ASSERT_EQ(report().status, 0);
  const Json data = embedded_data(page());
  const Json& model = data["model"];
  ASSERT_EQ(model["genes"].items.size(), 48u);
  cascade::CascadeDescription numbers;
  ASSERT_EQ(cascade::read_cascade_description(run_.path() / "cascade.toml", numbers), std::nullopt);
  for (int r = 1; r <= 2; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int j = 0; j < 3; ++j) {
        const cascade::CurveGenes& curve = numbers.reservoir[r].curve[c];
        const std::size_t level = 24 * (r - 1) + 3 * c + j;
        const std::size_t day = level + 12;
        EXPECT_EQ(model["genes"][level].numbers(),
                  (std::vector<double>{curve.level[j].low, curve.level[j].high}));
        EXPECT_EQ(model["genes"][day].numbers(),
                  (std::vector<double>{curve.day[j].low, curve.day[j].high}));
      }
    }
  }
  EXPECT_EQ(model["genes"][1].numbers(), (std::vector<double>{396, 400}));
  if (model["state"].text == "on")
    EXPECT_TRUE(contains(page(), "level_low = [400.0, 396.0, 400.0]"));
}

class ScenarioCountRun : public EvaluatedRun, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    for (int k = 1; k <= GetParam(); ++k) weights_.push_back(0.05 * k);
    make_run(with_scenarios(read_file(fs::path(CASCADE_SAMPLE_DIR) / "cascade.toml"), weights_));
  }
  int count() const { return GetParam(); }
  // A file of the run as a rulesim run on a description of `scenarios`
  // scenarios leaves it: the typical-year file, or COR_PRICE.txt.
  std::string typical_year_file(int scenarios) const {
    std::string text;
    for (int k = 1; k <= scenarios; ++k) text += sim_record({30.0 + k, 31.0 + k, 32.0 + k});
    return text;
  }
  std::string reference_prices(int scenarios) const {
    std::string text;
    for (int d = 0; d < RUN_DAYS; ++d) {
      for (int k = 1; k <= scenarios; ++k) text += (k > 1 ? "\t0.3" : "0.3");
      text += "\n";
    }
    return text;
  }

  std::vector<double> weights_;  // scenario k's at [k - 1]
};

// Every candidate carries its own results of every scenario of the
// description: weighted by the description's weights, they give the
// objectives ruleeval found, to the last bit. Every label counts the
// description's scenarios, and --strict finds nothing to warn about.
TEST_P(ScenarioCountRun, PageFollowsTheDescriptionsScenarios) {
  const ProgramRun run = report({"--strict"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string html = page();
  const Json data = embedded_data(html);
  const Json& candidates = data["candidates"];
  const auto k_count = static_cast<std::size_t>(count());
  EXPECT_EQ(candidates["scenarios"].number, count());
  const std::vector<double> revenue = candidates["revenue"].numbers();
  ASSERT_EQ(revenue.size(), k_count * MEMBERS);
  for (int i = 0; i < MEMBERS; ++i) {
    SCOPED_TRACE("candidate " + std::to_string(i));
    double weighted_revenue = 0.0;
    double weighted_guarantee = 0.0;
    for (std::size_t k = 0; k < k_count; ++k) {
      // In the model's order of operations, as the objectives were summed.
      weighted_revenue = revenue[k_count * i + k] * weights_[k] + weighted_revenue;
      weighted_guarantee = candidates["guarantee"][i].number * weights_[k] + weighted_guarantee;
    }
    EXPECT_EQ(cascade::OBJECTIVE_BASE - weighted_revenue, ruleeval_[i][0]);
    EXPECT_EQ(200.0 - weighted_guarantee, ruleeval_[i][1]);
  }
  EXPECT_EQ(data["constants"]["weights"].numbers(), weights_);
  EXPECT_EQ(data["scenarios"].items.size(), k_count);
  ASSERT_EQ(data["typical_years"].items.size(), k_count);
  EXPECT_NE(data["scenarios"][k_count - 1]["reference"].kind, Json::Kind::null);

  const std::string n = std::to_string(count());
  EXPECT_TRUE(contains(html, "<h2>Weighted results of the " + n + " scenarios</h2>"));
  EXPECT_FALSE(contains(lower(html.substr(0, html.find("<script"))), "six"));
  EXPECT_TRUE(contains(section(html, "front"), "the sum over the " + n + " market scenarios"));
  EXPECT_TRUE(contains(section(html, "weighted"), "the sum over the " + n + " scenarios"));
  EXPECT_TRUE(contains(section(html, "inputs"), "sce1PP.txt ... sce" + n + "PRICE.txt"));
  EXPECT_TRUE(contains(section(html, "inputs"), "all " + std::to_string(4 * count()) + " found"));
  const std::string daily = section(html, "daily");
  EXPECT_TRUE(contains(daily, "<option value=\"" + n + "\" data-files=\"1\">" + n + " (weight "));
  EXPECT_FALSE(contains(daily, "<option value=\"" + std::to_string(count() + 1) + "\""));
  EXPECT_FALSE(contains(daily, "class=\"note"));
  const std::string typical = section(html, "typical-years");
  EXPECT_TRUE(contains(typical, "<tr><td>" + n + "</td>"));
  EXPECT_FALSE(contains(typical, "<tr><td>" + std::to_string(count() + 1) + "</td>"));
}

// A file with one entry per scenario made for another number of scenarios
// (left by a rulesim run on another description, or reference prices of
// another) would give each scenario another one's numbers: its part is left
// out, the page and standard error say why, and --strict fails.
TEST_P(ScenarioCountRun, FilesOfAnotherScenarioCountAreLeftOutWithAWarning) {
  const std::string n = std::to_string(count());
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::string found;                                       // in the warning, after "but "
    std::string remedy;                                      // in the warning
    std::string section;
    std::string note;  // in the section
  };
  std::vector<Case> cases = {
      {"typical years of 6 scenarios",
       {{TYPICAL_YEAR_GBK, typical_year_file(6)}},
       "水平年效益分析.txt holds the typical-year revenues of 6 scenarios",
       "run rulesim again in this folder",
       "typical-years",
       "Not shown: 水平年效益分析.txt holds the revenues of 6 scenarios, and the description ("},
      {"typical years of 1 scenario",
       {{TYPICAL_YEAR_GBK, typical_year_file(1)}},
       "水平年效益分析.txt holds the typical-year revenues of 1 scenario",
       "run rulesim again in this folder",
       "typical-years",
       "holds the revenues of 1 scenario, and the description ("},
      {"reference prices of 6 scenarios",
       {{"COR_PRICE.txt", reference_prices(6)}},
       "COR_PRICE.txt holds 6 reference prices a day",
       "give the reference prices one column per scenario",
       "daily",
       "The reference prices are not shown: their file holds 6 prices a day, and the "
       "description ("},
  };
  if (count() < 6) {
    const std::string series = read_file(run_.path() / "sce1PRICE.txt");
    cases.push_back(
        {"series files of scenarios beyond the description's",
         {{"sce" + std::to_string(count() + 1) + "PP.txt", series}, {"sce6PRICE.txt", series}},
         "rulesim's series files of scenarios " + std::to_string(count() + 1) + " to 6 (sce" +
             std::to_string(count() + 1) + "PP.txt ... sce6PRICE.txt) are in the folder",
         "remove the series files of the scenarios the description does not have",
         "daily",
         "The series files of scenarios " + std::to_string(count() + 1) +
             " to 6 are not shown: the description ("});
    // Files 4 and 5 only in part: the scenarios between are there as far as any file is.
    for (int k = count() + 2; k < 6; ++k) {
      cases.back().files.push_back({"sce" + std::to_string(k) + "Qout.txt", series});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    fs::copy(run_.path(), run.path(), fs::copy_options::recursive);
    for (const auto& [name, content] : c.files) write_file(run.path() / name, content);
    const ProgramRun result = run_program(
        RULEREPORT_EXE, {".", "--strict", "--runtime", runtime_.path().string()}, run.path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, (run.path() / "report.html").string() + "\n");
    const std::string warning =
        "rulereport: warning: Files of this folder hold another number of market scenarios than "
        "the cascade description. The page follows the description: the description (" +
        (run.path() / "cascade.toml").string() + ") has " + n + " scenarios, but " + c.found +
        ". Those parts are of another description and left out of the page; " + c.remedy +
        ", then run rulereport.\n";
    EXPECT_TRUE(contains(result.err, warning)) << result.err;
    const std::string html = read_file(run.path() / "report.html");
    EXPECT_TRUE(contains(html, "id=\"alert-scenarios\""));
    EXPECT_TRUE(contains(section(html, c.section), c.note)) << section(html, c.section);
    const Json data = embedded_data(html);
    EXPECT_EQ(data["typical_years"].is_null(), c.section == "typical-years");
    EXPECT_EQ(data["scenarios"][0]["reference"].is_null(), c.files[0].first == "COR_PRICE.txt");
    EXPECT_EQ(data["scenarios"].items.size(), static_cast<std::size_t>(count()));
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeAndNine, ScenarioCountRun, ::testing::Values(3, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Scenarios";
                         });

// ---------------------------------------------------------------- robustness.csv

// robustness.csv for candidates 0, 1, ... with the historical values
// `historical`, its rows written in `order` (file order when empty); the first
// candidate fares worst over the records.
std::string robustness_file(const std::vector<Values>& historical, std::uint32_t fingerprint,
                            const std::string& require,
                            const std::vector<std::size_t>& order = {}) {
  std::vector<int> positions;
  for (std::size_t i = 0; i < historical.size(); ++i) positions.push_back(static_cast<int>(i));
  const auto rows = fixture_robustness_rows(positions, historical, 0, !require.empty());
  std::vector<cascade::RobustnessRow> written;
  for (std::size_t i = 0; i < rows.size(); ++i)
    written.push_back(rows[order.empty() ? i : order[i]]);
  return cascade::robustness_text(fixture_robustness_run(fingerprint, require), written);
}

// Whether the page's data carries the key `name` at its top.
bool has_key(const Json& data, const std::string& name) {
  return std::any_of(data.members.begin(), data.members.end(),
                     [&](const auto& member) { return member.first == name; });
}

// The lines of standard error that warn about robustness.csv.
std::vector<std::string> robustness_warnings(const std::string& err) {
  std::vector<std::string> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("rulereport: warning: robustness.csv")) found.push_back(line);
  }
  return found;
}

class RobustRun : public EvaluatedRun {
 protected:
  void SetUp() override {
    EvaluatedRun::SetUp();
    ASSERT_EQ(cascade::data_fingerprint(run_.path(), fingerprint_), std::nullopt);
    for (const cascade::ObjectiveVector& o : ruleeval_) {
      historical_.push_back({200.0 - o[0], 200.0 - o[1], o[2]});
    }
  }
  void write_robustness(const std::string& text) {
    write_file(run_.path() / "robustness.csv", text);
  }

  std::uint32_t fingerprint_ = 0;
  std::vector<Values> historical_;  // the candidates' exact values
};

// The section lists every candidate's spread over the records, matched by
// position whatever the file's row order, with the records and thresholds in
// words; the share meeting the thresholds only when thresholds were set.
TEST_F(RobustRun, SectionShowsEveryCandidateOverTheRecords) {
  struct Case {
    std::string require;
    std::string thresholds;  // as the page words them
  };
  const Case cases[] = {
      {"revenue>=95,guarantee>=90,spill<=5",
       "has a weighted revenue of at least 95 p.u. × 100 GWh per year, a weighted guarantee "
       "rate of at least 90 % and a weighted spill rate of at most 5 % there"},
      {"spill<=2.5", "has a weighted spill rate of at most 2.5 % there"},
      {"", "No thresholds were set for these records"},
  };
  const std::vector<std::size_t> order = {3, 0, 4, 2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.require);
    write_robustness(robustness_file(historical_, fingerprint_, c.require, order));
    const ProgramRun run = report({"--strict"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string html = page();
    const std::string robust = section(html, "robustness");
    ASSERT_FALSE(robust.empty());
    EXPECT_LT(html.find("<section id=\"explorer\">"), html.find("<section id=\"robustness\">"));
    EXPECT_TRUE(contains(html, "<a href=\"#robustness\">Robustness</a>"));
    EXPECT_TRUE(contains(robust, chart_div("robustness-spread")));
    EXPECT_TRUE(contains(robust,
                         "Every candidate of My_NSGA2.txt was run on 40 synthetic inflow records "
                         "of the period 1 May 2008 to 30 April 2020, made by bootstrap: whole "
                         "hydrological years"))
        << robust;
    EXPECT_TRUE(contains(robust, "(seed 7; the same seed makes the same records)"));
    EXPECT_TRUE(contains(robust, "every flow times 0.9 (10 % drier)"));
    EXPECT_TRUE(contains(robust, c.thresholds)) << robust;
    EXPECT_FALSE(contains(robust, "class=\"note")) << robust;
    EXPECT_TRUE(contains(section(html, "inputs"), "<code>robustness.csv</code>"));

    const Json data = embedded_data(html)["robustness"];
    EXPECT_EQ(data["records"].number, 40);
    EXPECT_EQ(data["thresholds"].flag, !c.require.empty());
    EXPECT_FALSE(data["other_data_set"].flag);
    std::vector<std::string> columns = cascade::robustness_columns();
    columns.erase(columns.begin());
    ASSERT_EQ(data["columns"].items.size(), columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) EXPECT_EQ(data["columns"][k].text, columns[k]);
    // Row i of the table is candidate i, its numbers those of the file's row.
    const auto rows = fixture_robustness_rows({0, 1, 2, 3, 4}, historical_, 0, !c.require.empty());
    ASSERT_EQ(data["table"].items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Json& row = data["table"][i];
      const auto column = [&](const std::string& name) -> const Json& {
        const auto at = std::find(columns.begin(), columns.end(), name) - columns.begin();
        return row[static_cast<std::size_t>(at)];
      };
      EXPECT_EQ(column("historical_revenue").number, historical_[i][0]) << i;
      EXPECT_EQ(column("p10_revenue").number, rows[i].value[0].p10) << i;
      EXPECT_EQ(column("sd_guarantee").number, rows[i].value[1].sd) << i;
      EXPECT_EQ(column("max_regret_spill").number, rows[i].value[2].max_regret) << i;
      EXPECT_EQ(column("share_meeting").is_null(), c.require.empty()) << i;
      if (!c.require.empty()) {
        EXPECT_EQ(column("share_meeting").number, *rows[i].share_meeting);
      }
    }
  }
}

// Without robustness.csv nothing of robustness shows: no section,
// link, input line or data.
TEST_F(RobustRun, WithoutTheFileThePageHasNoTraceOfIt) {
  ASSERT_EQ(report().status, 0);
  const std::string html = page();
  const std::size_t body = html.find("<body>");
  const std::string markup = html.substr(body, html.find("<script") - body);
  EXPECT_FALSE(contains(markup, "robustness")) << markup;
  EXPECT_FALSE(contains(markup, "Robustness"));
  EXPECT_FALSE(has_key(embedded_data(html), "robustness"));
}

// A robustness.csv that cannot be shown, or only marked, is said in one warning
// line on standard error and at the top of the page; --strict fails.
TEST_F(RobustRun, FileThatDoesNotFitIsToldInOneWarning) {
  const std::string good = robustness_file(historical_, fingerprint_, "");
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  std::vector<Values> other_run = historical_;
  other_run[3][0] += 0.5;
  std::vector<Values> rounded_genes = historical_;  // six-decimal genes move values this much
  rounded_genes[3][0] += 5e-5;
  struct Case {
    const char* what;
    std::string text;
    std::string warning;  // after "rulereport: warning: "; empty for none
    bool shown;           // the chart is drawn
    bool fifo = false;    // a FIFO stands at robustness.csv instead of `text`
  };
  const std::string file = (run_.path() / "robustness.csv").string();
  const Case cases[] = {
      {"not a robustness file", "position,mean\n",
       "robustness.csv cannot be read. " + file + ": line 1: not a robustness file of rulerobust.",
       false},
      {"a value that is no number", replaced("\n2,", "\n2,x"),
       "robustness.csv cannot be read. " + file + ": line 13: \"x", false},
      {"a candidate short",
       robustness_file({historical_.begin(), historical_.end() - 1}, fingerprint_, ""),
       "robustness.csv does not belong to My_NSGA2.txt. " + file +
           " holds 4 candidates, My_NSGA2.txt 5 candidates.",
       false},
      {"a position twice", replaced("\n4,", "\n2,"),
       "robustness.csv does not belong to My_NSGA2.txt. " + file + " lists position 2 twice.",
       false},
      {"a position of no candidate", replaced("\n4,", "\n7,"),
       "robustness.csv does not belong to My_NSGA2.txt. " + file +
           " has no row for candidate 4 of My_NSGA2.txt.",
       false},
      {"another run's candidates", robustness_file(other_run, fingerprint_, ""),
       "robustness.csv does not belong to My_NSGA2.txt. " + file +
           " gives candidate 3 a weighted revenue of ",
       false},
      {"made for another result file",
       replaced("# front: My_NSGA2.txt\n", "# front: My_NSGA2_wet.txt\n"),
       "robustness.csv does not belong to My_NSGA2.txt. " + file +
           " was made for My_NSGA2_wet.txt, not My_NSGA2.txt (its \"# front:\" line).",
       false},
      {"a FIFO", "",
       "robustness.csv cannot be read. cannot open " + file + ": it is a FIFO, not a regular file.",
       false, true},
      {"another data set", robustness_file(historical_, fingerprint_ ^ 1u, ""),
       "robustness.csv was made from another data set than this folder's. Its records come "
       "from the data set of fingerprint " +
           cascade::fingerprint_text(fingerprint_ ^ 1u) +
           "; this folder's data files and cascade description give " +
           cascade::fingerprint_text(fingerprint_) + ". The robustness section is marked.",
       true},
      {"the candidates with six-decimal genes", robustness_file(rounded_genes, fingerprint_, ""),
       "", true},
      {"a byte-order mark", "\xEF\xBB\xBF" + good, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    } else {
      write_robustness(c.text);
    }
    const ProgramRun run = report({"--strict"});
    const std::vector<std::string> lines = robustness_warnings(run.err);
    const std::string html = page();
    const std::string robust = section(html, "robustness");
    EXPECT_EQ(contains(robust, chart_div("robustness-spread")), c.shown) << robust;
    EXPECT_EQ(has_key(embedded_data(html), "robustness"), c.shown);
    if (c.warning.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(lines.size(), 0u) << run.err;
      EXPECT_FALSE(contains(html, "id=\"alert-robustness\""));
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("rulereport: warning: " + c.warning)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("Run rulerobust again in this folder, then rulereport."))
        << lines[0];
    const std::size_t alert = html.find("id=\"alert-robustness\"");
    ASSERT_NE(alert, std::string::npos);
    EXPECT_LT(alert, html.find("<section id=\"inputs\">"));
    EXPECT_TRUE(contains(robust, c.shown ? "Made from another data set"
                                         : "(see the warning at the top of the page)"))
        << robust;
  }
}

// Without the data set the records cannot be checked against it: the section
// says so and shows them. Without My_NSGA2.txt there is nothing to show them for.
TEST_F(RuleReportRun, RobustnessWithoutTheDataSetOrTheCandidates) {
  write_file(run_.path() / "robustness.csv", robustness_file(RUN_POPULATION, 0x1234abcd, ""));
  ProgramRun run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(robustness_warnings(run.err), std::vector<std::string>{});
  std::string robust = section(page(), "robustness");
  EXPECT_TRUE(contains(robust,
                       "The data set is not in this folder: whether the records were "
                       "made from it is not checked."))
      << robust;
  EXPECT_TRUE(contains(robust, chart_div("robustness-spread")));

  fs::remove(run_.path() / "My_NSGA2.txt");
  run = report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(robustness_warnings(run.err), std::vector<std::string>{});
  robust = section(page(), "robustness");
  EXPECT_TRUE(contains(robust,
                       "Not shown: My_NSGA2.txt, whose candidates robustness.csv "
                       "describes, was not found"))
      << robust;
  EXPECT_FALSE(contains(robust, chart_div("robustness-spread")));
}

// A run folder whose name holds a line feed, a tab or a backslash, as the
// programs leave it: the search's history names the folder in its notes and
// once broke its comment line in two, so that rulereport refused the file the
// search wrote. Each program reads what the one before it wrote, and the
// page carries no warning: the history and robustness.csv are the search's.
TEST(RunFolderOfAnyName, EveryProgramReadsWhatTheOneBeforeWrote) {
  TempDir runtime;
  write_stub_runtime(runtime.path());
  for (const std::string name : {"wet\nrun", "tab\tand back\\slash\\n"}) {
    SCOPED_TRACE(name);
    TempDir top;
    const fs::path run = top.path() / name;
    fs::create_directory(run);
    write_data_set(cascade::testing::fixture_data(), run);
    const std::vector<std::pair<const char*, std::vector<std::string>>> steps = {
        {RULEOPT_EXE,
         {"--seed", "3", "--population", "8", "--generations", "2", "--threads", "2", "--history",
          "history.csv"}},
        {RULEROBUST_EXE, {"--records", "2", "--threads", "2"}},
        {RULEPICK_EXE, {"--robust"}},
        {RULEREPORT_EXE, {".", "--runtime", runtime.path().string(), "--strict"}},
    };
    for (const auto& [program, args] : steps) {
      const ProgramRun step = run_program_within(60, program, args, run);
      ASSERT_EQ(step.status, 0) << program << ": " << step.err;
      EXPECT_FALSE(contains(step.err, "warning")) << program << ": " << step.err;
    }
    const std::string html = read_file(run / "report.html");
    const std::string history = section(html, "history");
    EXPECT_TRUE(contains(history, chart_div("history-hv"))) << history;
    EXPECT_TRUE(contains(history, name + "</li>")) << history;
    EXPECT_TRUE(contains(section(html, "robustness"), chart_div("robustness-spread")));
  }
}

// A robust search's folder: the page names the front's values by the
// measures the search ranked by, in the embedded data and the front's table,
// says which records it was searched on, and labels robustness.csv by its
// records: the search's own (ruleopt's file, and rulerobust's on the same
// records), the first of them (fewer records of the same seed), or fresh
// ones (another seed). A classic search's page has none of it.
TEST(RobustSearchFolder, PageNamesTheMeasuresAndWhetherTheRecordsAreInSample) {
  TempDir runtime;
  write_stub_runtime(runtime.path());
  TempDir run;
  write_data_set(cascade::testing::fixture_data(), run.path());
  const auto step = [&](const char* program, const std::vector<std::string>& args) {
    const ProgramRun done = run_program_within(60, program, args, run.path());
    EXPECT_EQ(done.status, 0) << program << ": " << done.err;
    return done;
  };
  const std::vector<std::string> report = {".", "--runtime", runtime.path().string()};
  step(RULEOPT_EXE, {"--seed", "1", "--population", "8", "--generations", "2", "--records", "3",
                     "--threads", "1", "--objectives", "mean_revenue,p10_guarantee,p90_spill"});
  struct Case {
    std::vector<std::string> rulerobust;  // none: ruleopt's own robustness.csv
    std::string label;
  };
  const Case cases[] = {
      {{}, "in-sample"},
      {{"--records", "3", "--seed", "1"}, "in-sample"},
      {{"--records", "2", "--seed", "1"}, "partly in-sample"},
      {{"--records", "2", "--seed", "2"}, "out-of-sample (fresh records)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.rulerobust.empty()) step(RULEROBUST_EXE, c.rulerobust);
    const ProgramRun page_run = step(RULEREPORT_EXE, report);
    EXPECT_FALSE(contains(page_run.err, "warning")) << page_run.err;
    const std::string html = read_file(run.path() / "report.html");
    const Json search = embedded_data(html)["search"];
    EXPECT_EQ(search["records"].text, "3");
    EXPECT_EQ(search["method"].text, "bootstrap");
    EXPECT_EQ(search["records_seed"].text, "1");
    const std::vector<std::string> labels = {"mean revenue over 3 records",
                                             "p10 guarantee rate over 3 records",
                                             "p90 spill rate over 3 records"};
    ASSERT_EQ(search["labels"].items.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(search["labels"][k].text, labels[k]);
    EXPECT_EQ(search["measures"][0].text, "mean_revenue");
    EXPECT_EQ(search["units"][1].text, "% of days ≥ 617.5 MW, weighted");
    EXPECT_EQ(search["units"][2].text, "% of released water, weighted");
    const std::string front = section(html, "front");
    EXPECT_TRUE(contains(front,
                         "this front was searched on 3 synthetic inflow records (bootstrap, "
                         "records seed 1)"))
        << front;
    EXPECT_TRUE(contains(front, "<th>f1: mean revenue over 3 records<br>")) << front;
    EXPECT_TRUE(contains(front, "<td>Lowest p90 spill rate over 3 records</td>")) << front;
    const std::string robust = section(html, "robustness");
    EXPECT_TRUE(contains(robust, "data-sample=\"" + c.label + "\"><strong>" + c.label)) << robust;
    EXPECT_TRUE(contains(robust, "rulerobust --seed &lt;other&gt; --records 1000") ||
                c.label.starts_with("out"))
        << robust;
  }
  // The same folder after a classic search: no search, no sample label.
  step(RULEOPT_EXE, {"--seed", "1", "--population", "8", "--generations", "1", "--threads", "1"});
  step(RULEROBUST_EXE, {"--records", "2"});
  step(RULEREPORT_EXE, report);
  const std::string html = read_file(run.path() / "report.html");
  EXPECT_TRUE(embedded_data(html)["search"].is_null());
  EXPECT_FALSE(contains(html, "note-robust-search"));
  EXPECT_FALSE(contains(html, "robustness-sample"));
  EXPECT_TRUE(contains(section(html, "front"), "<th>f1: weighted revenue<br>"));
}

// Front ranks by the values as the file shows them: higher revenue and
// guarantee rate, lower spill rate; equal candidates share a rank.
TEST(FrontRanks, PeelFrontsByTheShownValues) {
  const std::vector<Values> members = {{140, 90, 3}, {141, 90, 3}, {140, 90, 3},
                                       {139, 89, 4}, {150, 80, 1}, {141, 90, 2.5}};
  std::vector<cascade::Candidate> candidates(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    candidates[i].position = static_cast<int>(i);
    candidates[i].values = members[i];
  }
  EXPECT_EQ(cascade::front_ranks(candidates), (std::vector<int>{3, 2, 3, 4, 1, 1}));
  EXPECT_EQ(cascade::front_ranks({}), std::vector<int>{});
}

// Knots carry every curve of a rule within a millimetre, for rules across
// the gene ranges; flat curves need two knots.
TEST(CurveKnots, EveryDayWithinAMillimetre) {
  std::vector<cascade::DecisionVector> rules(3);
  rules[0].fill(0.0);
  rules[1].fill(1.0);
  for (int g = 0; g < cascade::GENE_COUNT; ++g) rules[2][g] = ((g * 37) % 100) / 99.0;
  std::size_t longest = 0;
  for (const cascade::DecisionVector& genes : rules) {
    cascade::RuleCurves curves;
    const cascade::CascadeDescription& d = cascade::built_in_description();
    cascade::build_rule_curves(cascade::decode_rule(genes, d), d, curves);
    for (int c = 1; c <= 4; ++c) {
      for (const auto* curve : {&curves.res1[c], &curves.res2[c]}) {
        const std::span<const double> days = std::span(*curve).subspan(1);
        const std::vector<long long> knots = cascade::curve_knots(days);
        longest = std::max(longest, knots.size());
        const std::vector<double> levels = cascade::levels_from_knots(knots);
        ASSERT_EQ(levels.size(), 366u);
        for (int d = 0; d < 366; ++d) {
          ASSERT_LE(std::fabs(levels[d] - days[d]), cascade::KNOT_TOLERANCE + 1e-9) << d + 1;
        }
      }
    }
  }
  EXPECT_LE(longest, 40u);
  const std::vector<double> flat(366, 175.0);
  EXPECT_EQ(cascade::curve_knots(flat), (std::vector<long long>{1, 175000, 365, 0}));
}

// ---------------------------------------------------------------- discovery.csv

// A discovery over more records than the scatter draws: every k-th record
// from the first, at most DISCOVERY_POINTS of them, the limits of all.
TEST_F(RobustRun, LargeDiscoveryDrawsABoundedShareOfItsRecords) {
  constexpr int RECORDS = 12001;
  cascade::RecordTable table;
  table.met_positions = {2};
  table.met.emplace_back();
  for (int r = 0; r < RECORDS; ++r) {
    const double scale = 0.5 + static_cast<double>(r) / RECORDS;
    table.factors.push_back({scale, 0.0, 1.0, 1.0});
    cascade::RecordFeatures features{};
    for (int f = 0; f < cascade::FEATURE_COUNT; ++f) features[f] = 1000.0 * scale + f;
    table.features.push_back(features);
    table.met[0].push_back(scale >= 0.8 ? 1 : 0);
  }
  cascade::RecordsRun run{.version = "1.4.0",
                          .front = "My_NSGA2.txt",
                          .records = RECORDS,
                          .method = "bootstrap",
                          .vary = "inflow-scale=0.5:1.5",
                          .require = "revenue>=1",
                          .fingerprint = fingerprint_};
  write_file(run_.path() / "records.csv", cascade::records_text(run, table));
  std::vector<unsigned char> missed;
  for (const unsigned char met : table.met[0]) missed.push_back(met ? 0 : 1);
  const cascade::DiscoverySettings settings;
  const cascade::Discovery found =
      cascade::discover(cascade::discovery_values(table), missed, 2, settings);
  write_file(
      run_.path() / "discovery.csv",
      cascade::discovery_text({"1.4.0", "My_NSGA2.txt", RECORDS, "records.csv", "revenue>=1"},
                              settings, {found}));
  const ProgramRun report_run = report({"--strict"});
  ASSERT_EQ(report_run.status, 0) << report_run.err;
  const Json data = embedded_data(page())["discovery"];
  EXPECT_EQ(data["stride"].number, 3);
  const Json& shown = data["candidates"][0];
  const std::vector<double> xs = shown["x"].numbers();
  ASSERT_EQ(xs.size(), 4001u);
  EXPECT_LE(xs.size(), static_cast<std::size_t>(cascade::DISCOVERY_POINTS));
  const int x = static_cast<int>(shown["axes"][0].number);
  for (std::size_t k = 0; k < xs.size(); k += 1000) {
    const int r = static_cast<int>(3 * k);
    EXPECT_EQ(xs[k], x < cascade::FACTOR_COUNT ? table.factors[r][x]
                                               : table.features[r][x - cascade::FACTOR_COUNT]);
  }
  EXPECT_EQ(shown["met"].text.size(), xs.size());
  EXPECT_EQ(shown["misses"].number, found.misses);
}

// A discovery of every candidate over 40 records whose inflow scale and
// market level were drawn, with a revenue threshold in the middle of the
// candidates' historical revenues so that some records are missed.
class DiscoveryRun : public RobustRun {
 protected:
  void SetUp() override {
    RobustRun::SetUp();
    std::vector<double> revenue;
    for (const Values& v : historical_) revenue.push_back(v[0]);
    std::sort(revenue.begin(), revenue.end());
    const std::string require = "revenue>=" + cascade::exact_text(revenue[2]);
    rulerobust_ =
        run_program(RULEROBUST_EXE,
                    {"--records", "40", "--vary", "inflow-scale=0.7:1.3,market-level=0.9:1.1",
                     "--discover=all", "--require", require},
                    run_.path());
    ASSERT_EQ(rulerobust_.status, 0) << rulerobust_.err;
  }
  std::string discovery_path() const { return (run_.path() / "discovery.csv").string(); }

  ProgramRun rulerobust_;
};

// The lines of standard error that warn about discovery.csv.
std::vector<std::string> discovery_warnings(const std::string& err) {
  std::vector<std::string> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("rulereport: warning: discovery.csv")) found.push_back(line);
  return found;
}

// The page embeds each candidate's trajectory, limits and records exactly as
// the files hold them, and the paragraph rulerobust printed.
TEST_F(DiscoveryRun, EmbeddedDiscoveryEqualsTheFiles) {
  const ProgramRun run = report({"--strict"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = page();
  const std::string markup = section(html, "discovery");
  EXPECT_TRUE(contains(markup, chart_div("discovery-trajectory")));
  EXPECT_TRUE(contains(markup, chart_div("discovery-records-chart")));
  EXPECT_TRUE(contains(markup, "id=\"discovery-compare\""));
  EXPECT_TRUE(contains(html, "<a href=\"#discovery\">Discovery</a>"));
  cascade::DiscoveryFileContent file;
  ASSERT_EQ(cascade::read_discovery_file(discovery_path(), file), std::nullopt);
  cascade::RecordsRun records_run;
  cascade::RecordTable table;
  ASSERT_EQ(cascade::read_records_file(run_.path() / "records.csv", records_run, table),
            std::nullopt);
  const Json data = embedded_data(html)["discovery"];
  EXPECT_EQ(data["records"].number, 40);
  EXPECT_EQ(data["stride"].number, 1);
  ASSERT_EQ(data["candidates"].items.size(), file.candidates.size());
  ASSERT_EQ(file.candidates.size(), static_cast<std::size_t>(MEMBERS));
  int with_limits = 0;
  for (std::size_t i = 0; i < file.candidates.size(); ++i) {
    const cascade::DiscoveredCandidate& c = file.candidates[i];
    const Json& shown = data["candidates"][i];
    SCOPED_TRACE(c.position);
    EXPECT_EQ(shown["position"].number, c.position);
    EXPECT_EQ(shown["misses"].number, c.misses);
    EXPECT_EQ(shown["coverage"].number, c.coverage);
    EXPECT_EQ(shown["density"].number, c.density);
    EXPECT_TRUE(contains(rulerobust_.out, shown["summary"].text)) << shown["summary"].text;
    ASSERT_EQ(shown["steps"].items.size(), c.steps.size());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      EXPECT_EQ(shown["steps"][k].numbers(),
                (std::vector<double>{double(c.steps[k].records), double(c.steps[k].misses),
                                     c.steps[k].coverage, c.steps[k].density,
                                     double(c.steps[k].restricted)}));
    }
    ASSERT_EQ(shown["limits"].items.size(), c.limits.size());
    with_limits += !c.limits.empty();
    for (std::size_t k = 0; k < c.limits.size(); ++k) {
      const Json& limit = shown["limits"][k];
      const int d = static_cast<int>(limit["dimension"].number);
      EXPECT_EQ(data["dimensions"][d]["column"].text, c.limits[k].dimension);
      EXPECT_EQ(limit["low"].is_null(), !c.limits[k].low);
      if (c.limits[k].low) EXPECT_EQ(limit["low"].number, *c.limits[k].low);
      EXPECT_EQ(limit["high"].is_null(), !c.limits[k].high);
      if (c.limits[k].high) EXPECT_EQ(limit["high"].number, *c.limits[k].high);
      EXPECT_EQ(limit["quasi_p"].number, c.limits[k].quasi_p);
      EXPECT_EQ(limit["kept"].flag, c.limits[k].kept);
    }
    // The scatter's records: every one, on the two axes, met as the file says.
    const auto met_at =
        std::find(table.met_positions.begin(), table.met_positions.end(), c.position) -
        table.met_positions.begin();
    const std::vector<double> xs = shown["x"].numbers(), ys = shown["y"].numbers();
    const int x = static_cast<int>(shown["axes"][0].number);
    const int y = static_cast<int>(shown["axes"][1].number);
    ASSERT_EQ(xs.size(), 40u);
    const auto value = [&](int r, int d) {
      return d < cascade::FACTOR_COUNT ? table.factors[r][d]
                                       : table.features[r][d - cascade::FACTOR_COUNT];
    };
    std::string met;
    for (int r = 0; r < 40; ++r) {
      EXPECT_EQ(xs[r], value(r, x));
      EXPECT_EQ(ys[r], value(r, y));
      met += table.met[met_at][r] ? '1' : '0';
    }
    EXPECT_EQ(shown["met"].text, met);
  }
  EXPECT_GT(with_limits, 0) << "no candidate's box is restricted: the case shows no limits";
}

// A discovery.csv of another run, or without its records, is set aside with
// one warning, and --strict fails on it; without the file there is no trace.
TEST_F(DiscoveryRun, FileOfAnotherRunIsSetAsideWithAWarning) {
  const std::string good = read_file(discovery_path());
  const std::string records = read_file(run_.path() / "records.csv");
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const auto every = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string other_fingerprint =
      replaced(records, "# data set fingerprint: " + cascade::fingerprint_text(fingerprint_),
               "# data set fingerprint: " + cascade::fingerprint_text(fingerprint_ ^ 1u));
  struct Case {
    const char* what;
    std::string discovery;
    std::string records;  // empty: no records file
    std::string warning;  // after "discovery.csv does not belong to this run. "
  };
  const std::string file = discovery_path();
  const Case cases[] = {
      {"another front", replaced(good, "# front: My_NSGA2.txt", "# front: My_NSGA2_wet.txt"),
       records,
       file + " is of another run: it was made for My_NSGA2_wet.txt, not for My_NSGA2.txt"},
      {"no records file", good, "",
       (run_.path() / "records.csv").string() +
           ", the records file that discovery.csv names, is not in the folder"},
      {"a position of no candidate",
       every(every(every(good, "\ncandidate,4,", "\ncandidate,9,"), "\nstep,4,", "\nstep,9,"),
             "\nlimit,4,", "\nlimit,9,"),
       records,
       file + " is of another run: it looks at the candidate at position 9, which My_NSGA2.txt "
              "does not have (it holds 5 candidates)"},
      {"another data set", good, other_fingerprint,
       file + " is of another run: its records were made from the data set of fingerprint " +
           cascade::fingerprint_text(fingerprint_ ^ 1u)},
      {"not a discovery file", "position,low\n", records, file + ": line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.discovery);
    fs::remove(run_.path() / "records.csv");
    if (!c.records.empty()) write_file(run_.path() / "records.csv", c.records);
    const ProgramRun run = report({"--strict"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = discovery_warnings(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(
        lines[0].starts_with("rulereport: warning: discovery.csv does not belong to this "
                             "run. " +
                             c.warning))
        << lines[0];
    const std::string html = page();
    EXPECT_TRUE(contains(html, "id=\"alert-discovery\""));
    EXPECT_FALSE(contains(section(html, "discovery"), chart_div("discovery-trajectory")));
    EXPECT_FALSE(has_key(embedded_data(html), "discovery"));
  }
  fs::remove(file);
  const ProgramRun run = report({"--strict"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string html = page();
  const std::size_t body = html.find("<body>");
  const std::string markup = html.substr(body, html.find("<script") - body);
  EXPECT_FALSE(contains(markup, "discovery")) << markup;
  EXPECT_FALSE(contains(markup, "Discovery"));
  EXPECT_FALSE(has_key(embedded_data(html), "discovery"));
}

}  // namespace
}  // namespace tools_test
