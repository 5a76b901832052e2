// rulereport end to end on hand-made run folders: the parts of the page, the
// data it carries, what it does with missing and malformed inputs, and that it
// refers to nothing on the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "chart_runtime.h"
#include "json_probe.h"
#include "program_run.h"
#include "report_run_folder.h"

namespace tools_test {

using namespace cascade::testing;
namespace fs = std::filesystem;
namespace {

const std::vector<std::string> ALL_CHARTS = {
    "front-scatter", "front-pairs", "curves-1",     "curves-2", "levels-1",
    "levels-2",      "levels-3",    "output",       "release",  "price",
    "typical-chart", "history-hv",  "history-front"};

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
  EXPECT_EQ(run.err, "");
  const std::string html = page();
  for (const std::string& id : ALL_CHARTS) EXPECT_TRUE(contains(html, chart_div(id))) << id;
  EXPECT_FALSE(contains(html, "class=\"note missing\""));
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
       {"levels-1", "levels-2", "levels-3", "output", "release", "price"}},
      {{"COR_PRICE.txt"}, "daily", "reference prices (COR_PRICE.txt) were not found", {}},
      {{TYPICAL_YEAR_GBK},
       "typical-years",
       "水平年效益分析.txt (typical-year revenues) was not found",
       {"typical-chart"}},
      {{MULTI_SCENARIO_GBK}, "weighted", "多情景结果分析.txt (weighted results) was not found", {}},
      {{"history.csv"},
       "history",
       "history.csv (the search history",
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
    EXPECT_TRUE(contains(result.err, "not found, left out of the report")) << result.err;
    const std::string html = read_file(run.path() / "report.html");
    EXPECT_TRUE(contains(section(html, c.section), c.note)) << section(html, c.section);
    for (const std::string& id : ALL_CHARTS) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), id) != c.gone.end();
      EXPECT_EQ(contains(html, chart_div(id)), !gone) << id;
    }
  }
}

TEST_F(RuleReportRun, EmptyFolderGivesAPageOfNotes) {
  TempDir empty;
  const ProgramRun run =
      run_program(RULEREPORT_EXE, {"--runtime", runtime_.path().string()}, empty.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = read_file(empty.path() / "report.html");
  for (const char* id : {"front", "rule-curves", "daily", "typical-years", "weighted", "history"}) {
    EXPECT_TRUE(contains(section(html, id), "class=\"note missing\"")) << id;
  }
  for (const std::string& id : ALL_CHARTS) EXPECT_FALSE(contains(html, chart_div(id))) << id;
  const Json data = embedded_data(html);
  EXPECT_TRUE(data["population"].is_null());
  EXPECT_TRUE(data["scenarios"][0]["output"].is_null());
  EXPECT_EQ(data["series"].items.size(), 0u);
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
  EXPECT_EQ(data["history"]["front_size"].numbers(), (std::vector<double>{12, 15, 21}));
  EXPECT_EQ(data["history"]["least_spill"].numbers(), (std::vector<double>{0.5, 0.5, 0.25}));
  EXPECT_TRUE(contains(section(html, "history"), "reference point (normalised): 1.1 1.1 1.1"));

  // Tables show the numbers as the files write them.
  const std::string weighted = section(html, "weighted");
  for (const char* text : {"143.512", "85.2311", "3.41234", "512.331", "-1.23456"}) {
    EXPECT_TRUE(contains(weighted, std::string("<td>") + text + "</td>")) << text;
  }
  EXPECT_TRUE(contains(section(html, "typical-years"), "<td>32.375</td>"));
  EXPECT_TRUE(contains(section(html, "front"), "<td>145.750000</td>"));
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
      {TYPICAL_YEAR_GBK, sim_record({1, 2, 3}), "水平年效益分析.txt holds 3 numbers, expected 18"},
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
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("rulereport: " + run.path().string() + "/")) << result.err;
    EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(read_file(run.path() / "report.html"), "an earlier report");
  }
}

TEST_F(RuleReportRun, RuntimeComesFromTheOptionThenTheEnvironment) {
  TempDir partial;
  write_stub_runtime(partial.path());
  fs::remove(partial.path() / "vega-lite/build/vega-lite.min.js");
  const std::string missing = (partial.path() / "vega-lite/build/vega-lite.min.js").string();

  const ProgramRun refused =
      run_program(RULEREPORT_EXE, {".", "--runtime", partial.path().string()}, run_.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "rulereport: the charting runtime is missing: " + missing +
                             " not found; install it with scripts/install_report_deps.sh\n");
  EXPECT_FALSE(fs::exists(page_path()));

  const std::string stub_env = "RULEREPORT_RUNTIME=" + runtime_.path().string();
  EXPECT_EQ(run_program(RULEREPORT_EXE, {"."}, run_.path(), {stub_env}).status, 0);
  const std::string partial_env = "RULEREPORT_RUNTIME=" + partial.path().string();
  EXPECT_EQ(run_program(RULEREPORT_EXE, {"."}, run_.path(), {partial_env}).status, 1);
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
  EXPECT_EQ(no_folder.status, 1);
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
  EXPECT_EQ(count("<script"), 5u);
  EXPECT_EQ(count("</script>"), 5u);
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

}  // namespace
}  // namespace tools_test
