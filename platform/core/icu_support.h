#pragma once

// ICU helpers shared by the formatters and the calendar; not part of the public interface.

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

namespace core::icu_support {

inline icu::UnicodeString fromUtf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

inline std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// "" -> the user's locale; ICU ("en_US_POSIX") and BCP 47 ("de-DE") forms both work.
icu::Locale localeFor(const std::string& identifier);

// "" -> the process's zone; nullptr for a name the time-zone database does not know.
std::unique_ptr<icu::TimeZone> timeZoneFor(const std::string& identifier);

}  // namespace core::icu_support
