// Every output of every program (and of the Python module) against what a
// hostile or careless user may put at its name: an input of the run, a device
// node, a link to a device, a FIFO, a link to an input, a folder, a read-only
// file. Each cell is either refused with one line that names the target
// (status 2, the folder exactly as it was, a device or FIFO still one) or, where
// the table says so, written safely. ruleeval writes no file and has no row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using cascade::testing::folder_snapshot;
using cascade::testing::ProgramRun;
using cascade::testing::run_program_within;
using cascade::testing::snapshot_difference;
using cascade::testing::TempDir;

// Each run ends in well under a second; a hang fails the cell instead.
constexpr int SECONDS_TO_END = 30;

// What stands at the output's name, one column of the table.
enum class Column { input, device, device_link, fifo, input_link, folder, read_only };

struct ColumnInfo {
  Column column;
  const char* what;
  std::vector<std::string> reasons;  // the refusal's line holds one of these
};

const std::vector<ColumnInfo>& columns() {
  static const std::vector<ColumnInfo> all{
      {Column::input, "an input of the run", {"would replace"}},
      {Column::device, "a device node", {"it is a character device, not a regular file"}},
      {Column::device_link,
       "a link to /dev/null",
       {"it is a character device, not a regular file"}},
      {Column::fifo, "a FIFO", {"it is a FIFO, not a regular file"}},
      {Column::input_link, "a link to an input", {"would replace"}},
      {Column::folder, "a folder", {"Is a directory", "it is a folder"}},
      {Column::read_only, "a read-only file", {"it is read-only"}},
  };
  return all;
}

// An output option of a program, one row of the table.
struct Row {
  const char* what;
  std::string program;
  // The arguments that write the output to `target`.
  std::function<std::vector<std::string>(const std::string& target)> args;
  std::string target;      // where the columns put what they put, in the run folder
  std::string input;       // the input of the run that the input columns name
  std::string named = "";  // what the refusal's line names (default: the target as given)
  // The input column's own run, when it is not the output given as `input`.
  std::optional<std::vector<std::string>> input_args = std::nullopt;
  std::function<void(const fs::path& dir)> prepare_input = nullptr;
  // Cells with another outcome than the column's reasons: a refusal for
  // another reason, or written safely ("" as the reason).
  std::vector<std::pair<Column, std::string>> other_outcomes = {};
};

