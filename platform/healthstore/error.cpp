/*
 * One static table ties each error code to its wire name and its user text, and every function
 * here is a linear lookup in it. Making an error goes from code to description; the fault names go
 * both ways. A code missing from the table reads as its first entry, while an unknown name gives
 * nothing.
 */
#include "platform/healthstore/error.h"

namespace healthstore {

namespace {

struct Entry {
  ErrorCode code;
  const char* name;
  const char* description;
};

// The description of invalidArgument is a prefix to be completed, hence its trailing space.
constexpr Entry kEntries[] = {
    {ErrorCode::unavailable, "unavailable", "Health data is unavailable on this device."},
    {ErrorCode::invalidArgument, "invalid-argument", "Invalid argument: "},
    {ErrorCode::authorizationDenied, "authorization-denied", "Authorization is denied."},
    {ErrorCode::authorizationNotDetermined, "authorization-not-determined",
     "Authorization is not determined."},
    {ErrorCode::databaseInaccessible, "database-inaccessible",
     "The health database is inaccessible."},
    {ErrorCode::userCanceled, "user-canceled", "The user canceled the request."},
};

const Entry& entry(ErrorCode code) {
  for (const auto& e : kEntries) {
    if (e.code == code) return e;
  }
  return kEntries[0];
}

}  // namespace

Error Error::make(ErrorCode code) {
  // Gives "Invalid argument: injected fault", since the prefix alone would say nothing.
  if (code == ErrorCode::invalidArgument) return invalidArgument("injected fault");
  return Error{code, entry(code).description};
}

Error Error::invalidArgument(std::string_view detail) {
  return Error{ErrorCode::invalidArgument,
               std::string(entry(ErrorCode::invalidArgument).description) + std::string(detail)};
}

std::string_view faultCodeName(ErrorCode code) {
  return entry(code).name;
}

std::optional<ErrorCode> faultCodeFromName(std::string_view name) {
  for (const auto& e : kEntries) {
    // An exact match: "user-canceled" is found, "User-Canceled" is not.
    if (name == e.name) return e.code;
  }
  return std::nullopt;
}

}  // namespace healthstore
