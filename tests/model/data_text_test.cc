// A data file's numbers read as "%lf" reads them in the "C" locale, bit for
// bit, whatever locale the process is in: a host process with a decimal comma
// neither refuses "0.5" nor takes "0,5".
#include "data_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "thread_locale.h"

namespace cascade {
namespace {

using testing::HOST_LOCALES;
using testing::missing_locale_note;
using testing::ThreadLocale;

// Tokens of every form strtod takes or stops in: decimal and hexadecimal,
// signs, underflow to zero and subnormals, overflow, inf and nan (with a
// payload), a comma where the point belongs, and a token longer than the
// reader's short buffer.
const std::vector<std::string>& tokens() {
  static const std::vector<std::string> list = {"0.5",
                                                "2036.9",
                                                "+1",
                                                "-0",
                                                ".5",
                                                "5.",
                                                "1e3",
                                                "1E-3",
                                                "0.1000000000000000055511151231257827",
                                                "4e-320",
                                                "1e-400",
                                                "-1e-400",
                                                "1e400",
                                                "-1e308",
                                                "1.7976931348623157e308",
                                                "0x1.8p1",
                                                "0X1P-1074",
                                                "-0x.8",
                                                "inf",
                                                "-Infinity",
                                                "nan",
                                                "NAN(123)",
                                                "0,5",
                                                "1,5e3",
                                                "1e",
                                                "1e+",
                                                "0x",
                                                "abc",
                                                "1.5x",
                                                "",
                                                "1_000",
                                                "\xEF\xBB\xBF"
                                                "1",
                                                "0." + std::string(100, '0') + "1",
                                                std::string(300, '9')};
  return list;
}

struct Reading {
  TokenValue kind;
  std::uint64_t bits;
};

std::uint64_t bits_of(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

Reading read(const std::string& token) {
  double v = 0.0;
  const TokenValue kind = read_token_value(token, v);
  return {kind, kind == TokenValue::not_a_number ? 0 : bits_of(v)};
}

// What strtod makes of the whole token in the thread's present locale.
Reading strtod_reading(const std::string& token) {
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (token.empty() || end != token.c_str() + token.size()) return {TokenValue::not_a_number, 0};
  return {std::isfinite(v) ? TokenValue::finite : TokenValue::not_finite, bits_of(v)};
}

TEST(DataText, TokensReadAsStrtodReadsThemInTheCLocaleBitForBit) {
  const ThreadLocale c("C");
  for (const std::string& token : tokens()) {
    const Reading expected = strtod_reading(token);
    const Reading found = read(token);
    EXPECT_EQ(found.kind, expected.kind) << printable_token(token);
    EXPECT_EQ(found.bits, expected.bits) << printable_token(token);
  }
  EXPECT_EQ(read("0.5").kind, TokenValue::finite);
  EXPECT_EQ(read("0,5").kind, TokenValue::not_a_number);
}

TEST(DataText, TokensReadTheSameUnderTheLocaleOfTheHostProcess) {
  std::vector<Reading> in_c;
  {
    const ThreadLocale c("C");
    for (const std::string& token : tokens()) in_c.push_back(read(token));
  }
  for (const char* name : HOST_LOCALES) {
    const ThreadLocale host(name);
    if (!host.installed()) GTEST_SKIP() << missing_locale_note(name);
    for (std::size_t i = 0; i < tokens().size(); ++i) {
      const Reading found = read(tokens()[i]);
      EXPECT_EQ(found.kind, in_c[i].kind) << name << ": " << printable_token(tokens()[i]);
      EXPECT_EQ(found.bits, in_c[i].bits) << name << ": " << printable_token(tokens()[i]);
    }
  }
}

}  // namespace
}  // namespace cascade
