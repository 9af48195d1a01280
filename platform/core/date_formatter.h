#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/date.h"

namespace core {

// Formats and parses dates with ICU patterns ("yyyy-MM-dd HH:mm:ss", "MMM d"). Without a locale
// it uses the user's (Locale::currentIdentifier()); fixed machine formats use "en_US_POSIX".
// Without a time zone it uses the process's. Parsing is strict and must use the whole text.
// Once configured, safe to use from several threads at once; the setters are not.
class DateFormatter {
 public:
  enum class Style { kNone, kShort, kMedium, kLong, kFull };

  DateFormatter();
  explicit DateFormatter(std::string pattern, std::string locale = "en_US_POSIX",
                         std::string timeZone = "");
  ~DateFormatter();
  DateFormatter(const DateFormatter& other);
  DateFormatter& operator=(const DateFormatter& other);

  void setDateFormat(std::string pattern);
  const std::string& dateFormat() const { return pattern_; }
  // Turns a skeleton ("MMMd", "jm") into the locale's pattern for it ("MMM d", "h:mm a").
  void setLocalizedDateFormatFromTemplate(const std::string& skeleton);
  // Used when no pattern is set.
  void setDateStyle(Style style);
  void setTimeStyle(Style style);
  // ICU or BCP 47 identifier ("en_US_POSIX", "de-DE"); empty for the user's.
  void setLocale(std::string identifier);
  const std::string& locale() const { return locale_; }
  // Olson name or GMT offset ("GMT+0800"); empty for the process's. False for an unknown name.
  bool setTimeZone(std::string identifier);
  const std::string& timeZone() const { return timeZone_; }

  std::string stringFromDate(Date date) const;
  std::optional<Date> dateFromString(std::string_view text) const;

 private:
  struct Impl;
  void invalidate();

  std::string pattern_;
  std::string locale_;
  std::string timeZone_;
  Style dateStyle_ = Style::kNone;
  Style timeStyle_ = Style::kNone;
  std::unique_ptr<Impl> impl_;
};

}  // namespace core
