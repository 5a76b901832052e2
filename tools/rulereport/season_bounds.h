// The level bounds that the daily operation holds each reservoir between, per
// season window (1 May-30 September, and 1 October-30 April), in m.
#pragma once

#include <array>

namespace cascade {

struct LevelBounds {
  double lower = 0.0;
  double upper = 0.0;
};

struct SeasonBounds {
  LevelBounds may_sep;  // 1 May - 30 September
  LevelBounds oct_apr;  // 1 October - 30 April (the oct_dec and jan_apr windows)
};

// Reservoirs 1, 2, 3 at index 0, 1, 2.
inline constexpr std::array<SeasonBounds, 3> SEASON_BOUNDS{{
    {{370.0, 391.8}, {350.0, 400.0}},
    {{170.0, 193.6}, {160.0, 200.0}},
    {{59.0, 79.0}, {59.0, 80.0}},
}};

}  // namespace cascade
