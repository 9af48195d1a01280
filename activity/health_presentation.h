#pragma once

#include <optional>

#include "platform/core/calendar.h"
#include "platform/core/date.h"

// The activity and sleep presentation functions: calendar days and weeks of the stored samples
// and their texts. No instances, no state: each call builds its calendar afresh, so a change of
// the device's locale or time zone holds from the next call on.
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
};
