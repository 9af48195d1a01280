/*
 * Checks calendar arithmetic against fixed instants, given as seconds since 1970, mostly around
 * daylight saving changes. Tables pair a zone and an instant with the expected week, offset span
 * or week number, and a fresh calendar is set up for each row. Weekdays count from 1 for Sunday,
 * and time zones are named explicitly so that the machine's own zone has no effect.
 */
#include "platform/core/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace core {
namespace {

struct WeekCase {
  const char* zone;
  int firstWeekday;
  double inside;              // an instant inside the week
  double expectedStart;       // start of that week
  std::vector<int> dayHours;  // length of each of its seven days
};

TEST(Calendar, WeekAcrossADaylightSavingChange) {
  const WeekCase cases[] = {
      // Monday 25 March 2024, Berlin; clocks go forward on Sunday the 31st.
      {"Europe/Berlin", 2, 1711620000, 1711321200, {24, 24, 24, 24, 24, 24, 23}},
      // Monday 21 October 2024, Berlin; clocks go back on Sunday the 27th.
      {"Europe/Berlin", 2, 1729774800, 1729461600, {24, 24, 24, 24, 24, 24, 25}},
      // Sunday 10 March 2024, New York; the change is on the week's first day.
      {"America/New_York", 1, 1710360000, 1710046800, {23, 24, 24, 24, 24, 24, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    Calendar cal;
    ASSERT_TRUE(cal.setTimeZone(c.zone));
    cal.setFirstWeekday(c.firstWeekday);
    // The instant lies in mid-week, so this has to step back over whole local days. In the first
    // row Thursday 28 March 10:00 UTC becomes Monday 00:00 in Berlin, which is 23:00 UTC on the
    // Sunday before.
    const Date start = cal.startOfWeek(Date{c.inside});
    EXPECT_EQ(start, Date{c.expectedStart});
    EXPECT_EQ(cal.components(start).weekday, c.firstWeekday);
    for (int d = 0; d < 7; ++d) {
      const Date from = cal.addingDays(d, start), to = cal.addingDays(d + 1, start);
      EXPECT_EQ(to.timeIntervalSince(from), c.dayHours[d] * 3600.0) << "day " << d;
      EXPECT_EQ(cal.startOfDay(to), to);
      EXPECT_EQ(cal.components(to).hour, 0);
    }
    // The first instant of the next week belongs to that week, not to the one just ended.
    EXPECT_EQ(cal.startOfWeek(cal.addingDays(7, start)), cal.addingDays(7, start));
  }
}

TEST(Calendar, TheOffsetHoldsBetweenTheZonesChanges) {
  struct Case {
    const char* zone;
    double at;
    double start, end;
  };
  const double inf = INFINITY;
  const Case cases[] = {
      // Thursday 28 March 2024, Berlin: since the change of October 2023, until Sunday's.
      {"Europe/Berlin", 1711620000, 1698541200, 1711846800},
      // The instant of a change belongs to the stretch it begins.
      {"Europe/Berlin", 1711846800, 1711846800, 1729990800},
      {"Europe/Berlin", 1711846799, 1698541200, 1711846800},
      {"America/New_York", 1710000000, 1699164000, 1710054000},
      {"UTC", 1711620000, -inf, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.at));
    Calendar cal;
    ASSERT_TRUE(cal.setTimeZone(c.zone));
    const auto span = cal.constantOffsetSpan(Date{c.at});
    EXPECT_EQ(span.start, Date{c.start});
    EXPECT_EQ(span.end, Date{c.end});
  }
  Calendar cal;
  const auto none = cal.constantOffsetSpan(Date{NAN});
  // Written as a negated comparison so that it holds both for an empty span and for one whose ends
  // are NaN.
  EXPECT_FALSE(none.end > none.start);
}

TEST(Calendar, ComponentsAndDatesFromComponents) {
  Calendar utc;
  ASSERT_TRUE(utc.setTimeZone("UTC"));
  EXPECT_EQ(utc.components(Date{1700000000}), (DateComponents{2023, 11, 14, 22, 13, 20, 3}));
  // One second before the epoch has to round down into the previous day, not towards zero.
  EXPECT_EQ(utc.components(Date{-1}), (DateComponents{1969, 12, 31, 23, 59, 59, 4}));

  Calendar east;
  ASSERT_TRUE(east.setTimeZone("GMT+0800"));
  EXPECT_EQ(east.components(Date{1700000000}), (DateComponents{2023, 11, 15, 6, 13, 20, 4}));
  EXPECT_EQ(east.date({2023, 11, 15, 6, 13, 20}), Date{1700000000});

  EXPECT_EQ(utc.date({2024, 2, 29}), Date{1709164800});
  EXPECT_FALSE(utc.date({2023, 2, 29}));
  EXPECT_FALSE(utc.date({2023, 13, 1}));
  EXPECT_FALSE(utc.date({2023, 1, 1, 24}));
  Calendar berlin;
  ASSERT_TRUE(berlin.setTimeZone("Europe/Berlin"));
  // 02:30 does not exist that night. Read with the offset from before the change, it is 01:30 UTC,
  // which the clock on the wall shows as 03:30.
  EXPECT_EQ(berlin.date({2024, 3, 31, 2, 30}), Date{1711848600}) << "skipped hour reads forward";
  EXPECT_FALSE(utc.setTimeZone("Mars/Olympus_Mons"));
  // A refused zone leaves the one set before in place.
  EXPECT_EQ(utc.timeZone(), "UTC");
}

struct WeekRuleCase {
  int firstWeekday;
  int minimumDays;
  int expectedWeek;
};

TEST(Calendar, WeekOfYearFollowsTheWeekRules) {
  // Friday 1 January 2021.
  const WeekRuleCase cases[] = {{2, 4, 53}, {1, 1, 1}, {2, 1, 1}, {7, 1, 1}, {1, 7, 52}};
  for (const auto& c : cases) {
    Calendar cal;
    cal.setTimeZone("UTC");
    cal.setFirstWeekday(c.firstWeekday);
    cal.setMinimumDaysInFirstWeek(c.minimumDays);
    EXPECT_EQ(cal.firstWeekday(), c.firstWeekday);
    EXPECT_EQ(cal.minimumDaysInFirstWeek(), c.minimumDays);
    EXPECT_EQ(cal.weekOfYear(Date{1609459200}), c.expectedWeek)
        << c.firstWeekday << "/" << c.minimumDays;
  }
}

TEST(Calendar, DayCountsAndMonthsFollowTheWallClock) {
  Calendar cal;
  cal.setTimeZone("Europe/Berlin");
  const Date saturdayNoon{1711796400};  // 30 March 2024 12:00 CET
  const Date mondayEarly{1711924200};   // 1 April 2024 00:30 CEST
  // Only 35.5 hours lie between the two, but two local midnights are crossed, so the count is 2.
  EXPECT_EQ(cal.daysBetween(saturdayNoon, mondayEarly), 2);
  EXPECT_EQ(cal.daysBetween(mondayEarly, saturdayNoon), -2);
  EXPECT_TRUE(cal.isDateInSameDay(mondayEarly, mondayEarly.addingTimeInterval(3600)));
  EXPECT_FALSE(cal.isDateInSameDay(saturdayNoon, mondayEarly));
  // The next noon is 23 hours away, because the clocks go forward that night; adding 24 hours
  // would give 13:00.
  EXPECT_EQ(cal.components(cal.addingDays(1, saturdayNoon)).hour, 12);
  EXPECT_EQ(cal.components(cal.addingMonths(1, Date{1706698800})).day, 29)
      << "31 January plus a month is the last of February";

  Calendar copy = cal;
  copy.setTimeZone("UTC");
  EXPECT_EQ(cal.timeZone(), "Europe/Berlin");
}

}  // namespace
}  // namespace core
