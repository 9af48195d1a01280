/*
 * Checks how stored sleep periods become nights: which night a moment belongs to, which stage wins
 * where periods overlap, how totals, ring shares and duration texts follow, and how much of the
 * store a read touches. Most tests store periods through the fixture and compare what
 * dailySleep(), latestDailySleep() or weekSleeps() give back. A night runs from 18:00 to 18:00
 * local time and is named by the midnight that starts the day it ends on. Samples add up within a
 * test, so tables of cases that store their own periods clear the sleep samples first.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "activity/health_presentation.h"
#include "basics/key.h"
#include "platform/core/bundle.h"
#include "tests/activity/sample_store_fixture.h"
#include "tests/platform/core/temp_dir.h"

// Readable failures: a segment as its stage and Berlin wall times.
void PrintTo(const Tavrillon_SleepTimelineSegment_QX& s, std::ostream* out) {
  *out << "stage " << s.stage << " " << s.startDate.secondsSince1970 << "-"
       << s.endDate.secondsSince1970;
}

namespace {

using core::Date;
using HP = Tavrillon_HealthPresentation_QX;
using Segment = Tavrillon_SleepTimelineSegment_QX;

// Unscoped, so the names convert to the plain numbers that samples and segments carry. A resolved
// timeline has no unspecified stage: such sleep comes out as core, 3.
enum Stage { inBed = 0, unspecified = 1, awake = 2, coreSleep = 3, deep = 4, rem = 5 };

// A clock time of the night that ends on Wednesday 9 December 2026: from 18:00 on it is the
// evening before.
Date at(int hour, int minute = 0, int second = 0) {
  // at(23) is 23:00 on the 8th and at(2) is 02:00 on the 9th. The switch at 18 matches the hour at
  // which nights meet, so a result of at() lies in the night of the 9th, with at(18) as its very
  // start.
  return berlinTime(2026, 12, hour >= 18 ? 8 : 9, hour, minute).addingTimeInterval(second);
}
constexpr double hours(double h, double m = 0) {
  return h * 3600 + m * 60;
}
const Date kNightDay = berlinTime(2026, 12, 9);

// The stage is an int and not a Stage, so that cases can store numbers outside the known ones,
// such as -1 and 6.
struct Period {
  int stage;
  Date start, end;
};

class SleepNightTest : public SampleStoreFixture {
 protected:
  void store(const std::vector<Period>& periods, const std::string& source = "iPhone") {
    for (const Period& p : periods) add(Kind::sleep, p.start, p.end, p.stage, source);
  }
  // Deep, core, REM and awake.
  static std::array<double, 4> stageTimes(const Tavrillon_DailySleep_QX& night) {
    std::array<double, 4> times{};
    EXPECT_EQ(night.stages.size(), 4u);
    // The size check above does not stop the function, as a fatal assertion needs a void one, so
    // the loop guards its own bounds. Times not reached stay 0.
    for (std::size_t i = 0; i < night.stages.size() && i < 4; ++i) {
      EXPECT_EQ(night.stages[i].stage, (std::array{4, 3, 5, 2})[i]);
      times[i] = night.stages[i].duration;
    }
    return times;
  }
};

// Core wins over awake, and both deep and awake win over unspecified sleep. Touching or
// overlapping pieces of one stage join into one segment, and gaps stay gaps. Total sleep leaves
// out awake time, and each awake segment counts as an awakening, even at the ends of the night. In
// the third case 22:00-06:00 is eight hours; ten minutes awake leave 7h50, of which one hour is
// deep and 6h50 core.
TEST_F(SleepNightTest, OverlappingPeriodsResolveToOneStagePerMoment) {
  struct Case {
    const char* what;
    std::vector<Period> periods;
    std::vector<Segment> timeline;
    double total;
    int awakenings;
    std::array<double, 4> stages;  // deep, core, REM, awake
  };
  const Case cases[] = {
      {"consecutive cores around an awakening",
       {{coreSleep, at(23), at(2)}, {awake, at(2), at(2, 20)}, {coreSleep, at(2, 20), at(7)}},
       {{at(23), at(2), 3}, {at(2), at(2, 20), 2}, {at(2, 20), at(7), 3}},
       hours(7, 40),
       1,
       {0, hours(7, 40), 0, hours(0, 20)}},
      {"awake loses to core",
       {{coreSleep, at(23), at(7)}, {awake, at(2), at(2, 20)}},
       {{at(23), at(7), 3}},
       hours(8),
       0,
       {0, hours(8), 0, 0}},
      {"unspecified sleep under deep and awake",
       {{unspecified, at(22), at(6)}, {deep, at(1), at(2)}, {awake, at(3), at(3, 10)}},
       {{at(22), at(1), 3},
        {at(1), at(2), 4},
        {at(2), at(3), 3},
        {at(3), at(3, 10), 2},
        {at(3, 10), at(6), 3}},
       hours(7, 50),
       1,
       {hours(1), hours(6, 50), 0, hours(0, 10)}},
      {"overlapping cores count once",
       {{coreSleep, at(23), at(3)}, {coreSleep, at(2), at(7)}},
       {{at(23), at(7), 3}},
       hours(8),
       0,
       {0, hours(8), 0, 0}},
      {"separated cores stay apart",
       {{coreSleep, at(23), at(1)}, {coreSleep, at(1, 30), at(6)}},
       {{at(23), at(1), 3}, {at(1, 30), at(6), 3}},
       hours(6, 30),
       0,
       {0, hours(6, 30), 0, 0}},
      {"touching awakes are one awakening",
       {{coreSleep, at(23), at(2)},
        {awake, at(2), at(2, 10)},
        {awake, at(2, 10), at(2, 15)},
        {coreSleep, at(2, 15), at(7)}},
       {{at(23), at(2), 3}, {at(2), at(2, 15), 2}, {at(2, 15), at(7), 3}},
       hours(7, 45),
       1,
       {0, hours(7, 45), 0, hours(0, 15)}},
      {"awake at both ends and REM",
       {{awake, at(22), at(22, 30)}, {rem, at(22, 30), at(23)}, {awake, at(23), at(23, 5)}},
       {{at(22), at(22, 30), 2}, {at(22, 30), at(23), 5}, {at(23), at(23, 5), 2}},
       hours(0, 30),
       2,
       {0, 0, hours(0, 30), hours(0, 35)}},
      {"in bed, no stage and unknown stages take no part",
       {{inBed, at(22), at(7)}, {-1, at(23), at(1)}, {6, at(1), at(2)}, {coreSleep, at(3), at(3)}},
       {},
       0,
       0,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear(Kind::sleep);
    store(c.periods);
    // Any moment of the day will do: 10:00 on the 9th selects the night that ends on the 9th, and
    // the result carries that day's midnight.
    const Tavrillon_DailySleep_QX night = HP::dailySleep(at(10));
    EXPECT_EQ(night.date, kNightDay);
    EXPECT_EQ(night.timeline, c.timeline);
    EXPECT_EQ(night.totalSleep, c.total);
    EXPECT_EQ(night.awakenings, c.awakenings);
    EXPECT_EQ(stageTimes(night), c.stages);
  }
}

// No stage is not the same as unspecified sleep: the latter counts as core, while this sample
// gives neither a segment nor a latest night.
TEST_F(SleepNightTest, ASampleWithoutAStageTakesNoPart) {
  add(Kind::sleep, at(23), at(1), std::nullopt);
  EXPECT_EQ(HP::dailySleep(at(10)).timeline, std::vector<Segment>{});
  EXPECT_EQ(HP::latestDailySleep(), std::nullopt);
}

// The deep sleep of 17:00-19:00 on the 9th is cut at 18:00, giving one hour to the night of the
// 9th and one to that of the 10th. The core sleep that ends exactly at 18:00 on the 8th leaves
// nothing in the night of the 9th.
TEST_F(SleepNightTest, NightsMeetAtSixInTheEvening) {
  store({{coreSleep, berlinTime(2026, 12, 8, 17), at(18)},  // ends as the night of the 9th begins
         {deep, berlinTime(2026, 12, 9, 17), berlinTime(2026, 12, 9, 19)}});
  const Tavrillon_DailySleep_QX ninth = HP::dailySleep(kNightDay);
  EXPECT_EQ(ninth.timeline,
            (std::vector<Segment>{{berlinTime(2026, 12, 9, 17), berlinTime(2026, 12, 9, 18), 4}}));
  const Tavrillon_DailySleep_QX tenth = HP::dailySleep(berlinTime(2026, 12, 10, 3));
  EXPECT_EQ(tenth.timeline,
            (std::vector<Segment>{{berlinTime(2026, 12, 9, 18), berlinTime(2026, 12, 9, 19), 4}}));
  EXPECT_EQ(HP::dailySleep(berlinTime(2026, 12, 8)).timeline,
            (std::vector<Segment>{{berlinTime(2026, 12, 8, 17), at(18), 3}}));
}

// An end at exactly 18:00 still belongs to the day it falls on; one second later it belongs to the
// next. The last case therefore names the 10th, although all but one second of that sleep lies in
// the night before.
TEST_F(SleepNightTest, TheLatestNightIsThatOfTheLatestEnd) {
  EXPECT_EQ(HP::latestDailySleep(), std::nullopt);
  store({{inBed, at(22), berlinTime(2026, 12, 10, 7)}});
  EXPECT_EQ(HP::latestDailySleep(), std::nullopt);  // in bed alone is no night

  struct Case {
    const char* what;
    Date end;
    Date day;
  };
  const Case cases[] = {
      {"the morning", at(7), kNightDay},
      {"18:00 exactly", berlinTime(2026, 12, 9, 18), kNightDay},
      {"18:00:01", berlinTime(2026, 12, 9, 18).addingTimeInterval(1), berlinTime(2026, 12, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear(Kind::sleep);
    store({{coreSleep, at(1), c.end}});
    const auto latest = HP::latestDailySleep();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->date, c.day);
    EXPECT_EQ(HP::sleepDayAnchor(c.end), c.day);
  }
}

TEST_F(SleepNightTest, ANightOrAWeekReadsTheSamplesOfItsNightsNotTheWholeStore) {
  // A month of nights in bed from 22:30 and asleep 23:00-07:00, the last ending this morning.
  constexpr int kNights = 30;
  const Date thisMorning = berlinTime(2026, 12, 10);
  for (int d = 0; d < kNights; ++d) {
    // Steps of 86,400 seconds land on Berlin midnights here because no clock change falls between
    // 11 November and 10 December.
    const Date day = thisMorning.addingTimeInterval(-d * 86400.0);
    store({{inBed, day.addingTimeInterval(-hours(1, 30)), day.addingTimeInterval(hours(7, 30))},
           {coreSleep, day.addingTimeInterval(-hours(1)), day.addingTimeInterval(hours(7))}});
  }
  const std::size_t stored = kNights * 2;
  auto sampleStore = Tavrillon_HealthDataStore_QX::shared();
  const auto night = [&](int d) { return thisMorning.addingTimeInterval(-d * 86400.0); };
  struct Case {
    const char* what;
    std::function<std::vector<Tavrillon_DailySleep_QX>()> read;
    std::vector<Date> nights;
  };
  const Case cases[] = {
      {"the latest night", [] { return std::vector{HP::latestDailySleep().value()}; }, {night(0)}},
      {"a night", [] { return std::vector{HP::dailySleep(berlinTime(2026, 11, 25, 12))}; },
       {night(15)}},
      {"a week",
       [] { return HP::weekSleeps(berlinTime(2026, 11, 23)); },
       {night(17), night(16), night(15), night(14), night(13), night(12), night(11)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the counts so far, so that the check below sees the samples of this one read.
    sampleStore->resetStatistics();
    const auto read = c.read();
    std::vector<Date> dates;
    for (const auto& n : read) {
      dates.push_back(n.date);
      EXPECT_EQ(n.totalSleep, hours(8));
      EXPECT_EQ(n.timeline, (std::vector<Segment>{{n.date.addingTimeInterval(-hours(1)),
                                                   n.date.addingTimeInterval(hours(7)), 3}}));
    }
    EXPECT_EQ(dates, c.nights);
    // Each night holds two samples, in bed and core, so a night costs 2 and a week 14. Reading the
    // whole store would give 60.
    EXPECT_EQ(sampleStore->statistics().samplesRead, 2 * c.nights.size()) << "of " << stored;
  }
}

TEST_F(SleepNightTest, TheCardsReadsWalkAsManyRowsAfterAYearAsAfterTenNights) {
  // Nights in bed from 22:30 and asleep 23:00-07:00, the last ending this morning; the first ten
  // of them, then a year.
  const Date thisMorning = berlinTime(2026, 12, 10);
  const auto storeNights = [&](int from, int to) {
    std::vector<Tavrillon_HealthSample_QX> samples;
    for (int d = from; d < to; ++d) {
      // For summer days this is 01:00 local time, not midnight. That does no harm: those periods
      // still lie within one night, and the reads below ask for nights in December.
      const Date day = thisMorning.addingTimeInterval(-d * 86400.0);
      for (const Period& p : {Period{inBed, day.addingTimeInterval(-hours(1, 30)),
                                     day.addingTimeInterval(hours(7, 30))},
                              Period{coreSleep, day.addingTimeInterval(-hours(1)),
                                     day.addingTimeInterval(hours(7))}}) {
        Tavrillon_HealthSample_QX s;
        // Built from the day and the stage, so the second call of storeNights() adds rows and
        // replaces none of the first ten nights.
        s.uuid = "night-" + std::to_string(d) + "-" + std::to_string(p.stage);
        s.dataType = Kind::sleep;
        s.startDate = p.start;
        s.endDate = p.end;
        s.sleepStage = p.stage;
        samples.push_back(s);
      }
    }
    ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsertSamples(samples));
  };
  struct Read {
    const char* what;
    std::function<void()> night;
  };
  // The nights asked for lie among the first ten or after the last one stored, so the answers are
  // the same before and after the year is added and the walks can be compared. The week of the 7th
  // includes three nights still to come.
  const Read reads[] = {
      {"the latest night", [] { HP::latestDailySleep(); }},
      {"a night", [] { HP::dailySleep(berlinTime(2026, 12, 5, 12)); }},
      {"a week", [] { HP::weekSleeps(berlinTime(2026, 12, 7)); }},
  };
  // The rows each read stepped through, and the steps SQLite took for it: what it walked.
  using Walked = std::pair<std::size_t, std::size_t>;
  // Each read first on a connection of its own, as at a launch, then again on it.
  const auto walkOfEachRead = [&] {
    std::vector<Walked> walks;
    for (const Read& r : reads) {
      SCOPED_TRACE(r.what);
      // Drops the shared store, so the shared() call below opens a new one for the first run. The
      // second run gets the same store again, with its counts set back.
      Tavrillon_HealthDataStore_QX::resetShared();
      for (const char* run : {"first", "again"}) {
        SCOPED_TRACE(run);
        auto store = Tavrillon_HealthDataStore_QX::shared();
        store->resetStatistics();
        r.night();
        walks.emplace_back(store->statistics().rowsVisited, store->statistics().vmSteps);
      }
    }
    return walks;
  };
  storeNights(0, 10);
  const std::vector<Walked> afterTenNights = walkOfEachRead();
  storeNights(10, 365);
  // Six pairs, three reads with two runs each, must be equal and not just close: a read that
  // scanned older nights would step through more rows here.
  EXPECT_EQ(walkOfEachRead(), afterTenNights);
  EXPECT_EQ(HP::latestDailySleep().value().date, thisMorning);
  // The latest night: its two periods and the first of the night before to find it, then its
  // two periods again to resolve it.
  EXPECT_LE(afterTenNights.front().first, 5u);
}

// The empty period at 09:00 and the reversed one from 11:00 to 10:00 end on the 10th. If the
// latest end alone decided, they would name a night without segments, so the night of the 9th has
// to be found behind them.
TEST_F(SleepNightTest, EmptyAndReversedPeriodsDoNotNameTheLatestNight) {
  store({{coreSleep, at(23), at(7)},
         // Later than the night, but neither takes part in any.
         {coreSleep, berlinTime(2026, 12, 10, 9), berlinTime(2026, 12, 10, 9)},
         {deep, berlinTime(2026, 12, 10, 11), berlinTime(2026, 12, 10, 10)}});
  auto latest = HP::latestDailySleep();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->date, kNightDay);
  EXPECT_EQ(latest->totalSleep, hours(8));

  // A lone awake period is a night, of no sleep.
  store({{awake, berlinTime(2026, 12, 10, 3), berlinTime(2026, 12, 10, 3, 20)}});
  latest = HP::latestDailySleep();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->date, berlinTime(2026, 12, 10));
  EXPECT_EQ(latest->totalSleep, 0);
  EXPECT_EQ(latest->awakenings, 1);
}

// The phone's unspecified 23:00-07:00 gives way wherever the watch has a stage, and its time in
// bed adds nothing. What is left is 2h00 + 2h50 core, 1h deep and 1h45 REM, together 7h35, where
// adding both devices up would give 15h35. The last awakening beats the phone's sleep until 07:00
// and runs on to 07:10.
TEST_F(SleepNightTest, APhoneAndAWatchRecordingOneNightCountItOnce) {
  // The phone saw the user in bed and asleep; the watch staged the same night.
  store({{inBed, at(22, 30), at(7, 30)}, {unspecified, at(23), at(7)}}, "iPhone");
  store({{coreSleep, at(23), at(1)},
         {deep, at(1), at(2)},
         {awake, at(2), at(2, 15)},
         {rem, at(2, 15), at(4)},
         {coreSleep, at(4), at(6, 50)},
         {awake, at(6, 50), at(7, 10)}},
        "Apple Watch");
  const Tavrillon_DailySleep_QX night = HP::dailySleep(kNightDay);
  EXPECT_EQ(night.timeline, (std::vector<Segment>{{at(23), at(1), 3},
                                                  {at(1), at(2), 4},
                                                  {at(2), at(2, 15), 2},
                                                  {at(2, 15), at(4), 5},
                                                  {at(4), at(6, 50), 3},
                                                  {at(6, 50), at(7, 10), 2}}));
  EXPECT_EQ(night.totalSleep, hours(7, 35));
  EXPECT_EQ(night.awakenings, 2);
  EXPECT_EQ(stageTimes(night), (std::array{hours(1), hours(4, 50), hours(1, 45), hours(0, 35)}));
}

TEST_F(SleepNightTest, NightsAcrossTheClockChangesTileTheDays) {
  // 23:00 summer time to 07:00 winter time is nine hours of sleep.
  store({{coreSleep, berlinTime(2026, 10, 24, 23), berlinTime(2026, 10, 25, 7)}});
  const Tavrillon_DailySleep_QX night = HP::dailySleep(berlinTime(2026, 10, 25, 12));
  EXPECT_EQ(night.totalSleep, hours(9));
  EXPECT_EQ(night.date, berlinTime(2026, 10, 25));

  for (const Date day :
       {berlinTime(2026, 3, 28), berlinTime(2026, 3, 29), berlinTime(2026, 3, 30),
        berlinTime(2026, 10, 24), berlinTime(2026, 10, 25), berlinTime(2026, 10, 26)}) {
    SCOPED_TRACE(day.secondsSince1970);
    // Twelve hours after midnight is 13:00 on the day of the spring change and 11:00 on that of
    // the autumn change, so it stays within the day.
    const core::DateInterval window = HP::sleepWindow(day.addingTimeInterval(hours(12)));
    // Goes to the next day by the calendar, since 86,400 seconds would miss midnight by an hour on
    // the days of the changes.
    const core::DateInterval next = HP::sleepWindow(HP::addingDays(1, day).value());
    EXPECT_EQ(window.end, next.start);
    // Both ends keep the local hour, so the window of 29 March is 23 hours long and that of 25
    // October 25. A fixed 24 hours would put one end at 17:00 or 19:00.
    EXPECT_EQ(HP::weekCalendar().components(window.start).hour, 18);
    EXPECT_EQ(HP::weekCalendar().components(window.end).hour, 18);
    // The anchor's cut is the window's end.
    EXPECT_EQ(HP::sleepDayAnchor(window.end), HP::weekCalendar().startOfDay(day));
    EXPECT_EQ(HP::sleepDayAnchor(window.end.addingTimeInterval(1)),
              HP::weekCalendar().startOfDay(next.end));
  }
  // Sleep on either side of the spring change's 18:00 falls in one night only.
  clear(Kind::sleep);
  // 29 March is the Sunday of its week, so the cut at 18:00 gives one hour to the last night of
  // that week and one to the first of the next. The sum shows that nothing is lost or counted
  // twice.
  store({{coreSleep, berlinTime(2026, 3, 29, 17), berlinTime(2026, 3, 29, 19)}});
  const auto week = HP::weekSleeps(berlinTime(2026, 3, 23));
  ASSERT_EQ(week.size(), 7u);
  const auto nextWeek = HP::weekSleeps(berlinTime(2026, 3, 30));
  EXPECT_EQ(week[6].totalSleep + nextWeek[0].totalSleep, hours(2));
  EXPECT_EQ(week[6].totalSleep, hours(1));
}

TEST_F(SleepNightTest, AWeekOfOneReadEqualsItsNightsReadOneByOne) {
  const Date monday = berlinTime(2026, 12, 7);
  // Eight evenings for seven nights: that of 13 December belongs to the night of the 14th and must
  // stay out of the week. The changing core length makes some nights overlap their deep sleep and
  // others leave a gap before it.
  for (int d = 0; d < 8; ++d) {
    const Date evening = berlinTime(2026, 12, 6 + d, 22);
    store({{coreSleep, evening, evening.addingTimeInterval(hours(3 + d % 3))},
           {awake, evening.addingTimeInterval(hours(3 + d % 3)),
            evening.addingTimeInterval(hours(3 + d % 3, 10))},
           {deep, evening.addingTimeInterval(hours(4, 30)), evening.addingTimeInterval(hours(7))}});
  }
  const auto week = HP::weekSleeps(monday);
  ASSERT_EQ(week.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Date day = HP::addingDays(i, monday).value();
    EXPECT_EQ(week[static_cast<std::size_t>(i)], HP::dailySleep(day));
    EXPECT_EQ(week[static_cast<std::size_t>(i)].date, day);
  }
  // A fixed figure for one night, since the comparison above would also pass if both reads were
  // wrong in the same way. Monday has three hours of core and two and a half of deep.
  EXPECT_EQ(week[0].totalSleep, hours(3) + hours(2, 30));
}

// Each length is divided by eight hours or by the sum of the lengths, whichever is larger. Two and
// 4.5 hours give 0.25 and 0.5625 and leave the ring open; six and four hours are divided by ten
// and close it. The half hour between two segments is not counted.
TEST(SleepShares, SegmentsShareARingThatEightHoursFill) {
  const Date t0 = berlinTime(2026, 12, 8, 23);
  auto segment = [t0](double from, double to) {
    return Segment{t0.addingTimeInterval(hours(from)), t0.addingTimeInterval(hours(to)), 3};
  };
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {"no segments", {}, {}},
      {"zero lengths", {segment(1, 1), segment(2, 2)}, {0, 0}},
      {"a reversed segment counts as none", {segment(3, 1), segment(0, 2)}, {0, 0.25}},
      {"a short night leaves the ring open", {segment(0, 2), segment(2.5, 7)}, {0.25, 0.5625}},
      {"a long night fills it", {segment(0, 6), segment(6, 10)}, {0.6, 0.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HP::stageFractions(c.segments), c.shares);
  }
}

// Texts in a data directory of their own, in English unless a test stores another language.
class SleepDuration : public ::testing::Test {
 protected:
  app_testing::AppHome home_;
};

TEST_F(SleepDuration, MinutesOrHoursAndMinutes) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are cut to whole minutes, never rounded up: 59.9 gives 0m and 3599 gives 59m.
  // Negative, not-a-number and infinite lengths read 0m, while a finite one that is too long is
  // held at 2147483647 minutes, which is 35791394 hours and 7 minutes.
  const Case cases[] = {
      {0, "0m"},
      {-5, "0m"},
      {std::numeric_limits<double>::quiet_NaN(), "0m"},
      {std::numeric_limits<double>::infinity(), "0m"},
      {59.9, "0m"},
      {3599, "59m"},
      {3600, "1h00m"},
      {27000, "7h30m"},
      {1e300, "35791394h07m"},  // held at the largest count of minutes
  };
  for (const Case& c : cases) EXPECT_EQ(HP::durationText(c.seconds), c.text) << c.seconds;
}

TEST_F(SleepDuration, AStrayConversionInATranslationIsWrittenAsItStands) {
  // Declared before the environment scope, so at the end the variable is put back first and the
  // folder it named goes after it.
  core::testing::TempDir assets;
  core::testing::ScopedEnv env("TAVRILLON_ASSETS", assets.path().c_str());
  std::filesystem::create_directories(assets / "i18n" / "de.lproj");
  core::testing::writeFile(assets / "i18n" / "de.lproj" / "QXS_Localizable.strings",
                           "\"%dh%02dm\" = \"%d Std. %02d Min. %s %d\";\n"
                           "\"%dm\" = \"%d Min. (%.1f)\";\n");
  // Drops the main bundle so that the texts are looked up again, now in the folder written above.
  core::Bundle::resetMain();
  Tavrillon_Key_QX::currentLanguageKey.set(std::string("de"));
  // Hours and minutes fill the first two conversions, and the rest is copied as text. Given to
  // printf as it stands, the format would ask for arguments that nobody passes.
  EXPECT_EQ(HP::durationText(27000), "7 Std. 30 Min. %s %d");
  EXPECT_EQ(HP::durationText(600), "10 Min. (%.1f)");
  // Keeps later tests from getting the German texts of a folder that is about to be removed.
  core::Bundle::resetMain();
}

}  // namespace
