// Every program reads every text file alike: a UTF-8 byte-order mark that an
// editor put before the first byte is skipped, whichever program reads the
// file, so that the run gives what it gives without the mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_run.h"
#include "report_run_folder.h"

namespace tools_test {

using namespace cascade::testing;
namespace {

const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A folder that every program can run in: the sample data set, and the rule,
// result file, history and rulesim outputs of a run for rulereport.
void fill_run_folder(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR))
    fs::copy_file(entry.path(), dir / entry.path().filename());
  write_run_folder(dir);
}

TEST(TextInputs, ByteOrderMarkIsSkippedByEveryReader) {
  TempDir runtime;
  write_stub_runtime(runtime.path());
  const std::string report = ". --runtime " + shell_quoted(runtime.path().string());
  struct Case {
    const char* kind;  // what the file is to the program
    const char* file;  // in the run folder; the mark goes first
    const char* program;
    std::string arguments;  // shell words after the program
    const char* output;     // a file the run writes, nullptr for none
    int status;             // of the run without the mark
  };
  const Case cases[] = {
      {"data table", "TGRZQ.txt", RULESIM_EXE, "", "rule_curves.txt", 0},
      {"data series", "qintenday.txt", RULEEVAL_EXE, "xinput.txt", nullptr, 0},
      // The sample description's weights add up to 0.9973: a warning (status 1).
      {"data table", "TGRZV.txt", RULECHECK_EXE, ".", nullptr, 1},
      {"rule", "xinput.txt", RULESIM_EXE, "", "rule_curves.txt", 0},
      {"rule", "xinput.txt", RULEEVAL_EXE, "xinput.txt", nullptr, 0},
      {"rule on standard input", "xinput.txt", RULEEVAL_EXE, "< xinput.txt", nullptr, 0},
      {"rule", "xinput.txt", RULEREPORT_EXE, report, "report.html", 0},
      {"result file", "My_NSGA2.txt", RULEPICK_EXE, "--output picked.txt --force", "picked.txt", 0},
      {"result file", "My_NSGA2.txt", RULEEVAL_EXE, "My_NSGA2.txt", nullptr, 0},
      {"result file", "My_NSGA2.txt", RULEREPORT_EXE, report, "report.html", 0},
      {"history file", "history.csv", RULEREPORT_EXE, report, "report.html", 0},
      {"rulesim series", "sce3PP.txt", RULEREPORT_EXE, report, "report.html", 0},
      {"rulesim rule curves", "rule_curves2.txt", RULEREPORT_EXE, report, "report.html", 0},
      {"rulesim summary", MULTI_SCENARIO_GBK, RULEREPORT_EXE, report, "report.html", 0},
      {"reference prices", "COR_PRICE.txt", RULEREPORT_EXE, report, "report.html", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.file + " read by " +
                 fs::path(c.program).filename().string());
    TempDir dir;
    fill_run_folder(dir.path());
    const std::string command = shell_quoted(c.program) + " " + c.arguments;
    const ProgramRun plain = run_in(dir.path(), command);
    ASSERT_EQ(plain.status, c.status) << plain.out << plain.err;
    const std::string plain_output = c.output ? read_file(dir.path() / c.output) : "";

    write_file(dir.path() / c.file, BYTE_ORDER_MARK + read_file(dir.path() / c.file));
    const ProgramRun marked = run_in(dir.path(), command);
    EXPECT_EQ(marked.status, plain.status) << marked.out << marked.err;
    EXPECT_EQ(marked.out, plain.out);
    EXPECT_EQ(marked.err, plain.err);
    if (c.output) {
      EXPECT_TRUE(read_file(dir.path() / c.output) == plain_output) << c.output;
    }
  }
}

}  // namespace
}  // namespace tools_test
