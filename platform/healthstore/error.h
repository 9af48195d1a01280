#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace healthstore {

enum class ErrorCode {
  unavailable,
  invalidArgument,
  authorizationDenied,
  authorizationNotDetermined,
  databaseInaccessible,
  userCanceled,
};

// A failed operation, with the text the user may be shown.
struct Error {
  ErrorCode code;
  std::string localizedDescription;
  // The store's file could not take the change for want of space (a full disk or quota), whatever
  // the code says; a caller may tell its user so.
  bool storageFull = false;

  static Error make(ErrorCode code);
  // "Invalid argument: " + detail.
  static Error invalidArgument(std::string_view detail);

  friend bool operator==(const Error&, const Error&) = default;
};

// The codes as the tool and the fault rows name them ("database-inaccessible", ...).
std::string_view faultCodeName(ErrorCode code);
std::optional<ErrorCode> faultCodeFromName(std::string_view name);

}  // namespace healthstore
