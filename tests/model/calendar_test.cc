/*
 * Checks how a run of hydrological years, 1 May to 30 April, becomes one record per day. A
 * PeriodDescription gives the table of calendar-year lengths, and build_calendar turns that table
 * into days with a season window and a curve day. A wrong leap year therefore shifts the day
 * indexes after it, which the dated cases at year ends and in February show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "daily_step.h"

namespace cascade {
namespace {

// s counts days from 0 on the first 1 May, while curve_day counts from 1 on 1 January and so
// restarts inside a hydrological year. The date is a label for failure messages.
struct DayCase {
  const char* date;
  int s;
  SeasonWindow window;
  int curve_day;
};

TEST(Calendar, YearLengthsFollowTheGregorianRule) {
  const struct {
    int year;
    int days;
  } cases[] = {{2008, 366}, {2009, 365}, {2012, 366}, {2020, 366}, {2057, 365},
               {1900, 365}, {2000, 366}, {2100, 365}, {2400, 366}};
  for (const auto& c : cases) EXPECT_EQ(calendar_year_length(c.year), c.days) << c.year;
  // The built-in period: twelve hydrological years from 1 May 2008.
  const YearLengthTable yl = build_year_length(built_in_description().period);
  // Twelve years from May 2008 touch thirteen calendar years, 2008 to 2020. Their days are 12 *
  // 365 plus the leap days of 2012, 2016 and 2020, which makes 4383.
  ASSERT_EQ(yl.size(), 13u);
  EXPECT_EQ(yl[0], 366);   // 2008
  EXPECT_EQ(yl[12], 366);  // 2020
  EXPECT_EQ(period_days(built_in_description().period), 4383);
}

TEST(Calendar, PeriodsOfOtherLengthsEndOnThirtiethApril) {
  // A hydrological year is as long as the calendar year of its January.
  const struct {
    // From 2000, twenty years take the Januaries of 2001 to 2020, five of them in leap years. From
    // 2099 none counts, since 2100 has no leap day.
    int first_year;
    int years;
    int days;
  } cases[] = {{2008, 3, 365 + 365 + 365},
               {2099, 3, 365 + 365 + 365},
               {2007, 1, 366},
               {2000, 20, 20 * 365 + 5}};
  for (const auto& c : cases) {
    PeriodDescription period;
    period.first_year = c.first_year;
    period.years = c.years;
    EXPECT_EQ(period_days(period), c.days) << c.first_year << " + " << c.years;
    const Calendar cal = build_calendar(build_year_length(period));
    ASSERT_EQ(static_cast<int>(cal.size()), c.days);
    EXPECT_EQ(cal.front().curve_day, calendar_year_length(c.first_year) == 366 ? 122 : 121);
    EXPECT_EQ(cal.back().window, SeasonWindow::jan_apr);
    const bool leap_end = calendar_year_length(c.first_year + c.years) == 366;
    EXPECT_EQ(cal.back().curve_day, leap_end ? 121 : 120) << "30 April";
  }
}

TEST(Calendar, WalksTwelveHydrologicalYears) {
  const YearLengthTable year_length = build_year_length(built_in_description().period);
  const Calendar cal = build_calendar(year_length);
  int days = 0;
  // The counter rises with each call, so a skipped, repeated or reordered day fails here.
  for_each_day(year_length, [&](int s, SeasonWindow, int) { EXPECT_EQ(s, days++); });
  EXPECT_EQ(days, 4383);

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
