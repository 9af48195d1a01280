#include <gtest/gtest.h>

#include "platform/core/date_formatter.h"
#include "platform/core/locale.h"
#include "platform/core/number_formatter.h"

namespace core {
namespace {

struct DateCase {
  const char* pattern;
  const char* zone;
  double instant;
  const char* expected;
};

TEST(DateFormatter, FormatsAndParsesInAFixedZone) {
  const DateCase cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "GMT+0800", 1700000000, "2023-11-15 06:13:20"},
      {"yyyy-MM-dd HH:mm:ss", "UTC", 1700000000, "2023-11-14 22:13:20"},
      {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Europe/Berlin", 1711848600, "2024-03-31T03:30:00+02:00"},
      {"EEE, d MMM yyyy", "America/New_York", 1700000000, "Tue, 14 Nov 2023"},
      {"HH:mm", "GMT-0330", 0, "20:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    DateFormatter f(c.pattern, "en_US_POSIX", c.zone);
    EXPECT_EQ(f.stringFromDate(Date{c.instant}), c.expected);
    if (std::string(c.pattern).find("ss") != std::string::npos) {
      EXPECT_EQ(f.dateFromString(c.expected), Date{c.instant});
    }
  }
}

TEST(DateFormatter, ParsingIsStrictAndSettingsAreKept) {
  DateFormatter f("yyyy-MM-dd", "en_US_POSIX", "UTC");
  EXPECT_FALSE(f.dateFromString("2023-11-14 trailing"));
  EXPECT_FALSE(f.dateFromString("2023-02-30"));
  EXPECT_FALSE(f.dateFromString(""));
  EXPECT_EQ(f.dateFromString("2023-11-14"), Date{1699920000});
  EXPECT_FALSE(f.setTimeZone("Nowhere/Special"));
  EXPECT_EQ(f.timeZone(), "UTC");

  DateFormatter copy = f;
  copy.setDateFormat("dd.MM.yy");
  EXPECT_EQ(copy.stringFromDate(Date{1699920000}), "14.11.23");
  EXPECT_EQ(f.stringFromDate(Date{1699920000}), "2023-11-14");
}

TEST(DateFormatter, TemplatesAndStylesFollowTheLocale) {
  DateFormatter f;
  f.setLocale("en_US");
  f.setTimeZone("UTC");
  f.setLocalizedDateFormatFromTemplate("MMMd");
  EXPECT_EQ(f.dateFormat(), "MMM d");
  EXPECT_EQ(f.stringFromDate(Date{1700000000}), "Nov 14");
  f.setLocale("de_DE");
  f.setLocalizedDateFormatFromTemplate("MMMd");
  EXPECT_EQ(f.stringFromDate(Date{1700000000}), "14. Nov.");

  DateFormatter styled;
  styled.setLocale("en_US_POSIX");
  styled.setTimeZone("UTC");
  styled.setDateStyle(DateFormatter::Style::kMedium);
  EXPECT_EQ(styled.stringFromDate(Date{1700000000}), "Nov 14, 2023");
}

TEST(DateFormatter, WithoutALocaleUsesTheUsers) {
  Locale::setOverride(std::vector<std::string>{"de-DE"});
  DateFormatter f;
  f.setTimeZone("UTC");
  f.setDateFormat("MMMM");
  EXPECT_EQ(f.stringFromDate(Date{1700000000}), "November");
  f.setDateFormat("EEEE");
  EXPECT_EQ(f.stringFromDate(Date{1700000000}), "Dienstag");
  Locale::setOverride(std::nullopt);
}

struct NumberCase {
  double value;
  NumberFormatter::Style style;
  int minFraction;  // -1: the style's
  int maxFraction;  // -1: the style's
  NumberFormatter::RoundingMode rounding;
  const char* locale;
  const char* expected;
};

TEST(NumberFormatter, DigitsGroupingAndRounding) {
  using S = NumberFormatter::Style;
  using R = NumberFormatter::RoundingMode;
  const NumberCase cases[] = {
      {1234567.891, S::kDecimal, -1, -1, R::kHalfEven, "en_US", "1,234,567.891"},
      {1234567.891, S::kDecimal, -1, -1, R::kHalfEven, "de_DE", "1.234.567,891"},
      {1234.5, S::kNone, -1, -1, R::kHalfEven, "en_US", "1234"},
      {1234.5, S::kNone, -1, -1, R::kHalfUp, "en_US", "1235"},
      {2.5, S::kNone, -1, -1, R::kHalfUp, "en_US", "3"},
      {-2.5, S::kNone, -1, -1, R::kHalfUp, "en_US", "-3"},
      {0.125, S::kDecimal, 0, 2, R::kHalfUp, "en_US", "0.13"},
      {0.125, S::kDecimal, 0, 2, R::kHalfEven, "en_US", "0.12"},
      {2.675, S::kDecimal, 2, 2, R::kHalfUp, "en_US", "2.68"},
      {72, S::kDecimal, 1, 1, R::kHalfEven, "en_US", "72.0"},
      {7.96, S::kDecimal, 1, 1, R::kDown, "en_US", "7.9"},
      {0.256, S::kPercent, -1, -1, R::kHalfEven, "en_US", "26%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    NumberFormatter f;
    f.setLocale(c.locale);
    f.setNumberStyle(c.style);
    if (c.minFraction >= 0) f.setMinimumFractionDigits(c.minFraction);
    if (c.maxFraction >= 0) f.setMaximumFractionDigits(c.maxFraction);
    f.setRoundingMode(c.rounding);
    EXPECT_EQ(f.stringFromNumber(c.value), c.expected);
  }
}

TEST(NumberFormatter, GroupingSwitchFractionBoundsAndParsing) {
  NumberFormatter f;
  f.setLocale("en_US");
  f.setNumberStyle(NumberFormatter::Style::kDecimal);
  f.setUsesGroupingSeparator(false);
  EXPECT_EQ(f.stringFromNumber(1234567), "1234567");
  f.setMaximumFractionDigits(1);
  f.setMinimumFractionDigits(3);
  EXPECT_EQ(f.maximumFractionDigits(), 3);
  EXPECT_EQ(f.stringFromNumber(1.5), "1.500");
  f.setMaximumFractionDigits(0);
  EXPECT_EQ(f.minimumFractionDigits(), 0);

  EXPECT_EQ(f.numberFromString("1,234.5"), 1234.5);
  EXPECT_EQ(f.numberFromString("-3"), -3.0);
  EXPECT_FALSE(f.numberFromString("12abc"));
  EXPECT_FALSE(f.numberFromString(""));
}

}  // namespace
}  // namespace core
