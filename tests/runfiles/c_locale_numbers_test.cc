// The numbers of the run files in the "C" locale's form whatever locale the
// process is in: the result file prints "%lf" and its exact companion
// "%.17g" as printf does in the "C" locale, byte for byte, and rule files and
// result files read back the same doubles under a host process's locale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exact_results.h"
#include "gene_reader.h"
#include "population_file.h"
#include "program_run.h"
#include "result_file.h"
#include "text_number.h"
#include "thread_locale.h"

namespace cascade {
namespace {

using testing::HOST_LOCALES;
using testing::missing_locale_note;
using testing::read_file;
using testing::TempDir;
using testing::ThreadLocale;

std::string printed(const char* format, double v) {
  char text[400];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Values where the two ways of printing could part: ties at the seventh
// decimal (every odd multiple of 1/128), rounding up to the next whole
// number, zero of either sign, the ends of the range, not finite values of
// either sign, and many genes and objectives as a search makes them.
std::vector<double> values_to_print() {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.9999995,
                                0.99999949999999994,
                                999999.9999995,
                                149.31752054188123,
                                100.9126170000000049,
                                1e-7,
                                5e-7,
                                -5e-7,
                                1e22,
                                1e308,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  for (int j = 0; j <= 1024; ++j) values.push_back(j / 1024.0);
  std::mt19937_64 random(34);
  std::uniform_real_distribution<double> gene(0.0, 1.0);
  std::uniform_real_distribution<double> objective(-50.0, 250.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(gene(random));
    values.push_back(objective(random));
    const std::uint64_t bits = random();
    double any = 0.0;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  return values;
}

TEST(RunFileNumbers, PrintAsPrintfDoesInTheCLocale) {
  const ThreadLocale c("C");
  int mismatches = 0;
  for (const double v : values_to_print()) {
    const std::string exact = printed("%.17g", v);
    const std::string six = printed("%lf", v);
    EXPECT_EQ(exact_text(v), exact);
    EXPECT_EQ(six_decimal_text(v), six);
    if (exact_text(v) != exact || six_decimal_text(v) != six) {
      if (++mismatches == 5) FAIL() << "and more";
    }
  }
}

TEST(RunFileNumbers, PrintTheSameUnderTheLocaleOfTheHostProcess) {
  for (const char* name : HOST_LOCALES) {
    const ThreadLocale host(name);
    if (!host.installed()) GTEST_SKIP() << missing_locale_note(name);
    EXPECT_EQ(exact_text(0.51182162470025672), "0.51182162470025672") << name;
    EXPECT_EQ(six_decimal_text(0.451353), "0.451353") << name;
    EXPECT_EQ(six_decimal_text(1234567.5), "1234567.500000") << name;
  }
}

struct WrittenRun {
  std::string result;
  std::string exact;
};

// Two rules of genes that six decimals do not hold, with their objectives.
const std::vector<DecisionVector>& genes() {
  static const std::vector<DecisionVector> rules = [] {
    std::vector<DecisionVector> made(2);
    for (int i = 0; i < 2; ++i) {
      for (int g = 0; g < GENE_COUNT; ++g) made[i][g] = std::fmod(0.1 + g / 7.0 + i / 3.0, 1.0);
    }
    return made;
  }();
  return rules;
}

std::vector<ResultParent> parents() {
  std::vector<ResultParent> list;
  for (int i = 0; i < 2; ++i) {
    list.push_back({genes()[i], {149.31752054188123 + i, 101.18015300000001, 20.7 - i / 9.0}});
  }
  return list;
}

// The result file and its companion as a search writes them into `dir`.
WrittenRun write_run(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / "My_NSGA2.txt";
  ResultFile file;
  EXPECT_EQ(file.open_replacing(path), std::nullopt);
  EXPECT_EQ(file.write_and_close(parents(), 0x1a2b3c4d), std::nullopt);
  return {read_file(path), read_file(exact_results_path(path))};
}

TEST(RunFileNumbers, AResultFileWrittenAndReadUnderAHostLocaleIsTheCLocalesToTheByte) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "C");
  WrittenRun in_c;
  {
    const ThreadLocale c("C");
    in_c = write_run(dir.path() / "C");
  }
  ASSERT_NE(in_c.result.find("\n0.100000\n"), std::string::npos);
  for (const char* name : HOST_LOCALES) {
    SCOPED_TRACE(name);
    const ThreadLocale host(name);
    if (!host.installed()) GTEST_SKIP() << missing_locale_note(name);
    const std::filesystem::path folder = dir.path() / name;
    std::filesystem::create_directory(folder);
    const WrittenRun in_host = write_run(folder);
    EXPECT_EQ(in_host.result, in_c.result);
    EXPECT_EQ(in_host.exact, in_c.exact);

    std::vector<Candidate> candidates;
    ASSERT_EQ(read_population_file(folder / "My_NSGA2.txt", candidates), std::nullopt);
    ExactResults exact;
    bool present = false;
    ASSERT_EQ(read_exact_results(folder / "My_NSGA2.exact.csv", exact, present), std::nullopt);
    EXPECT_EQ(exact_results_mismatch(exact, candidates, "My_NSGA2.exact.csv"), std::nullopt);
    std::vector<DecisionVector> from_exact_genes;
    std::istringstream gene_lines(exact_gene_file_text(exact.candidates[1]));
    ASSERT_EQ(read_rules(gene_lines, "rule.txt", from_exact_genes), std::nullopt);
    ASSERT_EQ(from_exact_genes.size(), 1u);
    EXPECT_EQ(from_exact_genes[0], genes()[1]);
  }
}

}  // namespace
}  // namespace cascade
