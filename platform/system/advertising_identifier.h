#pragma once

#include <string>

namespace sys {

// The all-zero identifier the platform gives while tracking is not authorised.
inline constexpr const char* kZeroAdvertisingIdentifier = "00000000-0000-0000-0000-000000000000";

// The advertising identifier in its upper-case text form: while tracking is authorised, a UUID
// made once and kept in Paths::platformDirectory() / "advertising_identifier"; otherwise, or when
// it cannot be kept, the all-zero identifier.
std::string advertisingIdentifier();

}  // namespace sys
