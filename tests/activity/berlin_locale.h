#pragma once

#include <optional>
#include <string>

#include "platform/core/locale.h"
#include "platform/core/time_zone.h"

// Puts the device in Europe/Berlin with the en_US locale, whose own weeks start on Sunday, so
// that the week calendar's Monday rule is seen to win; the zone and the locale are put back.
class BerlinLocaleScope {
 public:
  BerlinLocaleScope() : savedZone_(core::TimeZone::currentIdentifier()) {
    core::TimeZone::setCurrent("Europe/Berlin");
    core::Locale::setOverride(std::vector<std::string>{"en-US"}, std::string("US"));
  }
  ~BerlinLocaleScope() {
    core::Locale::setOverride(std::nullopt);
    core::TimeZone::setCurrent(savedZone_);
  }
  BerlinLocaleScope(const BerlinLocaleScope&) = delete;
  BerlinLocaleScope& operator=(const BerlinLocaleScope&) = delete;

 private:
  std::string savedZone_;
};
