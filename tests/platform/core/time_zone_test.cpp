/*
 * Checks that a change of the process's current time zone reaches the calendars and formatters
 * built after it, leaves those built before it alone, and is refused whole for a name that is not
 * a zone. The current zone is shared by the whole process, so the fixture saves its identifier
 * before each test and puts it back after.
 */
#include "platform/core/time_zone.h"

#include <gtest/gtest.h>

#include "platform/core/calendar.h"
#include "platform/core/date_formatter.h"

namespace core {
namespace {

class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = TimeZone::currentIdentifier(); }
  void TearDown() override { TimeZone::setCurrent(saved_); }

 private:
  std::string saved_;
};

TEST_F(TimeZoneTest, CalendarsAndFormattersMadeAfterAChangeFollowIt) {
  // 2024-07-01 00:30 UTC: still 30 June in New York, already 1 July in Berlin.
  const Date instant{1719793800};
  // New York is four hours behind UTC in July, so 00:30 becomes 20:30 of the day before.
  ASSERT_TRUE(TimeZone::setCurrent("America/New_York"));
  const Calendar before;
  const DateFormatter formatBefore("yyyy-MM-dd HH:mm");
  EXPECT_EQ(formatBefore.stringFromDate(instant), "2024-06-30 20:30");

  ASSERT_TRUE(TimeZone::setCurrent("Europe/Berlin"));
  EXPECT_EQ(TimeZone::currentIdentifier(), "Europe/Berlin");
  const Calendar after;
  EXPECT_EQ(after.timeZone(), "Europe/Berlin");
  EXPECT_EQ(after.components(instant).day, 1);
  EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(instant), "2024-07-01 02:30");

  // Those made (or used) earlier keep the zone they started with.
  EXPECT_EQ(before.timeZone(), "America/New_York");
  EXPECT_EQ(before.components(instant).day, 30);
  EXPECT_EQ(formatBefore.stringFromDate(instant), "2024-06-30 20:30");
}

TEST_F(TimeZoneTest, UnknownOrEmptyNamesChangeNothing) {
  ASSERT_TRUE(TimeZone::setCurrent("Asia/Tokyo"));
  EXPECT_FALSE(TimeZone::setCurrent("Mars/Olympus_Mons"));
  EXPECT_FALSE(TimeZone::setCurrent(""));
  EXPECT_EQ(TimeZone::currentIdentifier(), "Asia/Tokyo");
}

}  // namespace
}  // namespace core
