#include "platform/core/icu_support.h"

#include "platform/core/locale.h"

namespace core::icu_support {

icu::Locale localeFor(const std::string& identifier) {
  const std::string id = identifier.empty() ? Locale::currentIdentifier() : identifier;
  if (id.find('-') != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    auto locale = icu::Locale::forLanguageTag(id, status);
    if (U_SUCCESS(status) && !locale.isBogus()) return locale;
  }
  icu::Locale locale(id.c_str());
  return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& identifier) {
  if (identifier.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(fromUtf8(identifier)));
  if (!tz || *tz == icu::TimeZone::getUnknown()) return nullptr;
  return tz;
}

}  // namespace core::icu_support
