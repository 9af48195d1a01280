#include "platform/core/calendar.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <mutex>

#include "platform/core/icu_support.h"

namespace core {

namespace {

constexpr double kMsPerSecond = 1000.0;

UDate toUDate(Date d) {
  return d.secondsSince1970 * kMsPerSecond;
}
Date fromUDate(UDate u) {
  return Date{u / kMsPerSecond};
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto cal = std::make_unique<icu::GregorianCalendar>(locale, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    cal = std::make_unique<icu::GregorianCalendar>(icu::Locale::getRoot(), status);
  }
  return cal;
}

}  // namespace

struct Calendar::Impl {
  // ICU calendars hold a current time as state, so every use sets it under the lock.
  mutable std::mutex mutex;
  std::unique_ptr<icu::GregorianCalendar> cal;

  void clearTime() const {
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
  }

  Date adding(UCalendarDateFields field, int amount, Date d) const {
    std::lock_guard lock(mutex);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(d), status);
    cal->add(field, amount, status);
    return fromUDate(cal->getTime(status));
  }

  UDate startOfDayLocked(Date d) const {
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(d), status);
    clearTime();
    return cal->getTime(status);
  }
};

Calendar::Calendar() : impl_(std::make_unique<Impl>()) {
  impl_->cal = makeCalendar(icu::Locale::getRoot());
  impl_->cal->setFirstDayOfWeek(UCAL_SUNDAY);
  impl_->cal->setMinimalDaysInFirstWeek(1);
}

Calendar::~Calendar() = default;

Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>()) {
  std::lock_guard lock(other.impl_->mutex);
  impl_->cal.reset(other.impl_->cal->clone());
}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this == &other) return *this;
  std::unique_ptr<icu::GregorianCalendar> copy;
  {
    std::lock_guard lock(other.impl_->mutex);
    copy.reset(other.impl_->cal->clone());
  }
  std::lock_guard lock(impl_->mutex);
  impl_->cal = std::move(copy);
  return *this;
}

Calendar Calendar::current() {
  Calendar c;
  c.impl_->cal = makeCalendar(icu_support::localeFor(""));
  return c;
}

bool Calendar::setTimeZone(const std::string& identifier) {
  auto tz = icu_support::timeZoneFor(identifier);
  if (!tz) return false;
  std::lock_guard lock(impl_->mutex);
  impl_->cal->adoptTimeZone(tz.release());
  return true;
}

std::string Calendar::timeZone() const {
  std::lock_guard lock(impl_->mutex);
  icu::UnicodeString id;
  return icu_support::toUtf8(impl_->cal->getTimeZone().getID(id));
}

void Calendar::setFirstWeekday(int weekday) {
  if (weekday < 1 || weekday > 7) return;
  std::lock_guard lock(impl_->mutex);
  impl_->cal->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

int Calendar::firstWeekday() const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  return impl_->cal->getFirstDayOfWeek(status);
}

void Calendar::setMinimumDaysInFirstWeek(int days) {
  if (days < 1 || days > 7) return;
  std::lock_guard lock(impl_->mutex);
  impl_->cal->setMinimalDaysInFirstWeek(static_cast<uint8_t>(days));
}

int Calendar::minimumDaysInFirstWeek() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cal->getMinimalDaysInFirstWeek();
}

Date Calendar::startOfDay(Date date) const {
  std::lock_guard lock(impl_->mutex);
  return fromUDate(impl_->startOfDayLocked(date));
}

Date Calendar::startOfWeek(Date date) const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  impl_->startOfDayLocked(date);
  const int weekday = impl_->cal->get(UCAL_DAY_OF_WEEK, status);
  const int back = (weekday - impl_->cal->getFirstDayOfWeek(status) + 7) % 7;
  impl_->cal->add(UCAL_DATE, -back, status);
  // Midnight may not exist on that day (a change at 00:00); ask for it again there.
  impl_->clearTime();
  return fromUDate(impl_->cal->getTime(status));
}

Date Calendar::addingDays(int days, Date date) const {
  return impl_->adding(UCAL_DATE, days, date);
}

Date Calendar::addingMonths(int months, Date date) const {
  return impl_->adding(UCAL_MONTH, months, date);
}

DateComponents Calendar::components(Date date) const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  auto& cal = *impl_->cal;
  // ICU drops the fraction of a millisecond; keep whole seconds exact for negative times too.
  cal.setTime(std::floor(date.secondsSince1970) * kMsPerSecond, status);
  DateComponents c;
  c.year = cal.get(UCAL_EXTENDED_YEAR, status);
  c.month = cal.get(UCAL_MONTH, status) + 1;
  c.day = cal.get(UCAL_DATE, status);
  c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
  c.minute = cal.get(UCAL_MINUTE, status);
  c.second = cal.get(UCAL_SECOND, status);
  c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
  return c;
}

std::optional<Date> Calendar::date(const DateComponents& c) const {
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
      c.minute > 59 || c.second < 0 || c.second > 59) {
    return std::nullopt;
  }
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  auto& cal = *impl_->cal;
  cal.clear();
  cal.set(UCAL_EXTENDED_YEAR, c.year);
  cal.set(UCAL_MONTH, c.month - 1);
  cal.set(UCAL_DATE, 1);
  if (c.day > cal.getActualMaximum(UCAL_DATE, status)) return std::nullopt;
  // Lenient on purpose: a wall time skipped by a daylight-saving change reads as the same
  // offset shifted forward (02:30 on the spring-forward day is 03:30), as clocks show it.
  cal.set(UCAL_DATE, c.day);
  cal.set(UCAL_HOUR_OF_DAY, c.hour);
  cal.set(UCAL_MINUTE, c.minute);
  cal.set(UCAL_SECOND, c.second);
  const UDate at = cal.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(at);
}

int Calendar::weekOfYear(Date date) const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  impl_->cal->setTime(toUDate(date), status);
  return impl_->cal->get(UCAL_WEEK_OF_YEAR, status);
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->startOfDayLocked(a) == impl_->startOfDayLocked(b);
}

int Calendar::daysBetween(Date from, Date to) const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  const UDate end = impl_->startOfDayLocked(to);
  impl_->startOfDayLocked(from);
  // fieldDifference steps the calendar forward from `from` and counts whole days.
  return impl_->cal->fieldDifference(end, UCAL_DATE, status);
}

Calendar::OffsetSpan Calendar::constantOffsetSpan(Date date) const {
  if (!std::isfinite(date.secondsSince1970)) return {date, date};
  std::lock_guard lock(impl_->mutex);
  const auto* zone = dynamic_cast<const icu::BasicTimeZone*>(&impl_->cal->getTimeZone());
  if (zone == nullptr) return {date, date};
  const UDate at = toUDate(date);
  OffsetSpan span{Date{-INFINITY}, Date{INFINITY}};
  icu::TimeZoneTransition transition;
  if (zone->getPreviousTransition(at, true, transition))
    span.start = fromUDate(transition.getTime());
  if (zone->getNextTransition(at, false, transition)) span.end = fromUDate(transition.getTime());
  return span;
}

}  // namespace core
