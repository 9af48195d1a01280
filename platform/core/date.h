#pragma once

#include <compare>

namespace core {

// A wall-clock instant: seconds since 1970-01-01 00:00:00 UTC. Monotonic time for measuring
// intervals lives in Clock::now(); a Date can jump when the clock is set.
struct Date {
  double secondsSince1970 = 0;

  // Clock::current().date(): the virtual clock's date under a VirtualClockScope.
  static Date now();

  double timeIntervalSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }
  Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }

  friend auto operator<=>(const Date&, const Date&) = default;
  friend bool operator==(const Date&, const Date&) = default;
};

}  // namespace core
