#include "ui/content_site_address.h"

#include "services/network_target.h"

std::string contentSiteAddress(std::string_view path) {
  std::string address = tavrillonBaseAddress(kWebSiteBaseURLSetting).value_or("");
  address.reserve(address.size() + path.size());
  for (char c : path) {
    if (c == ' ') {
      address += "%20";
    } else {
      address += c;
    }
  }
  return address;
}
