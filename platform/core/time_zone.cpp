#include "platform/core/time_zone.h"

#include <memory>

#include "platform/core/icu_support.h"

namespace core {

std::string TimeZone::currentIdentifier() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  return icu_support::toUtf8(zone->getID(id));
}

bool TimeZone::setCurrent(const std::string& identifier) {
  if (identifier.empty()) return false;
  auto zone = icu_support::timeZoneFor(identifier);
  if (!zone) return false;
  icu::TimeZone::adoptDefault(zone.release());
  return true;
}

}  // namespace core
