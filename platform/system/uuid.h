#pragma once

#include <string>
#include <string_view>

namespace sys {

// A random (version 4) UUID in its standard text form, upper case:
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string makeUUIDString();

// True for 36 characters of upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by hyphens.
bool isUUIDString(std::string_view text);

}  // namespace sys
