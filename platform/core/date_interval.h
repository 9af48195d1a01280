#pragma once

#include "platform/core/date.h"

namespace core {

// A span of wall-clock time from `start` to `end`. Whether an end belongs to it is the user's
// choice; duration() is negative for a reversed interval.
struct DateInterval {
  Date start;
  Date end;

  double duration() const { return end.timeIntervalSince(start); }

  friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

}  // namespace core
