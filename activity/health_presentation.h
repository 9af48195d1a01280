#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "health/health_types.h"
#include "platform/core/calendar.h"
#include "platform/core/date.h"
#include "platform/core/date_interval.h"

// The steps and active energy of one calendar day.
struct Tavrillon_DailyActivity_QX {
  core::Date date;  // 00:00 of the day in the week calendar
  double steps = 0;
  double activeEnergy = 0;  // kilocalories

  friend bool operator==(const Tavrillon_DailyActivity_QX&,
                         const Tavrillon_DailyActivity_QX&) = default;
};

// One run of a single stage on a night's timeline: 2 awake, 3 core, 4 deep or 5 REM.
struct Tavrillon_SleepTimelineSegment_QX {
  core::Date startDate;
  core::Date endDate;
  int stage = 0;

  friend bool operator==(const Tavrillon_SleepTimelineSegment_QX&,
                         const Tavrillon_SleepTimelineSegment_QX&) = default;
};

struct Tavrillon_SleepStageDuration_QX {
  int stage = 0;
  double duration = 0;  // seconds

  friend bool operator==(const Tavrillon_SleepStageDuration_QX&,
                         const Tavrillon_SleepStageDuration_QX&) = default;
};

// The night that ends at 18:00 of `date`'s day.
struct Tavrillon_DailySleep_QX {
  core::Date date;        // 00:00 of the day
  double totalSleep = 0;  // seconds asleep in any stage, overlaps counted once
  int awakenings = 0;     // separate awake periods
  // Always deep (4), core (3, with unspecified sleep), REM (5), awake (2), in that order.
  std::vector<Tavrillon_SleepStageDuration_QX> stages;
  // Ascending, not overlapping.
  std::vector<Tavrillon_SleepTimelineSegment_QX> timeline;

  friend bool operator==(const Tavrillon_DailySleep_QX&, const Tavrillon_DailySleep_QX&) = default;
};

// The activity and sleep presentation functions: calendar days and weeks of the stored samples
// and their texts. No instances, no state: each call builds its calendar afresh and reads the
// sample store anew, so a change of the device's locale or time zone, or of the stored samples,
// holds from the next call on. Reads block the caller on the store.
struct Tavrillon_HealthPresentation_QX {
  Tavrillon_HealthPresentation_QX() = delete;

  // The Gregorian calendar of the current locale and time zone with weeks from Monday and at
  // least four days in the first week. Every day, week and "today" here is one of its days.
  static core::Calendar weekCalendar();

  // Monday 00:00 of the week holding `date` (the start of the date's day when the calendar has
  // no such week).
  static core::Date startOfWeek(core::Date date);
  // The same in a calendar from weekCalendar(), for callers that take many steps at once.
  static core::Date startOfWeek(core::Date date, const core::Calendar& calendar);

  // `date` moved by `days` wall-clock days (earlier for a negative count), keeping the time of
  // day; none when the calendar cannot form that date.
  static std::optional<core::Date> addingDays(int days, core::Date date);
  static std::optional<core::Date> addingDays(int days, core::Date date,
                                              const core::Calendar& calendar);

  // From the start of the date's day to the start of the next (23 or 25 hours on the days the
  // clocks change); the end does not belong to it.
  static core::DateInterval dayInterval(core::Date date);

  // Every stored sample of the kind, latest start first; empty when the read failed.
  static std::vector<Tavrillon_HealthSample_QX> readSamples(Tavrillon_HealthDataType_QX kind);
  // The sample's value (which may be none) when it starts inside the interval, else none.
  static std::optional<double> sampleValueInInterval(const Tavrillon_HealthSample_QX& sample,
                                                     const core::DateInterval& interval);

  // The steps and energy of the samples that start in the date's day, each moment counted from
  // one source: the samples of one source add up; where samples of several sources (told apart
  // by name and bundle identifier) overlap, each stretch of back-to-back overlapping time counts
  // only the source that recorded the most in it, a sample's part of a stretch being its value in
  // proportion to its time inside. So the day is never below any one source's own sum and never
  // the sum of two counts of one walk. Values that are missing, infinite or not a number are left
  // out, and a figure below 0 shows as 0.
  static Tavrillon_DailyActivity_QX dailyActivity(core::Date date);
  // The day of the latest sample of either kind with a value above 0; none without one.
  static std::optional<Tavrillon_DailyActivity_QX> latestDailyActivity();
  // The seven days from `weekStart`.
  static std::vector<Tavrillon_DailyActivity_QX> weekActivities(core::Date weekStart);

  // `builder` applied to the seven days from `weekStart` (a day the calendar cannot form is
  // left out).
  template <typename Builder>
  static auto weekValues(core::Date weekStart, Builder&& builder)
      -> std::vector<std::invoke_result_t<Builder&, core::Date>> {
    std::vector<std::invoke_result_t<Builder&, core::Date>> values;
    for (const core::Date day : weekDays(weekStart, weekCalendar())) values.push_back(builder(day));
    return values;
  }
  // The days that weekValues visits.
  static std::vector<core::Date> weekDays(core::Date weekStart, const core::Calendar& calendar);

  // "Today" or "dd.MM.yyyy".
  static std::string dayLabel(core::Date date);
  // The seven days from `weekStart`: "Dec 7-13, 2026", "Dec 28-Jan 3, 2027"; the year is the
  // last day's calendar year. Empty when the calendar cannot form the last day.
  static std::string weekLabel(core::Date weekStart);
  // "Today" or the locale's short weekday name ("Mon").
  static std::string weekdayLabel(core::Date date);

  // 18:00 of the day before the date's day to 18:00 of that day, on the wall clock, so that
  // the windows of consecutive days meet on the days the clocks change as on any other.
  static core::DateInterval sleepWindow(core::Date date);
  // 00:00 of the day whose night holds the instant: its own day up to and including 18:00,
  // the next day after.
  static core::Date sleepDayAnchor(core::Date instant);
  // Whether the sample has time inside the window, whose ends both count as outside.
  static bool sampleOverlaps(const Tavrillon_HealthSample_QX& sample,
                             const core::DateInterval& window);
  // The part of the sample inside the window; none when that is empty.
  static std::optional<core::DateInterval> clippedInterval(const Tavrillon_HealthSample_QX& sample,
                                                           const core::DateInterval& window);
  // The union as disjoint intervals in ascending order; touching intervals merge.
  static std::vector<core::DateInterval> mergedIntervals(std::vector<core::DateInterval> intervals);

  // The night of the date's day (empty when nothing was recorded in its window).
  static Tavrillon_DailySleep_QX dailySleep(core::Date date);
  // The night of the latest end of a stored sleep period (in-bed periods and empty ones do not
  // count); none without one.
  static std::optional<Tavrillon_DailySleep_QX> latestDailySleep();
  // The nights of the seven days from `weekStart`.
  static std::vector<Tavrillon_DailySleep_QX> weekSleeps(core::Date weekStart);

  // Each segment's share of a ring or bar that a night of eight hours fills: its length over
  // the larger of eight hours and the whole timeline's length; all zeros for a timeline of no
  // length.
  static std::vector<double> stageFractions(
      const std::vector<Tavrillon_SleepTimelineSegment_QX>& segments);
  // Whole minutes of `seconds` through the translated "%dh%02dm" (an hour or more) or "%dm";
  // seconds that are not a positive number give "%dm" with 0.
  static std::string durationText(double seconds);
};

// A count as a whole number with the locale's grouping ("1,235"); "0" when it cannot be written.
std::string healthCountText(double count);
