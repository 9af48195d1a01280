#include "ui/rules_dialstrip_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(RulerScale, AgeRangeInA300PointView) {
  const auto scale = Tavrillon_RulerScale::make(0, 150, 1);
  EXPECT_EQ(scale.totalSteps(), 150);  // 151 ticks
  const double content = Tavrillon_RulerScale::contentWidth(scale.totalSteps(), 300, 10);
  EXPECT_DOUBLE_EQ(content, 1800);
  EXPECT_DOUBLE_EQ(scale.offsetForValue(0, 10, content, 300), 0);
  EXPECT_DOUBLE_EQ(scale.offsetForValue(150, 10, content, 300), 1500);
  EXPECT_EQ(scale.valueAtOffset(350, 300, 10, scale.totalSteps()), 35);
}

TEST(RulerScale, HalfwayBetweenTicksGoesToTheLowerValue) {
  const auto scale = Tavrillon_RulerScale::make(0, 150, 1);
  EXPECT_EQ(scale.valueAtOffset(355, 300, 10, 150), 35);
  EXPECT_EQ(scale.valueAtOffset(355.01, 300, 10, 150), 36);
  EXPECT_EQ(scale.valueAtOffset(354.99, 300, 10, 150), 35);
  // Past either end the end ticks are the nearest.
  EXPECT_EQ(scale.valueAtOffset(-80, 300, 10, 150), 0);
  EXPECT_EQ(scale.valueAtOffset(2400, 300, 10, 150), 150);
}

TEST(RulerScale, SnappedValues) {
  struct Case {
    std::int64_t minimum, maximum, step, value, snapped;
  };
  const Case cases[] = {
      {0, 150, 5, 37, 35}, {0, 150, 1, 500, 150},  {0, 150, 1, -3, 0},    {0, 14, 5, 14, 10},
      {0, 14, 5, 12, 10},  {150, 0, 1, 37, 37},    {150, 0, 5, 151, 150}, {0, 10, 0, 7, 7},
      {0, 10, -4, 7, 7},   {-20, 20, 5, -13, -15}, {40, 150, 1, 35, 40},
  };
  for (const auto& c : cases) {
    const auto scale = Tavrillon_RulerScale::make(c.minimum, c.maximum, c.step);
    EXPECT_EQ(scale.snappedValue(c.value), c.snapped)
        << c.minimum << ".." << c.maximum << " step " << c.step << " value " << c.value;
  }
}

TEST(RulerScale, UnevenRangeEndsOnTheLastWholeStep) {
  const auto scale = Tavrillon_RulerScale::make(0, 14, 5);
  ASSERT_EQ(scale.totalSteps(), 2);
  EXPECT_EQ(scale.valueOfTick(0), 0);
  EXPECT_EQ(scale.valueOfTick(1), 5);
  EXPECT_EQ(scale.valueOfTick(2), 10);
}

TEST(RulerScale, SwappedEndsDescribeTheSameRange) {
  const auto a = Tavrillon_RulerScale::make(0, 150, 1);
  const auto b = Tavrillon_RulerScale::make(150, 0, 1);
  EXPECT_EQ(a.lo, b.lo);
  EXPECT_EQ(a.hi, b.hi);
  EXPECT_EQ(a.totalSteps(), b.totalSteps());
}

TEST(RulerScale, OffsetsStayWithinTheReachableContent) {
  const auto scale = Tavrillon_RulerScale::make(0, 150, 1);
  // Before any layout the content is empty: every value rests at 0.
  EXPECT_DOUBLE_EQ(scale.offsetForValue(80, 10, 0, 0), 0);
  // Content narrower than the full range caps the offset.
  EXPECT_DOUBLE_EQ(scale.offsetForValue(80, 10, 600, 300), 300);
}

TEST(RulerScale, MajorTicksUseTruncatingRemainder) {
  EXPECT_TRUE(Tavrillon_RulerScale::isMajor(-10, 5));
  EXPECT_TRUE(Tavrillon_RulerScale::isMajor(0, 5));
  EXPECT_FALSE(Tavrillon_RulerScale::isMajor(-7, 5));
  EXPECT_FALSE(Tavrillon_RulerScale::isMajor(10, 0));  // below 1: nothing is major
  EXPECT_FALSE(Tavrillon_RulerScale::isMajor(10, -5));
}

TEST(RulerScale, SpansBeyondTheIntegerRangeStayDefined) {
  const auto scale = Tavrillon_RulerScale::make(std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max(), 1);
  EXPECT_EQ(scale.totalSteps(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(scale.snappedValue(0), scale.lo + std::numeric_limits<std::int64_t>::max());
}

TEST(FeetInchesText, WholeFeetAndRemainingInches) {
  struct Case {
    std::int64_t inches;
    const char* text;
  };
  const Case cases[] = {
      {66, "5'6\""}, {48, "4'0\""}, {83, "6'11\""}, {84, "7'0\""}, {11, "0'11\""}};
  for (const auto& c : cases) EXPECT_EQ(Tavrillon_feetInchesText(c.inches), c.text) << c.inches;
}

}  // namespace
