/*
 * Checks the week arithmetic of the health screens in Berlin time, where the two clock changes
 * make days of 23 and 25 hours. Fixed local times go in and the results are compared with the
 * expected instants. The last test changes the current zone halfway to show that the next call
 * takes it up.
 */
#include "activity/health_presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/time_zone.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/berlin_time.h"

namespace {

using core::Date;
using HP = Tavrillon_HealthPresentation_QX;

class WeekCalendarTest : public ::testing::Test {
 protected:
  BerlinLocaleScope berlin_;
};

TEST_F(WeekCalendarTest, CalendarFollowsTheDeviceWithMondayWeeks) {
  const core::Calendar calendar = HP::weekCalendar();
  EXPECT_EQ(calendar.timeZone(), "Europe/Berlin");
  // Weekdays count from Sunday as 1, so 2 is Monday.
  EXPECT_EQ(calendar.firstWeekday(), 2);
  EXPECT_EQ(calendar.minimumDaysInFirstWeek(), 4);
  // With four days needed, Thursday 1 January 2026 lies in week 1 and Sunday 3 January 2027 in
  // the last week of 2026.
  EXPECT_EQ(calendar.weekOfYear(berlinTime(2026, 1, 1, 12)), 1);
  // 2026 begins on a Thursday, so it has 53 weeks.
  EXPECT_EQ(calendar.weekOfYear(berlinTime(2027, 1, 3, 12)), 53);
}

TEST_F(WeekCalendarTest, StartOfWeekIsMondayMidnight) {
  struct Case {
    const char* what;
    Date date;
    Date monday;
  };
  const Case cases[] = {
      {"a Sunday", berlinTime(2025, 3, 30, 23, 30), berlinTime(2025, 3, 24)},
      {"Monday 00:00", berlinTime(2025, 3, 31), berlinTime(2025, 3, 31)},
      {"Monday 00:30", berlinTime(2025, 3, 31, 0, 30), berlinTime(2025, 3, 31)},
      {"the Sunday clocks go back", berlinTime(2025, 10, 26, 23, 30), berlinTime(2025, 10, 20)},
      {"a week across New Year", berlinTime(2026, 1, 1, 12), berlinTime(2025, 12, 29)},
      {"a Saturday in 1970", Date{3 * 86400.0}, berlinTime(1969, 12, 29)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HP::startOfWeek(c.date), c.monday);
  }
}

TEST_F(WeekCalendarTest, AddingDaysKeepsTheWallClock) {
  struct Case {
    int days;
    Date from;
    Date expected;
  };
  const Case cases[] = {
      // Across the spring change the day lasts 23 hours, across the autumn one 25.
      {1, berlinTime(2025, 3, 30), berlinTime(2025, 3, 31)},
      {7, berlinTime(2025, 3, 24), berlinTime(2025, 3, 31)},
      {1, berlinTime(2025, 10, 26), berlinTime(2025, 10, 27)},
      {-7, berlinTime(2025, 3, 31, 9, 15), berlinTime(2025, 3, 24, 9, 15)},
      {0, berlinTime(2025, 3, 31, 9, 15), berlinTime(2025, 3, 31, 9, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(HP::addingDays(c.days, c.from), c.expected);
  }
  // From 31 March to 1 April is a plain 24 hours again; the day before, 30 to 31 March, lasted 23.
  EXPECT_EQ(HP::addingDays(1, berlinTime(2025, 3, 31))
                .value()
                .timeIntervalSince(HP::addingDays(1, berlinTime(2025, 3, 30)).value()),
            86400.0);
  // A time that is not a number has no calendar day, so the result is empty rather than a date.
  EXPECT_EQ(HP::addingDays(1, Date{std::numeric_limits<double>::quiet_NaN()}), std::nullopt);
}

TEST_F(WeekCalendarTest, EachCallSeesTheCurrentZone) {
  const Date sundayEvening = berlinTime(2025, 3, 30, 23, 30);  // 21:30 UTC, still Sunday
  EXPECT_EQ(HP::startOfWeek(sundayEvening), berlinTime(2025, 3, 24));
  ASSERT_TRUE(core::TimeZone::setCurrent("Asia/Tokyo"));  // already Monday 06:30 there
  // Tokyo is 7 hours ahead of Berlin in summer time, so Monday's midnight there is 17:00 on Sunday
  // in Berlin; a calendar kept from the first call would still give 24 March.
  EXPECT_EQ(HP::startOfWeek(sundayEvening),
            Date{berlinTime(2025, 3, 31).secondsSince1970 - 7 * 3600});
}

}  // namespace
