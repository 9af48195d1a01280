#pragma once

#include <string>

namespace core {

// The device's time zone: ICU's default, which starts as $TZ says (the system's zone without
// it). A Calendar made without a zone of its own takes the zone current at its making, a
// DateFormatter without one the zone current at its first use; a change reaches those made (or
// first used) after it.
class TimeZone {
 public:
  // The Olson name ("Europe/Berlin") or offset name of the current zone.
  static std::string currentIdentifier();
  // An Olson name or a GMT offset ("GMT+0800"). False (and no change) for a name the
  // time-zone database does not know.
  static bool setCurrent(const std::string& identifier);
};

}  // namespace core
