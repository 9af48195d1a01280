#include "platform/system/authorization_status.h"

#include <atomic>
#include <limits>

namespace sys {

namespace {

// INT_MIN stands for "not set".
constexpr int kUnset = std::numeric_limits<int>::min();

std::atomic<int>& photoOverride() {
  static std::atomic<int> value{kUnset};
  return value;
}

std::atomic<int>& contactsOverride() {
  static std::atomic<int> value{kUnset};
  return value;
}

constexpr int kNotDetermined = 0;

}  // namespace

int photoLibraryAuthorizationStatus(PhotoLibraryAccessLevel) {
  const int set = photoOverride().load();
  return set == kUnset ? kNotDetermined : set;
}

int contactsAuthorizationStatus() {
  const int set = contactsOverride().load();
  return set == kUnset ? kNotDetermined : set;
}

void setPhotoLibraryAuthorizationStatusForTesting(std::optional<int> status) {
  photoOverride().store(status.value_or(kUnset));
}

void setContactsAuthorizationStatusForTesting(std::optional<int> status) {
  contactsOverride().store(status.value_or(kUnset));
}

}  // namespace sys
