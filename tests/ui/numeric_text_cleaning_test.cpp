#include "ui/numeric_text_cleaning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct EditCase {
  const char* typed;
  const char* left;
  double maxValue = 200.0;
  std::int64_t places = 1;
};

TEST(NumericTextCleaning, EditsLeaveTheCleanedText) {
  const EditCase cases[] = {
      {"abc12.3.4", "12.3"},
      {"1,5", "15"},
      {"1..5", "1."},
      {"12.345", "12.3"},
      {"150.5", "150.5"},
      {"250", "200.0"},
      {"2000.", "200.0"},
      {"201.", "201."},  // a point just past the maximum's three digits: still typing
      {"201.5", "200.0"},
      {"200", "200"},
      {"200.", "200."},
      {"007", "007"},
      {".", "."},
      {"abc", ""},
      {".5", ".5"},
      {"12.5", "12.", 200.0, 0},  // no decimals allowed keeps the point
      {"10", "9.9", 9.9, 1},
      {"10.", "9.9", 9.9, 1},
      {"9.", "9.", 9.9, 1},
      {"300", "250", 250, 0},
  };
  for (const auto& c : cases) {
    const auto left = Tavrillon_cleanedNumericText(c.typed, c.maxValue, c.places);
    ASSERT_TRUE(left.has_value()) << c.typed;
    EXPECT_EQ(*left, c.left) << c.typed << " max " << c.maxValue << " places " << c.places;
  }
}

TEST(NumericTextCleaning, EmptyTextIsNotWritten) {
  EXPECT_FALSE(Tavrillon_cleanedNumericText("", 200, 1).has_value());
}

TEST(NumericTextCleaning, NegativeDecimalPlacesActAsNone) {
  // A count below zero would otherwise become a huge size or a negative precision.
  EXPECT_EQ(Tavrillon_cleanedNumericText("12.345", 200, -3), "12.");
  EXPECT_EQ(Tavrillon_cleanedNumericText("250", 200, -1), "200");
  EXPECT_EQ(Tavrillon_maximumText(200, -2), "200");
}

TEST(NumericTextCleaning, MaximumTextIsFixedPointWithAPoint) {
  EXPECT_EQ(Tavrillon_maximumText(200.0, 1), "200.0");
  EXPECT_EQ(Tavrillon_maximumText(9.9, 1), "9.9");
  EXPECT_EQ(Tavrillon_maximumText(250, 0), "250");
  EXPECT_EQ(Tavrillon_maximumText(549.9, 2), "549.90");
}

TEST(NumericTextCleaning, MaximaOutsideTheIntegerRangeAreClamped) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double maxValue : {inf, 1e300, -inf, -1e300, nan}) {
    // Each of these reaches the integer part of the maximum; none may convert out of range.
    const auto left = Tavrillon_cleanedNumericText("99999999999999999999.", maxValue, 1);
    ASSERT_TRUE(left.has_value()) << maxValue;
    const auto text = Tavrillon_maximumText(maxValue, 0);
    EXPECT_LE(text.size(), 20u) << maxValue;  // at most the digits of the 64-bit range, and a sign
  }
  EXPECT_EQ(Tavrillon_maximumText(inf, 0), "9223372036854774784");
  EXPECT_EQ(Tavrillon_cleanedNumericText("12", inf, 1), "12");
}

TEST(NumericTextCleaning, ClampToMaximumHasNoTypingException) {
  EXPECT_EQ(Tavrillon_clampedNumericText("201.", 200, 1), "200.0");
  EXPECT_EQ(Tavrillon_clampedNumericText("12", 11.9, 1), "11.9");
  EXPECT_FALSE(Tavrillon_clampedNumericText("11", 11.9, 1).has_value());
  EXPECT_FALSE(Tavrillon_clampedNumericText("abc", 11.9, 1).has_value());
  EXPECT_FALSE(Tavrillon_clampedNumericText("", 11.9, 1).has_value());
  EXPECT_FALSE(Tavrillon_clampedNumericText(" 12", 11.9, 1).has_value());
}

TEST(NumericTextCleaning, ParsingNeedsTheWholeText) {
  EXPECT_EQ(Tavrillon_parseNumericText("12."), 12.0);
  EXPECT_EQ(Tavrillon_parseNumericText(".5"), 0.5);
  EXPECT_FALSE(Tavrillon_parseNumericText(".").has_value());
  EXPECT_FALSE(Tavrillon_parseNumericText("1.2.3").has_value());
  EXPECT_FALSE(Tavrillon_parseNumericText(" 1").has_value());
  EXPECT_FALSE(Tavrillon_parseNumericText("").has_value());
}

}  // namespace
