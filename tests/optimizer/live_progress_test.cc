#include "live_progress.h"

#include <gtest/gtest.h>

namespace cascade {
namespace {

TEST(LiveProgress, ShowsGenerationRateAndTimeLeft) {
  EXPECT_EQ(progress_text(12, 500, 310.44, 754.4),
            "generation 12/500, 310.4 evaluations/s, 0:12:34 left");
  EXPECT_EQ(progress_text(0, 500, 0.0, -1.0), "generation 0/500, 0.0 evaluations/s, --:--:-- left");
  EXPECT_EQ(progress_text(1, 500, 2.5, 36000.0 + 59.6),
            "generation 1/500, 2.5 evaluations/s, 10:01:00 left");
}

}  // namespace
}  // namespace cascade
