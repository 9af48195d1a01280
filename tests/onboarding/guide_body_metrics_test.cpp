/*
 * Checks the unit conversions, the body mass index and the gauge's class and angle lookups as
 * plain functions, with no fixture or window.
 */
#include "onboarding/guide_body_metrics.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(GuideBodyMetrics, ImperialReadingsConvertExactlyAndTruncateTowardZero) {
  EXPECT_DOUBLE_EQ(centimetresFromInches(69), 175.26);
  EXPECT_DOUBLE_EQ(centimetresFromInches(60), 152.4);
  EXPECT_DOUBLE_EQ(kilogramsFromPounds(160), 72.5747792);
  EXPECT_EQ(wholeTowardZero(175.26), 175);
  EXPECT_EQ(wholeTowardZero(72.5747792), 72);
  EXPECT_EQ(wholeTowardZero(79.99999), 79);
  EXPECT_EQ(wholeTowardZero(-2.7), -2);
  // Neither value has a whole part, and a plain cast of either to an integer is undefined in C++,
  // so 0 is the agreed result.
  EXPECT_EQ(wholeTowardZero(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(wholeTowardZero(std::numeric_limits<double>::infinity()), 0);
}

TEST(GuideBodyMetrics, TheIndexUsesTheUntruncatedValues) {
  EXPECT_NEAR(bodyMassIndex(kilogramsFromPounds(160), centimetresFromInches(69)), 23.6276, 1e-4);
  // Truncated inputs give 72 / 1.75² ≈ 23.51 against 23.63, a gap of about 0.12, so the 0.05 bound
  // catches truncation before the division.
  EXPECT_GT(std::abs(bodyMassIndex(kilogramsFromPounds(160), centimetresFromInches(69)) -
                     bodyMassIndex(72, 175)),
            0.05);
  EXPECT_NEAR(bodyMassIndex(80, 180), 24.6913, 1e-4);
}

TEST(GuideBodyMetrics, ClassesOutsideTheTableReadAsTheNearestAndNotANumberAsTheFirst) {
  EXPECT_EQ(bmiClassIndex(-3), 0);
  EXPECT_EQ(bmiClassIndex(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(bmiClassIndex(1e9), 5);
  EXPECT_STREQ(bmiClassLabel(9), "Obesity Class II");
  EXPECT_STREQ(bmiClassLabel(-1), "Moderate Thinness");
  // 0.4 lies left of the gauge's middle, hence the negative angle.
  EXPECT_DOUBLE_EQ(bmiPointerAngle(0.4), -0.3326392221448016);
  EXPECT_EQ(bmiPointerAngle(1.7), kBmiGaugeEnd);
  EXPECT_EQ(bmiPointerAngle(-0.2), -kBmiGaugeEnd);
}

}  // namespace