std::vector<std::string> small_search(std::vector<std::string> more) {
  std::vector<std::string> args{"--seed",        "7", "--population", "4",
                                "--generations", "1", "--threads",    "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> one_record(std::vector<std::string> more) {
  std::vector<std::string> args{"--records", "1", "--threads", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

#ifdef PYTHON_EXE
// The Python module's writer, called as a user calls it; a ValueError is
// its one line on standard error and status 2.
std::string python_writer() {
  return std::string("import sys\nsys.path.insert(0, '") + CASCADE_PYTHON_DIR +
         "')\n"
         "import cascade_rules, numpy\n"
         "model = cascade_rules.Model('.', threads=1)\n"
         "try:\n"
         "    model.write_result(sys.argv[1], numpy.full((1, 48), 0.5))\n"
         "except ValueError as error:\n"
         "    print(error, file=sys.stderr)\n"
         "    sys.exit(2)\n";
}
#endif

std::vector<Row> rows() {
  const std::string not_a_folder = "is not a folder";
  const std::string not_empty = "is not empty";
  std::vector<Row> all{
      {"rulesim --csv", RULESIM_EXE,
       [](const std::string& t) {
         return std::vector<std::string>{"--out", "out", "--csv", t};
       },
       "days.csv", "qintenday.txt"},
      {"rulesim --out, one of its result files", RULESIM_EXE,
       [](const std::string&) {
         return std::vector<std::string>{"--out", "out"};
       },
       "out/sce1PP.txt", "xinput.txt", "sce1PP.txt",
       // The rule is read from a result file's place.
       std::vector<std::string>{"--out", "out", "--rule", "out/sce1PP.txt"},
       [](const fs::path& dir) { fs::copy_file(dir / "xinput.txt", dir / "out" / "sce1PP.txt"); }},
      {"ruleopt --out", RULEOPT_EXE,
       [](const std::string& t) {
         return small_search({"--out", t});
       },
       "target.txt", "cascade.toml"},
      {"ruleopt --history", RULEOPT_EXE,
       [](const std::string& t) {
         return small_search({"--out", "r.txt", "--history", t});
       },
       "target.csv", "cascade.toml"},
      {"ruleopt --checkpoint", RULEOPT_EXE,
       [](const std::string& t) {
         return small_search({"--out", "r.txt", "--checkpoint", t});
       },
       "target.bin", "GZB.txt"},
      {"ruleopt --records, its robustness.csv beside --out", RULEOPT_EXE,
       [](const std::string&) {
         return small_search({"--records", "1", "--out", "r.txt"});
       },
       "robustness.csv", "qintenday.txt", "robustness.csv",
       // The file's name is fixed: it is made a second name of an input.
       small_search({"--records", "1", "--out", "r.txt"}),
       [](const fs::path& dir) {
         fs::create_hard_link(dir / "qintenday.txt", dir / "robustness.csv");
       }},
      {"rulesearch, its result file My_NSGA2.txt", RULESEARCH_EXE,
       [](const std::string&) { return std::vector<std::string>{}; }, "My_NSGA2.txt",
       "qintenday.txt", "My_NSGA2.txt",
       // The result file's name is fixed: it is made a second name of an input.
       std::vector<std::string>{},
       [](const fs::path& dir) {
         fs::remove(dir / "My_NSGA2.txt");
         fs::create_hard_link(dir / "qintenday.txt", dir / "My_NSGA2.txt");
       }},
      {"rulepick --force --output", RULEPICK_EXE,
       [](const std::string& t) {
         return std::vector<std::string>{"--force", "--output", t};
       },
       "target.txt", "My_NSGA2.txt"},
      {"rulerobust --out", RULEROBUST_EXE,
       [](const std::string& t) {
         return one_record({"--out", t});
       },
       "target.csv", "My_NSGA2.txt"},
      {"rulerobust --keep-records",
       RULEROBUST_EXE,
       [](const std::string& t) {
         return one_record({"--out", "r.csv", "--keep-records", t});
       },
       "kept",
       ".",
       "",
       std::nullopt,
       nullptr,
       {{Column::input, not_empty},
        {Column::device, not_a_folder},
        {Column::device_link, not_a_folder},
        {Column::fifo, not_a_folder},
        {Column::input_link, not_empty},  // a link to the run folder
        {Column::folder, ""},             // an empty folder: the records go there
        {Column::read_only, not_a_folder}}},
      {"rulereport --out", RULEREPORT_EXE,
       [](const std::string& t) {
         return std::vector<std::string>{".", "--out", t};
       },
       "target.html", "xinput.txt"},
      {"study_front --merged", STUDY_FRONT_EXE,
       [](const std::string& t) {
         return std::vector<std::string>{"--merged", t, "My_NSGA2.txt"};
       },
       "target.txt", "My_NSGA2.txt"},
  };
#ifdef PYTHON_EXE
  all.push_back({"the Python module's write_result", PYTHON_EXE,
                 [](const std::string& t) {
                   return std::vector<std::string>{"-c", python_writer(), t};
                 },
                 "target.txt", "qintenday.txt"});
#endif
  return all;
}

// Puts what `column` stands for at `target` in `dir`, for `row`; false when
// the test may not (a device node needs root).
bool make_hostile(const fs::path& dir, const Row& row, Column column) {
  const fs::path at = dir / row.target;
  fs::remove(at);
  switch (column) {
    case Column::input:
      return true;  // the run names the input itself
    case Column::device:
      return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Column::device_link:
      fs::create_symlink("/dev/null", at);
      return true;
    case Column::fifo:
      return mkfifo(at.c_str(), 0644) == 0;
    case Column::input_link:
      fs::create_symlink(fs::relative(dir / row.input, at.parent_path()), at);
      return true;
    case Column::folder:
      return fs::create_directory(at);
    case Column::read_only:
      cascade::testing::write_file(at, "kept");
      return chmod(at.c_str(), 0444) == 0;
  }
  return false;
}

// The run folder's state: every entry as the folder snapshot has it, but for
// the times of the folders themselves, which a lock file made and removed
// again changes; what a folder holds is compared entry by entry.
cascade::testing::FolderSnapshot entries_of(const fs::path& dir) {
  cascade::testing::FolderSnapshot snapshot = folder_snapshot(dir);
  for (auto& [name, state] : snapshot) {
    if (state.kind == fs::file_type::directory) state.modified = {};
  }
  return snapshot;
}

class OutputTargets : public ::testing::Test {
 protected:
  // The run folder of every cell: the sample data set, its rule, a small
  // search's result and its exact companion, and an empty result folder.
  static void SetUpTestSuite() {
    prototype_ = new TempDir;
    const fs::path dir = prototype_->path();
    for (const auto& entry : fs::directory_iterator(CASCADE_SAMPLE_DIR)) {
      fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    const ProgramRun search =
        run_program_within(SECONDS_TO_END, RULEOPT_EXE, small_search({}), dir);
    ASSERT_EQ(search.status, 0) << search.err;
    fs::create_directory(dir / "out");
  }

  static void TearDownTestSuite() {
    delete prototype_;
    prototype_ = nullptr;
  }

  static void fill(const fs::path& dir) {
    fs::copy(prototype_->path(), dir, fs::copy_options::recursive);
  }

  static TempDir* prototype_;
};

TempDir* OutputTargets::prototype_ = nullptr;

// The outcome the table gives a cell: the reasons a refusal may give, or none
// for a cell written safely.
std::vector<std::string> outcome_of(const Row& row, const ColumnInfo& column) {
  for (const auto& [which, reason] : row.other_outcomes) {
    if (which == column.column)
      return reason.empty() ? std::vector<std::string>{} : std::vector{reason};
  }
  return column.reasons;
}

bool holds_one_of(const std::string& line, const std::vector<std::string>& reasons) {
  for (const std::string& reason : reasons) {
    if (line.find(reason) != std::string::npos) return true;
  }
  return false;
}

TEST_F(OutputTargets, EveryOutputRefusesOrSafelyWritesEveryHostileTarget) {
  for (const Row& row : rows()) {
    for (const ColumnInfo& column : columns()) {
      SCOPED_TRACE(std::string(row.what) + ", " + column.what);
      TempDir dir;
      fill(dir.path());
      const bool input = column.column == Column::input;
      const std::string target = input ? row.input : row.target;
      if (input && row.prepare_input) row.prepare_input(dir.path());
      if (!input && !make_hostile(dir.path(), row, column.column)) {
        ASSERT_NE(geteuid(), 0u) << "root makes device nodes";
        continue;  // the link to /dev/null stands for a device
      }
      const std::vector<std::string> args =
          input && row.input_args ? *row.input_args : row.args(target);
      const auto before = entries_of(dir.path());
      const ProgramRun run = run_program_within(SECONDS_TO_END, row.program, args, dir.path());
      const std::string said = run.out + run.err;
      const std::vector<std::string> reasons = outcome_of(row, column);
      if (reasons.empty()) {  // written safely: an empty folder filled with records
        EXPECT_EQ(run.status, 0) << said;
        EXPECT_TRUE(fs::is_directory(dir.path() / target / "record_001")) << said;
        EXPECT_EQ(cascade::testing::entry_names(dir.path() / target),
                  std::set<std::string>{"record_001"});
        continue;
      }
      EXPECT_EQ(run.status, 2) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      const std::string named = row.named.empty() ? target : row.named;
      EXPECT_NE(said.find(named), std::string::npos) << said;
      EXPECT_TRUE(holds_one_of(said, reasons)) << said;
      EXPECT_EQ(snapshot_difference(before, entries_of(dir.path())), "") << said;
    }
  }
}

}  // namespace
