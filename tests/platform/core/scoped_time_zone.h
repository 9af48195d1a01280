#pragma once

#include <string>

#include "platform/core/time_zone.h"

namespace core::testing {

// Makes `identifier` the device's zone for the scope's lifetime and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& identifier) : saved_(TimeZone::currentIdentifier()) {
    ok_ = TimeZone::setCurrent(identifier);
  }
  ~ScopedTimeZone() { TimeZone::setCurrent(saved_); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // False when the zone was unknown and nothing changed.
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace core::testing
