#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "activity/health_presentation.h"
#include "platform/core/locale.h"
#include "platform/core/time_zone.h"
#include "tests/activity/sample_store_fixture.h"

namespace {

using core::Date;
using HP = Tavrillon_HealthPresentation_QX;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class DailyActivityTest : public SampleStoreFixture {
 protected:
  // A sample of `kind` starting at `start` and lasting ten minutes.
  void addAt(Kind kind, Date start, std::optional<double> value) {
    add(kind, start, start.addingTimeInterval(600), value);
  }
};

TEST_F(DailyActivityTest, ASampleBelongsToTheDayItStartsIn) {
  add(Kind::stepCount, berlinTime(2026, 12, 8, 23, 50), berlinTime(2026, 12, 9, 0, 20), 300);
  addAt(Kind::stepCount, berlinTime(2026, 12, 9), 40);
  addAt(Kind::activeEnergyBurned, berlinTime(2026, 12, 8, 23, 59), 12.5);
  struct Case {
    Date asked;
    Date day;
    double steps, energy;
  };
  const Case cases[] = {
      {berlinTime(2026, 12, 8, 9), berlinTime(2026, 12, 8), 300, 12.5},
      {berlinTime(2026, 12, 9, 23, 59), berlinTime(2026, 12, 9), 40, 0},
      // A day without samples is zeros, dated at its midnight.
      {berlinTime(2026, 12, 10, 7), berlinTime(2026, 12, 10), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day.secondsSince1970);
    EXPECT_EQ(HP::dailyActivity(c.asked), (Tavrillon_DailyActivity_QX{c.day, c.steps, c.energy}));
  }
  EXPECT_EQ(HP::dayInterval(berlinTime(2026, 12, 9, 0, 0)),
            (core::DateInterval{berlinTime(2026, 12, 9), berlinTime(2026, 12, 10)}));
}

TEST_F(DailyActivityTest, MissingNegativeAndNonFiniteValuesDoNotSpoilTheDay) {
  struct Case {
    const char* what;
    std::vector<std::optional<double>> values;
    double expected;
  };
  const Case cases[] = {
      {"no value", {std::nullopt, 5}, 5},
      {"a negative sum", {-10, 4}, 0},
      {"a negative value in a positive sum", {-1, 4}, 3},
      {"infinity", {kInf, 3}, 3},
      {"minus infinity", {-kInf, 3}, 3},
      {"not a number", {kNaN, 3, 2}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear(Kind::stepCount);
    clear(Kind::activeEnergyBurned);
    for (const auto& value : c.values) {
      addAt(Kind::stepCount, berlinTime(2026, 12, 8, 10), value);
      addAt(Kind::activeEnergyBurned, berlinTime(2026, 12, 8, 11), value);
    }
    const Tavrillon_DailyActivity_QX day = HP::dailyActivity(berlinTime(2026, 12, 8));
    EXPECT_EQ(day.steps, c.expected);
    EXPECT_EQ(day.activeEnergy, c.expected);
  }
}

// Who recorded a sample, as the store names it.
struct From {
  const char* name;
  const char* bundle;
};
const From kPhone{"iPhone", "com.apple.health.phone"};
const From kWatch{"Apple Watch", "com.apple.health.watch"};
const From kRing{"Ring", "com.example.ring"};

TEST_F(DailyActivityTest, EachMomentCountsOnceFromTheSourceThatRecordedTheMost) {
  // Hours from Tuesday 8 December 00:00; 24 and later is Wednesday.
  struct Recorded {
    From from;
    double startHour, endHour;
    double value;
  };
  struct Case {
    const char* what;
    std::vector<Recorded> samples;
    double tuesday, wednesday;
  };
  const Case cases[] = {
      {"one source: its own overlapping samples add",
       {{kPhone, 8, 9, 3000}, {kPhone, 8.5, 9.5, 1000}, {kPhone, 12, 12, 40}},
       4040,
       0},
      {"two sources over the same stretch", {{kPhone, 8, 9, 5000}, {kWatch, 8, 9, 5200}}, 5200, 0},
      {"partial overlap: the shared half from the busier, each other half as it is",
       {{kPhone, 8, 9, 6000}, {kWatch, 8.5, 9.5, 2400}},
       3000 + 3000 + 1200,
       0},
      {"a busier watch stretch inside a phone stretch",
       {{kPhone, 8, 10, 4000}, {kWatch, 8.5, 9, 1500}},
       3000 + 1500,
       0},
      {"a quieter watch stretch inside a phone stretch",
       {{kPhone, 8, 10, 4000}, {kWatch, 8.5, 9, 500}},
       4000,
       0},
      {"three sources",
       {{kPhone, 8, 9, 3000}, {kWatch, 8, 9, 3300}, {kRing, 8.5, 9.5, 2000}},
       3300 + 1000,
       0},
      // Cut where the watch cuts, the phone's even share of its long sample would win the quiet
      // half and the watch the busy one: more than either recorded of the same walk.
      {"one walk that the sources cut into samples differently",
       {{kPhone, 8, 10, 3000}, {kWatch, 8, 9, 3000}, {kWatch, 9, 10, 0}},
       3000,
       0},
      {"overlaps apart from each other each take their own source",
       {{kPhone, 8, 9, 1000}, {kWatch, 8, 9, 1200}, {kPhone, 12, 13, 700}, {kWatch, 12, 13, 600}},
       1200 + 700,
       0},
      {"one name under two bundles is two sources",
       {{{"Health", "com.example.a"}, 8, 9, 1000}, {{"Health", "com.example.b"}, 8, 9, 1200}},
       1200,
       0},
      {"a sample without a length shares no time and adds",
       {{kPhone, 8, 9, 1000}, {kWatch, 8.5, 8.5, 50}},
       1050,
       0},
      {"samples crossing midnight stay with the day they start in and meet the next day's in "
       "neither",
       {{kPhone, 23.5, 24.5, 600}, {kWatch, 23.75, 24.25, 400}, {kWatch, 24.25, 24.75, 300}},
       300 + 400,
       300},
  };
  const Date tuesday = berlinTime(2026, 12, 8);
  const Date wednesday = berlinTime(2026, 12, 9);
  // Energy takes the same rule: the same samples in kilocalories.
  struct Measured {
    Kind kind;
    double scale;
  };
  for (const Measured& measured :
       {Measured{Kind::stepCount, 1.0}, Measured{Kind::activeEnergyBurned, 0.05}}) {
    const Kind kind = measured.kind;
    const double scale = measured.scale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rawValue(kind)) + ": " + c.what);
      clear(kind);
      std::map<std::string, double> ownTuesday;
      double allTuesday = 0;
      for (const Recorded& r : c.samples) {
        add(kind, tuesday.addingTimeInterval(r.startHour * 3600),
            tuesday.addingTimeInterval(r.endHour * 3600), r.value * scale, r.from.name,
            r.from.bundle);
        if (r.startHour < 24) {
          ownTuesday[std::string(r.from.name) + "/" + r.from.bundle] += r.value * scale;
          allTuesday += r.value * scale;
        }
      }
      const auto figure = [&](Date day) {
        const Tavrillon_DailyActivity_QX activity = HP::dailyActivity(day);
        return kind == Kind::stepCount ? activity.steps : activity.activeEnergy;
      };
      const double shown = figure(tuesday);
      EXPECT_NEAR(shown, c.tuesday * scale, 1e-6);
      EXPECT_NEAR(figure(wednesday), c.wednesday * scale, 1e-6);
      for (const auto& [source, own] : ownTuesday) EXPECT_GE(shown + 1e-6, own) << source;
      EXPECT_LE(shown, allTuesday + 1e-6);
    }
  }
}

