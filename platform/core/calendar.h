#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/date.h"

namespace core {

struct DateComponents {
  int year = 1970;
  int month = 1;  // 1...12
  int day = 1;    // 1...31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 = Sunday ... 7 = Saturday; ignored when building a date

  friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// The Gregorian calendar in one time zone, with settable week rules. Day arithmetic follows the
// wall clock: adding a day keeps the time of day, so across a daylight-saving change a day lasts
// 23 or 25 hours. Copies are independent; one object is safe to share between threads.
class Calendar {
 public:
  // Weeks start on Sunday with one day needed in the first week, in the process's time zone.
  Calendar();
  ~Calendar();
  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);

  // Week rules from the current locale (Locale::currentIdentifier()).
  static Calendar current();

  // An Olson name ("Europe/Berlin") or a GMT offset ("GMT+0800"). False (and no change) for a
  // name the time-zone database does not know.
  bool setTimeZone(const std::string& identifier);
  std::string timeZone() const;
  // 1 = Sunday ... 7 = Saturday; values outside are ignored.
  void setFirstWeekday(int weekday);
  int firstWeekday() const;
  // 1...7; values outside are ignored.
  void setMinimumDaysInFirstWeek(int days);
  int minimumDaysInFirstWeek() const;

  Date startOfDay(Date date) const;
  // Start of the day that begins the week holding `date`, by firstWeekday().
  Date startOfWeek(Date date) const;
  Date addingDays(int days, Date date) const;
  Date addingMonths(int months, Date date) const;
  DateComponents components(Date date) const;
  // nullopt for fields out of range (month 13, February 30, ...).
  std::optional<Date> date(const DateComponents& components) const;
  // By the week rules (first weekday, minimum days in the first week).
  int weekOfYear(Date date) const;
  bool isDateInSameDay(Date a, Date b) const;
  // Whole calendar days from the day of `from` to the day of `to` (negative when `to` is earlier).
  int daysBetween(Date from, Date to) const;

  // The stretch of time around `date` over which the time zone keeps one UTC offset: from its
  // last change at or before `date` to its next change after it, or minus and plus infinity
  // where there is none (as in UTC). Within it days are 24 hours long, so day arithmetic can be
  // done in seconds. An empty stretch ({date, date}) when the zone cannot tell.
  struct OffsetSpan {
    Date start;
    Date end;
  };
  OffsetSpan constantOffsetSpan(Date date) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace core
