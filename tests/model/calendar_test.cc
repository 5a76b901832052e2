#include <gtest/gtest.h>

#include <vector>

#include "daily_step.h"

namespace cascade {
namespace {

struct DayCase {
  const char* date;
  int s;
  SeasonWindow window;
  int curve_day;
};

TEST(Calendar, YearLengthsHaveNoCenturyRule) {
  const YearLengthTable yl = build_year_length();
  EXPECT_EQ(yl[0], 366);   // 2008
  EXPECT_EQ(yl[1], 365);   // 2009
  EXPECT_EQ(yl[4], 366);   // 2012
  EXPECT_EQ(yl[12], 366);  // 2020
  EXPECT_EQ(yl[49], 365);  // 2057
}

TEST(Calendar, WalksTwelveHydrologicalYears) {
  const Calendar cal = build_calendar(build_year_length());
  int days = 0;
  for_each_day(build_year_length(), [&](int s, SeasonWindow, int) { EXPECT_EQ(s, days++); });
  EXPECT_EQ(days, DAYS);

  const std::vector<DayCase> cases = {
      {"1 May 2008", 0, SeasonWindow::may_sep, 122},
      {"30 September 2008", 152, SeasonWindow::may_sep, 274},
      {"1 October 2008", 153, SeasonWindow::oct_dec, 275},
      {"31 December 2008", 244, SeasonWindow::oct_dec, 366},
      {"1 January 2009", 245, SeasonWindow::jan_apr, 1},
      {"30 April 2009", 364, SeasonWindow::jan_apr, 120},
      {"1 May 2009", 365, SeasonWindow::may_sep, 121},
      {"30 September 2009", 517, SeasonWindow::may_sep, 273},
      {"1 October 2009", 518, SeasonWindow::oct_dec, 274},
      {"31 December 2009", 609, SeasonWindow::oct_dec, 365},
      {"1 January 2010", 610, SeasonWindow::jan_apr, 1},
      {"29 February 2012", 1340 + 59, SeasonWindow::jan_apr, 60},
      {"30 April 2012", 1460, SeasonWindow::jan_apr, 121},
      {"1 May 2012", 1461, SeasonWindow::may_sep, 122},
      {"2 January 2020", 4263, SeasonWindow::jan_apr, 2},
      {"30 April 2020", 4382, SeasonWindow::jan_apr, 121},
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(cal[c.s].window, c.window) << c.date;
    EXPECT_EQ(cal[c.s].curve_day, c.curve_day) << c.date;
  }
}

}  // namespace
}  // namespace cascade