TEST_F(DailyActivityTest, TheLatestDayIsThatOfTheLatestPositiveSample) {
  EXPECT_EQ(HP::latestDailyActivity(), std::nullopt);

  // Zeros, negatives and values that are no numbers make no active day, however late.
  addAt(Kind::stepCount, berlinTime(2026, 12, 10, 8), 0);
  addAt(Kind::activeEnergyBurned, berlinTime(2026, 12, 10, 9), -4);
  addAt(Kind::stepCount, berlinTime(2026, 12, 9, 9), kInf);
  addAt(Kind::activeEnergyBurned, berlinTime(2026, 12, 9, 10), kNaN);
  addAt(Kind::stepCount, berlinTime(2026, 12, 9, 11), std::nullopt);
  EXPECT_EQ(HP::latestDailyActivity(), std::nullopt);

  // Energy two days ago wins over steps a week ago; that day has no steps.
  addAt(Kind::stepCount, berlinTime(2026, 12, 3, 18), 4200);
  addAt(Kind::activeEnergyBurned, berlinTime(2026, 12, 8, 23, 55), 30);
  EXPECT_EQ(HP::latestDailyActivity(),
            (Tavrillon_DailyActivity_QX{berlinTime(2026, 12, 8), 0, 30}));
}

TEST_F(DailyActivityTest, ADayOrAWeekReadsTheSamplesOfItsDaysNotTheWholeStore) {
  // A month of three walks a day, and a walk of no steps this morning.
  constexpr int kDays = 30;
  for (int d = 1; d <= kDays; ++d) {
    const Date day = berlinTime(2026, 12, 10).addingTimeInterval(-d * 86400.0);
    for (const int hour : {9, 13, 18}) {
      addAt(Kind::stepCount, day.addingTimeInterval(hour * 3600.0), 1000 + d);
      addAt(Kind::activeEnergyBurned, day.addingTimeInterval(hour * 3600.0 + 60), 40.5);
    }
  }
  addAt(Kind::stepCount, berlinTime(2026, 12, 10, 8), 0);
  const std::size_t stored = kDays * 6 + 1;
  auto store = Tavrillon_HealthDataStore_QX::shared();
  struct Case {
    const char* what;
    std::function<std::vector<Tavrillon_DailyActivity_QX>()> read;
    std::vector<Tavrillon_DailyActivity_QX> expected;
    std::size_t samplesOfItsDays;
  };
  const auto day = [](int d) {
    return Tavrillon_DailyActivity_QX{berlinTime(2026, 12, 10).addingTimeInterval(-d * 86400.0),
                                      3.0 * (1000 + d), 3 * 40.5};
  };
  const Case cases[] = {
      {"the latest active day",
       [] { return std::vector{HP::latestDailyActivity().value()}; },
       {day(1)},
       6},
      {"a day", [] { return std::vector{HP::dailyActivity(berlinTime(2026, 11, 25, 12))}; },
       {day(15)}, 6},
      {"a week",
       [] { return HP::weekActivities(berlinTime(2026, 11, 23)); },
       {day(17), day(16), day(15), day(14), day(13), day(12), day(11)},
       42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->resetStatistics();
    EXPECT_EQ(c.read(), c.expected);
    // Finding the latest day may look at a sample or two beyond the day itself.
    EXPECT_LE(store->statistics().samplesRead, c.samplesOfItsDays + 3) << "of " << stored;
  }
}

TEST_F(DailyActivityTest, WeekDaysAreWallClockDaysAcrossChangesAndNewYear) {
  struct Case {
    const char* what;
    Date inWeek;
    Date monday;
    int lastDay;  // of the seven, the one at 23:30 of which a sample is stored
  };
  const Case cases[] = {
      {"the 23-hour day", berlinTime(2026, 3, 29, 12), berlinTime(2026, 3, 23), 6},
      {"the 25-hour day", berlinTime(2026, 10, 25, 12), berlinTime(2026, 10, 19), 6},
      {"New Year", berlinTime(2027, 1, 1, 12), berlinTime(2026, 12, 28), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Date start = HP::startOfWeek(c.inWeek);
    EXPECT_EQ(start, c.monday);
    // Each day's noon lies a whole number of 24 hours after Monday's give or take the hour the
    // clocks move, so its midnight is the day's start whatever the day's length.
    const core::DateComponents first = HP::weekCalendar().components(c.monday);
    const Date mondayNoon = berlinTime(first.year, first.month, first.day, 12);
    std::vector<Date> expected;
    for (int i = 0; i < 7; ++i) {
      const core::DateComponents noon =
          HP::weekCalendar().components(mondayNoon.addingTimeInterval(i * 86400.0));
      expected.push_back(berlinTime(noon.year, noon.month, noon.day));
    }
    const core::DateComponents last =
        HP::weekCalendar().components(expected[static_cast<std::size_t>(c.lastDay)]);
    const Date lateOnLastDay = berlinTime(last.year, last.month, last.day, 23, 30);
    clear(Kind::stepCount);
    addAt(Kind::stepCount, lateOnLastDay, 77);

    const auto week = HP::weekActivities(start);
    std::vector<Date> days;
    for (const auto& day : week) days.push_back(day.date);
    EXPECT_EQ(days, expected);
    ASSERT_EQ(week.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(week[i].steps, static_cast<int>(i) == c.lastDay ? 77 : 0) << i;
    }
  }
}

TEST_F(DailyActivityTest, AWeekOfOneReadEqualsItsDaysReadOneByOne) {
  const Date monday = berlinTime(2026, 12, 7);
  for (int d = -1; d < 8; ++d) {
    const Date day = berlinTime(2026, 12, 7 + d, 0);
    addAt(Kind::stepCount, day.addingTimeInterval(8 * 3600), 1000 + d);
    addAt(Kind::stepCount, day.addingTimeInterval(23 * 3600 + 3000), 10);
    addAt(Kind::activeEnergyBurned, day.addingTimeInterval(12 * 3600), 50 + d);
  }
  const auto week = HP::weekActivities(monday);
  ASSERT_EQ(week.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(week[static_cast<std::size_t>(i)],
              HP::dailyActivity(HP::addingDays(i, monday).value()));
    EXPECT_EQ(week[static_cast<std::size_t>(i)].steps, 1000 + i + 10);
  }
  EXPECT_EQ(HP::weekValues(monday, [](Date day) { return HP::dailyActivity(day); }), week);
}

TEST_F(DailyActivityTest, TheSameSamplesFallIntoTheDaysOfANewZone) {
  addAt(Kind::stepCount, berlinTime(2026, 12, 8, 23, 30), 500);  // 07:30 on the 9th in Tokyo
  EXPECT_EQ(HP::dailyActivity(berlinTime(2026, 12, 8, 12)).steps, 500);
  ASSERT_TRUE(core::TimeZone::setCurrent("Asia/Tokyo"));
  const Tavrillon_DailyActivity_QX tokyo = HP::dailyActivity(berlinTime(2026, 12, 8, 23, 30));
  EXPECT_EQ(tokyo.steps, 500);
  EXPECT_EQ(tokyo.date, berlinTime(2026, 12, 8, 16));  // midnight of the 9th in Tokyo
  EXPECT_EQ(HP::latestDailyActivity()->date, berlinTime(2026, 12, 8, 16));
}

TEST_F(DailyActivityTest, WeekLabelsShowTheLastDaysCalendarYear) {
  struct Case {
    Date monday;
    const char* label;
  };
  const Case cases[] = {
      {berlinTime(2026, 12, 7), "Dec 7-13, 2026"},
      // Sunday 3 January 2027 lies in the last week of 2026; the label keeps its own year.
      {berlinTime(2026, 12, 28), "Dec 28-Jan 3, 2027"},
      {berlinTime(2025, 12, 29), "Dec 29-Jan 4, 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(HP::weekLabel(c.monday), c.label);
  EXPECT_EQ(HP::weekLabel(Date{kNaN}), "");
}

TEST_F(DailyActivityTest, TodayIsNamedAndOtherDaysAreDated) {
  struct Case {
    Date date;
    const char* day;
    const char* weekday;
  };
  const Case cases[] = {
      {berlinTime(2026, 12, 10), "Today", "Today"},
      {berlinTime(2026, 12, 10, 23, 59), "Today", "Today"},
      {berlinTime(2026, 12, 9, 23, 59), "09.12.2026", "Wed"},
      {berlinTime(2026, 12, 11), "11.12.2026", "Fri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(HP::dayLabel(c.date), c.day);
    EXPECT_EQ(HP::weekdayLabel(c.date), c.weekday);
  }
  core::Locale::setOverride(std::vector<std::string>{"de-DE"}, std::string("DE"));
  EXPECT_EQ(HP::weekdayLabel(berlinTime(2026, 12, 9)), "Mi");
}

TEST_F(DailyActivityTest, CountsAreWholeNumbersWithTheLocalesGrouping) {
  EXPECT_EQ(healthCountText(1234.6), "1,235");
  EXPECT_EQ(healthCountText(0), "0");
  EXPECT_EQ(healthCountText(987654321), "987,654,321");
  core::Locale::setOverride(std::vector<std::string>{"de-DE"}, std::string("DE"));
  EXPECT_EQ(healthCountText(12345.4), "12.345");
}

}  // namespace
