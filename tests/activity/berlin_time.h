#pragma once

#include "platform/core/calendar.h"
#include "platform/core/date.h"

// A wall-clock time in Berlin, whatever the device's zone.
inline core::Date berlinTime(int year, int month, int day, int hour = 0, int minute = 0) {
  core::Calendar calendar;
  calendar.setTimeZone("Europe/Berlin");
  return calendar.date({year, month, day, hour, minute, 0, 0}).value();
}
