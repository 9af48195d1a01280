#pragma once

#include <optional>

namespace sys {

// The platform's authorisation status numbers for the photo library: 0 not determined,
// 1 restricted, 2 denied, 3 authorized, 4 limited.
enum class PhotoLibraryAccessLevel { addOnly = 1, readWrite = 2 };
int photoLibraryAuthorizationStatus(PhotoLibraryAccessLevel level);

// The same numbers for the contacts.
int contactsAuthorizationStatus();

// The machine has neither a photo library nor contacts that the application could be granted,
// so both read as not determined (0) unless a test sets a number, any number.
void setPhotoLibraryAuthorizationStatusForTesting(std::optional<int> status);
void setContactsAuthorizationStatusForTesting(std::optional<int> status);

}  // namespace sys
