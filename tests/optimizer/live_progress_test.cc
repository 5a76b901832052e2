/*
 * Checks the estimate of seconds left, worked out from generation end times and the current time,
 * and the text that displays it. A negative estimate means not yet known, which the text shows as
 * dashes.
 */
#include "live_progress.h"

#include <gtest/gtest.h>

namespace cascade {
namespace {

TEST(LiveProgress, ShowsGenerationRateAndTimeLeft) {
  EXPECT_EQ(progress_text(12, 500, 310.44, 754.4),
            "generation 12/500, 310.4 evaluations/s, 0:12:34 left");
  EXPECT_EQ(progress_text(0, 500, 0.0, -1.0), "generation 0/500, 0.0 evaluations/s, --:--:-- left");
  // 36059.6 seconds round to 36060 before the split, so the carry reaches the minutes.
  EXPECT_EQ(progress_text(1, 500, 2.5, 36000.0 + 59.6),
            "generation 1/500, 2.5 evaluations/s, 10:01:00 left");
}

TEST(LiveProgress, TimeLeftComesFromWholeGenerations) {
  struct Case {
    const char* what;
    int origin_generation;
    double origin_seconds;
    int generation;
    double generation_end;
    double now;
    double left;
  };
  // At generation 2, 20 seconds since the origin give 10 each, so 8 more take 80, less the time
  // since that end, down to 0. A resumed run divides by its own generations only: 20 / (6 - 4) =
  // 10, times 4 left.
  const Case cases[] = {
      {"no generation ended yet", 0, 4.0, 0, 4.0, 9.0, -1.0},
      {"at the end of generation 2 of 10", 0, 10.0, 2, 30.0, 30.0, 80.0},
      {"five seconds later", 0, 10.0, 2, 30.0, 35.0, 75.0},
      {"long after the estimate ran out", 0, 10.0, 2, 30.0, 200.0, 0.0},
      {"resumed at generation 4", 4, 0.0, 6, 20.0, 20.0, 40.0},
      {"the last generation ended", 0, 0.0, 10, 100.0, 101.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generation_seconds_left(c.origin_generation, c.origin_seconds, c.generation,
                                      c.generation_end, 10, c.now),
              c.left)
        << c.what;
  }
}

TEST(LiveProgress, TimeLeftFallsSteadilyWhileGenerationsTakeTheSameTime) {
  // Generations of 7 seconds after an initial population of 30; the line is
  // drawn every second. The estimate must never go up, and must reach 0.
  const int count = 20;
  double previous = 1e300;
  // Starts at the end of generation 1: before it the estimate is -1, and the step up from there
  // would fail the check.
  for (int second = 30 + 7; second <= 30 + 7 * count; ++second) {
    const int generation = (second - 30) / 7;
    const double left =
        generation_seconds_left(0, 30.0, generation, 30.0 + 7.0 * generation, count, second);
    EXPECT_LE(left, previous) << "second " << second;
    EXPECT_EQ(left, 30.0 + 7.0 * count - second) << "second " << second;
    previous = left;
  }
  EXPECT_EQ(previous, 0.0);
}

}  // namespace
}  // namespace cascade
