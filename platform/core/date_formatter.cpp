#include "platform/core/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <mutex>

#include "platform/core/icu_support.h"

namespace core {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style s) {
  switch (s) {
    case DateFormatter::Style::kShort:
      return icu::DateFormat::kShort;
    case DateFormatter::Style::kMedium:
      return icu::DateFormat::kMedium;
    case DateFormatter::Style::kLong:
      return icu::DateFormat::kLong;
    case DateFormatter::Style::kFull:
      return icu::DateFormat::kFull;
    case DateFormatter::Style::kNone:
      break;
  }
  return icu::DateFormat::kNone;
}

}  // namespace

struct DateFormatter::Impl {
  // ICU format objects are not safe for concurrent use; built on first use, used under the lock.
  std::mutex mutex;
  std::unique_ptr<icu::DateFormat> format;

  // Caller holds `mutex`. Null when the settings make no valid format.
  icu::DateFormat* ensure(const DateFormatter& f) {
    if (format) return format.get();
    const icu::Locale locale = icu_support::localeFor(f.locale_);
    UErrorCode status = U_ZERO_ERROR;
    if (!f.pattern_.empty() || (f.dateStyle_ == Style::kNone && f.timeStyle_ == Style::kNone)) {
      format = std::make_unique<icu::SimpleDateFormat>(icu_support::fromUtf8(f.pattern_), locale,
                                                       status);
    } else {
      format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(f.dateStyle_),
                                                           icuStyle(f.timeStyle_), locale));
    }
    if (U_FAILURE(status) || !format) {
      format.reset();
      return nullptr;
    }
    if (auto tz = icu_support::timeZoneFor(f.timeZone_)) format->adoptTimeZone(tz.release());
    format->setLenient(false);
    return format.get();
  }
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}

DateFormatter::DateFormatter(std::string pattern, std::string locale, std::string timeZone)
    : pattern_(std::move(pattern)), locale_(std::move(locale)), impl_(std::make_unique<Impl>()) {
  setTimeZone(std::move(timeZone));
}

DateFormatter::~DateFormatter() = default;

DateFormatter::DateFormatter(const DateFormatter& other)
    : pattern_(other.pattern_),
      locale_(other.locale_),
      timeZone_(other.timeZone_),
      dateStyle_(other.dateStyle_),
      timeStyle_(other.timeStyle_),
      impl_(std::make_unique<Impl>()) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
  if (this != &other) {
    pattern_ = other.pattern_;
    locale_ = other.locale_;
    timeZone_ = other.timeZone_;
    dateStyle_ = other.dateStyle_;
    timeStyle_ = other.timeStyle_;
    invalidate();
  }
  return *this;
}

void DateFormatter::invalidate() {
  std::lock_guard lock(impl_->mutex);
  impl_->format.reset();
}

void DateFormatter::setDateFormat(std::string pattern) {
  pattern_ = std::move(pattern);
  invalidate();
}

void DateFormatter::setLocalizedDateFormatFromTemplate(const std::string& skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu_support::localeFor(locale_), status));
  if (U_FAILURE(status)) return;
  auto best = generator->getBestPattern(icu_support::fromUtf8(skeleton), status);
  if (U_FAILURE(status)) return;
  setDateFormat(icu_support::toUtf8(best));
}

void DateFormatter::setDateStyle(Style style) {
  dateStyle_ = style;
  invalidate();
}

void DateFormatter::setTimeStyle(Style style) {
  timeStyle_ = style;
  invalidate();
}

void DateFormatter::setLocale(std::string identifier) {
  locale_ = std::move(identifier);
  invalidate();
}

bool DateFormatter::setTimeZone(std::string identifier) {
  if (!identifier.empty() && !icu_support::timeZoneFor(identifier)) return false;
  timeZone_ = std::move(identifier);
  invalidate();
  return true;
}

std::string DateFormatter::stringFromDate(Date date) const {
  std::lock_guard lock(impl_->mutex);
  icu::DateFormat* format = impl_->ensure(*this);
  if (!format) return "";
  icu::UnicodeString out;
  format->format(date.secondsSince1970 * 1000.0, out);
  return icu_support::toUtf8(out);
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
  std::lock_guard lock(impl_->mutex);
  icu::DateFormat* format = impl_->ensure(*this);
  if (!format) return std::nullopt;
  const auto input = icu_support::fromUtf8(text);
  icu::ParsePosition pos(0);
  const UDate at = format->parse(input, pos);
  if (input.isEmpty() || pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) {
    return std::nullopt;
  }
  return Date{at / 1000.0};
}

}  // namespace core
