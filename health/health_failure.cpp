/*
 * Turns a failed health operation into the text the user sees: a set sentence for each of the
 * application's own errors, or the description a health store error brings along.
 */
#include "health/health_failure.h"

const char* describe(Tavrillon_HealthKitError_QX error) {
  switch (error) {
    case Tavrillon_HealthKitError_QX::unavailable:
      return "Apple Health is unavailable on this device.";
    case Tavrillon_HealthKitError_QX::authorizationCancelled:
      return "Apple Health authorization was not completed.";
    case Tavrillon_HealthKitError_QX::notConnected:
      return "Apple Health is not connected.";
    case Tavrillon_HealthKitError_QX::deleteFailed:
      return "The Apple Health record could not be deleted.";
    case Tavrillon_HealthKitError_QX::notOwned:
      return "Only Apple Health records created by Tavrillon can be deleted.";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

std::string Tavrillon_HealthFailure_QX::localizedDescription() const {
  // Tested first because std::get below throws when the variant holds a store error.
  if (const auto* store = storeError()) return store->localizedDescription;
  return describe(std::get<Tavrillon_HealthKitError_QX>(error_));
}

std::optional<Tavrillon_HealthKitError_QX> Tavrillon_HealthFailure_QX::kitError() const {
  if (const auto* own = std::get_if<Tavrillon_HealthKitError_QX>(&error_)) return *own;
  return std::nullopt;
}
