/*
 * Converts between the times written in a command and core::Date. parseCommandTime picks a form by
 * the shape of the text: now, a clock time with '@', an ISO 8601 date, or an offset from now. The
 * readers eat a string_view from the front and return nothing unless they can use all of it. Text
 * with a zone is worked out here by day arithmetic, while local times go through core::Calendar.
 * formatCommandTime goes the other way and writes UTC with milliseconds.
 */
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/core/calendar.h"
#include "platform/healthstore/command.h"

namespace healthstore {

namespace {

constexpr double kDay = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so that the leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 era is 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same years from March: 0 gives 1970-01-01.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// The month must be 1 to 12, as it indexes the table; iso() checks that first.
int daysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly `digits` decimal digits.
bool fixed(std::string_view& s, std::size_t digits, int& value) {
  if (s.size() < digits) return false;
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    // On failure the view has not moved, but `value` may already be overwritten.
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  s.remove_prefix(digits);
  return true;
}

// Moves the view only on a match, so it serves as the test for an optional part as well.
bool take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// [+|-] then one or more groups of a number and a unit.
std::optional<double> offset(std::string_view s) {
  double sign = 1;
  // The sign holds for the whole sum: "-1h30m" is -(3600 + 1800) = -5400 seconds.
  if (take(s, '-')) {
    sign = -1;
  } else {
    take(s, '+');
  }
  if (s.empty()) return std::nullopt;
  double total = 0;
  while (!s.empty()) {
    double number = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
    // from_chars itself would take a minus sign, inf or nan. A sign is allowed only at the very
    // front, so "1h-30m" is refused.
    if (ec != std::errc() || end == s.data() || !std::isfinite(number) || *s.data() == '-' ||
        *s.data() == '+') {
      return std::nullopt;
    }
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    if (s.empty()) return std::nullopt;
    double unit = 0;
    switch (s.front()) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = kDay;
        break;
      case 'w':
        unit = 7 * kDay;
        break;
      default:
        return std::nullopt;
    }
    s.remove_prefix(1);
    total += number * unit;
  }
  return std::isfinite(total) ? std::optional<double>(sign * total) : std::nullopt;
}

// Reads [OFFSET]@HH:MM, the clock time on the day that now plus the offset falls on. "@08:00" is
// eight o'clock today and "-1d@08:00" eight o'clock on the day 24 hours back.
std::optional<core::Date> clockTime(std::string_view s, core::Date now) {
  const std::size_t at = s.find('@');
  double shift = 0;
  if (at > 0) {
    auto o = offset(s.substr(0, at));
    if (!o) return std::nullopt;
    shift = *o;
  }
  std::string_view rest = s.substr(at + 1);
  int hour = 0, minute = 0;
  if (!fixed(rest, 2, hour) || !take(rest, ':') || !fixed(rest, 2, minute) || !rest.empty() ||
      hour > 23 || minute > 59) {
    return std::nullopt;
  }
  core::Calendar calendar;
  core::DateComponents c = calendar.components(now.addingTimeInterval(shift));
  c.hour = hour;
  c.minute = minute;
  c.second = 0;
  return calendar.date(c);
}

std::optional<core::Date> iso(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0;
  if (!fixed(s, 4, year) || !take(s, '-') || !fixed(s, 2, month) || !take(s, '-') ||
      !fixed(s, 2, day)) {
    return std::nullopt;
  }
  // The month is tested first, so that daysInMonth() is not called with one outside its table.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  if (take(s, 'T')) {
    if (!fixed(s, 2, hour) || !take(s, ':') || !fixed(s, 2, minute)) return std::nullopt;
    if (take(s, ':')) {
      if (!fixed(s, 2, second)) return std::nullopt;
      if (take(s, '.')) {
        double scale = 0.1;
        std::size_t digits = 0;
        while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
          fraction += (s.front() - '0') * scale;
          scale /= 10;
          s.remove_prefix(1);
          ++digits;
        }
        if (digits == 0 || digits > 9) return std::nullopt;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  // Left empty without a zone, which makes the text a local time; a date alone then means local
  // midnight.
  std::optional<double> zone;
  if (take(s, 'Z')) {
    zone = 0;
  } else if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    const double sign = s.front() == '-' ? -1 : 1;
    s.remove_prefix(1);
    int zh = 0, zm = 0;
    if (!fixed(s, 2, zh) || !take(s, ':') || !fixed(s, 2, zm) || zh > 23 || zm > 59) {
      return std::nullopt;
    }
    zone = sign * (zh * 3600 + zm * 60);
  }
  if (!s.empty()) return std::nullopt;
  if (zone) {
    const double utc = static_cast<double>(daysFromCivil(year, month, day)) * kDay + hour * 3600 +
                       minute * 60 + second;
    // The zone's offset is subtracted to reach UTC: 12:00+02:00 is 10:00Z.
    return core::Date{utc - *zone + fraction};
  }
  core::Calendar calendar;
  auto local = calendar.date({year, month, day, hour, minute, second, 0});
  if (!local) return std::nullopt;
  return local->addingTimeInterval(fraction);
}

}  // namespace

std::optional<core::Date> parseCommandTime(std::string_view text, core::Date now) {
  if (text == "now") return now;
  if (text.empty()) return std::nullopt;
  if (text.find('@') != std::string_view::npos) return clockTime(text, now);
  // The length is tested before text[4] is read. A leading sign marks an offset, not a year.
  if (text.size() >= 10 && text[4] == '-' && text.front() != '-' && text.front() != '+') {
    return iso(text);
  }
  auto o = offset(text);
  if (!o) return std::nullopt;
  return now.addingTimeInterval(*o);
}

std::string formatCommandTime(core::Date date) {
  // Rounded to milliseconds before it is split up, so that 59.9996 seconds carries into the next
  // minute and does not print as 60.
  const double ms = std::round(date.secondsSince1970 * 1000);
  if (!std::isfinite(ms) || std::fabs(ms) > 1e17) return "invalid";
  const auto total = static_cast<std::int64_t>(ms);
  std::int64_t days = total / 86'400'000;
  std::int64_t rest = total % 86'400'000;
  // Division truncates toward zero, so times before 1970 need a day borrowed: -1 ms becomes day -1
  // with 86399999 ms, printed as 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += 86'400'000;
    --days;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  civilFromDays(days, year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                static_cast<long long>(year), month, day, static_cast<int>(rest / 3'600'000),
                static_cast<int>(rest / 60'000 % 60), static_cast<int>(rest / 1000 % 60),
                static_cast<int>(rest % 1000));
  return text;
}

}  // namespace healthstore
