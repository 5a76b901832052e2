// What a run would hold, weighed against what the process may use: a need
// above the limit is named with both sizes, and a product of counts that
// would wrap round is taken as the largest size instead.
#include "memory_need.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using cascade::bytes_for;
using cascade::memory_shortfall;
using cascade::size_in_words;

TEST(MemoryNeed, SizesAreShownToThreeDigits) {
  const struct {
    std::uint64_t bytes;
    const char* words;
  } cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1.00 kB"},
      {12'345, "12.3 kB"},
      {480'048'000, "480 MB"},
      {9'600'192'000, "9.60 GB"},
      {78'000'000'000, "78.0 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "18.4 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_in_words(c.bytes), c.words) << c.bytes;
}

TEST(MemoryNeed, ANeedAboveTheLimitIsNamedWithBothSizes) {
  EXPECT_FALSE(memory_shortfall("the records", 2'000, 2'000));
  EXPECT_EQ(memory_shortfall("the records", 2'001, 2'000),
            "the records would need 2.00 kB of memory, more than the 2.00 kB this process may use");
  // Without a limit of its own the process may use at most the machine's memory.
  EXPECT_TRUE(memory_shortfall("all", std::numeric_limits<std::uint64_t>::max()));
  EXPECT_GT(cascade::memory_this_process_may_use(), 0u);
}

TEST(MemoryNeed, ProductsSaturateInsteadOfWrapping) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(bytes_for(100'000, 24), 2'400'000u);
  EXPECT_EQ(bytes_for(0, 24), 0u);
  EXPECT_EQ(bytes_for(most / 2, 3), most);
  EXPECT_EQ(bytes_for(std::uint64_t{1} << 40, std::uint64_t{1} << 30), most);
}

}  // namespace
