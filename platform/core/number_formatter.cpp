#include "platform/core/number_formatter.h"

#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>

#include <algorithm>
#include <mutex>

#include "platform/core/icu_support.h"

namespace core {

namespace {

constexpr int kMaxDigits = 20;

UNumberFormatRoundingMode icuRounding(NumberFormatter::RoundingMode mode) {
  using M = NumberFormatter::RoundingMode;
  switch (mode) {
    case M::kHalfUp:
      return UNUM_ROUND_HALFUP;
    case M::kHalfDown:
      return UNUM_ROUND_HALFDOWN;
    case M::kDown:
      return UNUM_ROUND_DOWN;
    case M::kUp:
      return UNUM_ROUND_UP;
    case M::kFloor:
      return UNUM_ROUND_FLOOR;
    case M::kCeiling:
      return UNUM_ROUND_CEILING;
    case M::kHalfEven:
      break;
  }
  return UNUM_ROUND_HALFEVEN;
}

}  // namespace

struct NumberFormatter::Impl {
  std::mutex mutex;
  std::optional<icu::number::LocalizedNumberFormatter> format;
  std::unique_ptr<icu::NumberFormat> parser;

  // Caller holds `mutex`.
  const icu::number::LocalizedNumberFormatter& ensureFormat(const NumberFormatter& f) {
    if (!format) {
      auto unlocalized =
          icu::number::NumberFormatter::with()
              .precision(icu::number::Precision::minMaxFraction(f.minFraction_, f.maxFraction_))
              .roundingMode(icuRounding(f.rounding_))
              .grouping(f.grouping_ ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
              .integerWidth(icu::number::IntegerWidth::zeroFillTo(f.minInteger_));
      if (f.style_ == Style::kPercent) {
        unlocalized = unlocalized.unit(icu::MeasureUnit::getPercent())
                          .scale(icu::number::Scale::powerOfTen(2));
      }
      format = unlocalized.locale(icu_support::localeFor(f.locale_));
    }
    return *format;
  }

  // Caller holds `mutex`. Null if the locale has no number format.
  icu::NumberFormat* ensureParser(const NumberFormatter& f) {
    if (!parser) {
      UErrorCode status = U_ZERO_ERROR;
      const auto locale = icu_support::localeFor(f.locale_);
      parser.reset(f.style_ == Style::kPercent
                       ? icu::NumberFormat::createPercentInstance(locale, status)
                       : icu::NumberFormat::createInstance(locale, status));
      if (U_FAILURE(status)) parser.reset();
    }
    return parser.get();
  }
};

NumberFormatter::NumberFormatter() : impl_(std::make_unique<Impl>()) {}

NumberFormatter::~NumberFormatter() = default;

NumberFormatter::NumberFormatter(const NumberFormatter& other)
    : style_(other.style_),
      locale_(other.locale_),
      grouping_(other.grouping_),
      minFraction_(other.minFraction_),
      maxFraction_(other.maxFraction_),
      minInteger_(other.minInteger_),
      rounding_(other.rounding_),
      impl_(std::make_unique<Impl>()) {}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
  if (this != &other) {
    style_ = other.style_;
    locale_ = other.locale_;
    grouping_ = other.grouping_;
    minFraction_ = other.minFraction_;
    maxFraction_ = other.maxFraction_;
    minInteger_ = other.minInteger_;
    rounding_ = other.rounding_;
    invalidate();
  }
  return *this;
}

void NumberFormatter::invalidate() {
  std::lock_guard lock(impl_->mutex);
  impl_->format.reset();
  impl_->parser.reset();
}

void NumberFormatter::setNumberStyle(Style style) {
  style_ = style;
  grouping_ = style != Style::kNone;
  minFraction_ = 0;
  maxFraction_ = style == Style::kDecimal ? 3 : 0;
  invalidate();
}

void NumberFormatter::setLocale(std::string identifier) {
  locale_ = std::move(identifier);
  invalidate();
}

void NumberFormatter::setUsesGroupingSeparator(bool uses) {
  grouping_ = uses;
  invalidate();
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
  minFraction_ = std::clamp(digits, 0, kMaxDigits);
  maxFraction_ = std::max(maxFraction_, minFraction_);
  invalidate();
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
  maxFraction_ = std::clamp(digits, 0, kMaxDigits);
  minFraction_ = std::min(minFraction_, maxFraction_);
  invalidate();
}

void NumberFormatter::setMinimumIntegerDigits(int digits) {
  minInteger_ = std::clamp(digits, 0, kMaxDigits);
  invalidate();
}

void NumberFormatter::setRoundingMode(RoundingMode mode) {
  rounding_ = mode;
  invalidate();
}

std::string NumberFormatter::stringFromNumber(double value) const {
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = impl_->ensureFormat(*this).formatDouble(value, status);
  if (U_FAILURE(status)) return "";
  auto text = formatted.toString(status);
  if (U_FAILURE(status)) return "";
  return icu_support::toUtf8(text);
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text) const {
  std::lock_guard lock(impl_->mutex);
  icu::NumberFormat* parser = impl_->ensureParser(*this);
  if (!parser) return std::nullopt;
  const auto input = icu_support::fromUtf8(text);
  icu::Formattable result;
  icu::ParsePosition pos(0);
  parser->parse(input, result, pos);
  if (input.isEmpty() || pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) {
    return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  const double value = result.getDouble(status);
  if (U_FAILURE(status)) return std::nullopt;
  return value;
}

}  // namespace core
