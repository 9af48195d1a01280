#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/healthstore/error.h"

// Why a health operation of the application did not happen. The history list shows the
// descriptions to the user.
enum class Tavrillon_HealthKitError_QX {
  unavailable,
  authorizationCancelled,
  notConnected,
  deleteFailed,
  notOwned,
};
// The fixed English text of the error.
const char* describe(Tavrillon_HealthKitError_QX error);

// A failed health operation: one of the application's own errors or the health store's, passed on
// unchanged.
class Tavrillon_HealthFailure_QX {
 public:
  Tavrillon_HealthFailure_QX(Tavrillon_HealthKitError_QX error) : error_(error) {}
  Tavrillon_HealthFailure_QX(healthstore::Error error) : error_(std::move(error)) {}

  std::string localizedDescription() const;
  // The application's own error; none for the store's.
  std::optional<Tavrillon_HealthKitError_QX> kitError() const;
  const healthstore::Error* storeError() const { return std::get_if<healthstore::Error>(&error_); }
  // The store could not take the change for want of space.
  bool isStorageFull() const {
    const healthstore::Error* store = storeError();
    return store != nullptr && store->storageFull;
  }

  friend bool operator==(const Tavrillon_HealthFailure_QX&,
                         const Tavrillon_HealthFailure_QX&) = default;
  friend bool operator==(const Tavrillon_HealthFailure_QX& a, Tavrillon_HealthKitError_QX b) {
    return a.kitError() == b;
  }

 private:
  std::variant<Tavrillon_HealthKitError_QX, healthstore::Error> error_;
};

using Tavrillon_HealthCompletion = std::function<void(std::optional<Tavrillon_HealthFailure_QX>)>;
