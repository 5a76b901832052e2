// The exact companion of a result file: the doubles the search found come
// back bit for bit, a file of another run is told apart from the result file
// it stands beside, and a damaged file is named with its line.
#include "exact_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_run.h"
#include "result_file.h"

namespace cascade {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Genes and objectives whose six-decimal text is not their value: the
// round trip through the result file alone would change them.
struct Parents {
  // The result file is written from parents; genes is the copy the tests compare with and alter.
  std::vector<DecisionVector> genes;
  std::vector<ResultParent> parents;
};

Parents awkward_parents() {
  Parents p;
  p.genes.resize(3);
  for (int i = 0; i < 3; ++i) {
    for (int g = 0; g < GENE_COUNT; ++g) {
      // Halving a value between 1/3 and about 1.24 keeps the gene within 0 to 1. The term in i
      // sets candidates apart by only 5e-8: gene index 10 is about 0.16666672 for candidate 0 and
      // 0.16666682 for candidate 2, and both print as 0.166667 at six decimals.
      p.genes[i][g] = std::nextafter(0.1 * (g % 10) + 1e-7 * (i + 1) + 1.0 / 3.0, 2.0) / 2.0;
    }
  }
  // The two ends of the gene range are included as exact values.
  p.genes[1][0] = 0.0;
  p.genes[2][47] = 1.0;
  const ObjectiveVector objectives[3] = {{149.31752054188123, 101.18015300000001, 20.7},
                                         {149.3, 100.9126170000000049, 0.1 + 0.2},
                                         {150.0000000000001, 101.0, 1e-9}};
  for (int i = 0; i < 3; ++i) p.parents.push_back({p.genes[i], objectives[i]});
  return p;
}

class ExactResultsTest : public ::testing::Test {
 protected:
  // Writes the result file and its companion as a search does.
  void write_run(const Parents& p, std::uint32_t fingerprint) {
    // The companion is never named here: writing the result file produces it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ResultFile file;
    ASSERT_EQ(file.open_replacing(result_), std::nullopt);
    ASSERT_EQ(file.write_and_close(p.parents, fingerprint), std::nullopt);
  }

