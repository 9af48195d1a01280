#include "activity/health_presentation.h"

#include <cmath>

core::Calendar Tavrillon_HealthPresentation_QX::weekCalendar() {
  core::Calendar calendar = core::Calendar::current();
  calendar.setFirstWeekday(2);
  calendar.setMinimumDaysInFirstWeek(4);
  return calendar;
}

core::Date Tavrillon_HealthPresentation_QX::startOfWeek(core::Date date) {
  return startOfWeek(date, weekCalendar());
}

core::Date Tavrillon_HealthPresentation_QX::startOfWeek(core::Date date,
                                                        const core::Calendar& calendar) {
  const core::Date start = calendar.startOfWeek(date);
  if (std::isfinite(start.secondsSince1970)) return start;
  return calendar.startOfDay(date);
}

std::optional<core::Date> Tavrillon_HealthPresentation_QX::addingDays(int days, core::Date date) {
  return addingDays(days, date, weekCalendar());
}

std::optional<core::Date> Tavrillon_HealthPresentation_QX::addingDays(
    int days, core::Date date, const core::Calendar& calendar) {
  if (!std::isfinite(date.secondsSince1970)) return std::nullopt;
  const core::Date moved = calendar.addingDays(days, date);
  if (!std::isfinite(moved.secondsSince1970)) return std::nullopt;
  return moved;
}
