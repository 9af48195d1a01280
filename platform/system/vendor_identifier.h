#pragma once

#include <optional>
#include <string>

namespace sys {

// The platform's identifier for the vendor: an upper-case UUID made on first request and kept
// by the platform for this installation of the application, in
// Paths::platformDirectory() / "identifier_for_vendor". nullopt while the platform cannot give
// one (unavailable, or the identifier cannot be kept).
std::optional<std::string> identifierForVendor();

// Test hooks. While unavailable, identifierForVendor() gives nullopt and touches nothing.
void setIdentifierForVendorAvailableForTesting(bool available);
// Forgets the kept identifier, as uninstalling the application does; the next request makes a
// new one.
void resetIdentifierForVendorForTesting();

}  // namespace sys