  TempDir dir_;
  // Members are initialised in the order of declaration, so dir_ has to stay above the two paths
  // built from it.
  std::filesystem::path result_ = dir_.path() / "My_NSGA2.txt";
  std::filesystem::path exact_ = dir_.path() / "My_NSGA2.exact.csv";
};

TEST_F(ExactResultsTest, ReadsBackTheSearchsDoublesAndBelongsToItsResultFile) {
  const Parents p = awkward_parents();
  // The leading zeros matter: the file holds the fingerprint as eight hexadecimal digits, so they
  // must be written out.
  write_run(p, 0x00c0ffee);
  EXPECT_EQ(exact_results_path(result_), exact_);

  ExactResults exact;
  bool present = false;
  ASSERT_EQ(read_exact_results(exact_, exact, present), std::nullopt);
  ASSERT_TRUE(present);
  EXPECT_EQ(exact.fingerprint, 0x00c0ffeeu);
  ASSERT_EQ(exact.candidates.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(exact.candidates[i].position, i);
    for (int g = 0; g < GENE_COUNT; ++g) EXPECT_EQ(exact.candidates[i].genes[g], p.genes[i][g]);
    const ObjectiveVector& o = p.parents[i].objectives;
    // The first two objectives are stored as OBJECTIVE_BASE minus the value, the third as it is.
    // Repeating the same subtraction on the same doubles allows an exact comparison.
    EXPECT_EQ(exact.candidates[i].values[0], OBJECTIVE_BASE - o[0]);
    EXPECT_EQ(exact.candidates[i].values[1], OBJECTIVE_BASE - o[1]);
    EXPECT_EQ(exact.candidates[i].values[2], o[2]);
  }

  std::vector<Candidate> candidates;
  ASSERT_EQ(read_population_file(result_, candidates), std::nullopt);
  // The candidates read from the result file are rounded, the companion's are not, so a match
  // means agreement at the precision of the result file.
  EXPECT_EQ(exact_results_mismatch(exact, candidates, "My_NSGA2.exact.csv"), std::nullopt);

  // The gene file of a candidate reads back as its genes.
  const std::string genes = exact_gene_file_text(exact.candidates[1]);
  // The text holds one gene per line. Ending exactly at its size shows that nothing follows the
  // last gene.
  std::size_t start = 0;
  for (int g = 0; g < GENE_COUNT; ++g) {
    const std::size_t end = genes.find('\n', start);
    EXPECT_EQ(std::stod(genes.substr(start, end - start)), p.genes[1][g]);
    start = end + 1;
  }
  EXPECT_EQ(start, genes.size());
}

// The companion is read once, and each case then writes an altered run to other.txt with the same
// fingerprint, so the difference has to show in the candidates themselves.
TEST_F(ExactResultsTest, ACompanionOfAnotherRunIsToldApart) {
  const Parents p = awkward_parents();
  write_run(p, 1);
  ExactResults exact;
  bool present = false;
  ASSERT_EQ(read_exact_results(exact_, exact, present), std::nullopt);

  struct Case {
    const char* what;
    void (*change)(Parents&);
    const char* message;
  };
  const Case cases[] = {
      {"a candidate fewer", [](Parents& q) { q.parents.pop_back(); },
       "My_NSGA2.exact.csv is of another run: it holds 3 candidates, the result file 2"},
      {"a gene that rounds otherwise", [](Parents& q) { q.genes[2][4] += 1e-5; },
       "My_NSGA2.exact.csv is of another run: candidate 2 has gene 5 "},
      {"a value that rounds otherwise", [](Parents& q) { q.parents[1].objectives[2] += 1e-5; },
       "My_NSGA2.exact.csv is of another run: candidate 1 has f3 "},
  };
  for (const Case& c : cases) {
    // A new set for each case keeps the changes from adding up; it equals the first run until it
    // is changed.
    Parents other = awkward_parents();
    c.change(other);
    // Changes to genes reach the file only through parents, so they are carried over here. The
    // bound is the size of parents because the first case removes one parent and leaves three gene
    // vectors.
    for (std::size_t i = 0; i < other.parents.size(); ++i) other.parents[i].genes = other.genes[i];
    ResultFile file;
    ASSERT_EQ(file.open_replacing(dir_.path() / "other.txt"), std::nullopt);
    ASSERT_EQ(file.write_and_close(other.parents, 1), std::nullopt);
    std::vector<Candidate> candidates;
    ASSERT_EQ(read_population_file(dir_.path() / "other.txt", candidates), std::nullopt);
    const auto mismatch = exact_results_mismatch(exact, candidates, "My_NSGA2.exact.csv");
    ASSERT_TRUE(mismatch) << c.what;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the values that follow in the message are left open. Candidates are counted from 0 but genes
    // from 1, so index 4 appears as gene 5.
    EXPECT_EQ(mismatch->rfind(c.message, 0), 0u) << c.what << ": " << *mismatch;
  }
}

TEST_F(ExactResultsTest, ADamagedFileIsNamedWithItsLine) {
  write_run(awkward_parents(), 7);
  const std::string good = read_file(exact_);
  const std::size_t header = good.find("position,");
  const std::size_t first_row = good.find('\n', header) + 1;
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"no fingerprint", good.substr(0, good.find('\n') + 1) + good.substr(header),
       " lacks its data set fingerprint line"},
      {"a bad fingerprint", "# data set fingerprint: 12345\n" + good.substr(header),
       " line 1 has a fingerprint that is not eight hexadecimal digits"},
      {"no column line", good.substr(0, header) + good.substr(first_row),
       " line 3 does not begin with the column line"},
      {"a row cut short", good.substr(0, good.rfind(',')) + "\n",
       " line 6 holds 51 fields where 52 belong"},
      {"a word for a number",
       good.substr(0, first_row) + "0,x" + good.substr(good.find(',', first_row + 2)),
       " line 4 holds \"x\" where a number belongs"},
  };
  for (const Case& c : cases) {
    write_file(exact_, c.text);
    ExactResults exact;
    bool present = false;
    const auto message = read_exact_results(exact_, exact, present);
    // A damaged file still counts as present, which tells it apart from a missing one.
    EXPECT_TRUE(present) << c.what;
    ASSERT_TRUE(message) << c.what;
    EXPECT_EQ(*message, exact_.string() + c.message) << c.what;
    EXPECT_TRUE(exact.candidates.empty()) << c.what;
  }
  std::filesystem::remove(exact_);
  ExactResults exact;
  // Starting from true proves that the reader clears the flag; a missing companion is no error.
  bool present = true;
  EXPECT_EQ(read_exact_results(exact_, exact, present), std::nullopt);
  EXPECT_FALSE(present);
}

TEST_F(ExactResultsTest, EmptyingTheResultFileRemovesTheCompanionOfAnEarlierRun) {
  write_run(awkward_parents(), 7);
  ASSERT_TRUE(std::filesystem::exists(exact_));
  ResultFile file;
  // Unlike open_replacing followed by a write, this call alone must empty the file and remove the
  // companion. Both are checked while the file is still open, because old exact values beside an
  // emptied result file would belong to another run.
  ASSERT_EQ(file.open(result_), std::nullopt);
  EXPECT_EQ(read_file(result_), "");
  EXPECT_FALSE(std::filesystem::exists(exact_));
}

}  // namespace
}  // namespace cascade
