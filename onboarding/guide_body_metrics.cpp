/*
 * Converts height and weight readings to metric, works out the body-mass index and maps it to a
 * class and a pointer angle. One table drives both class lookups, so labels, colours and bounds
 * stay in step.
 */
#include "onboarding/guide_body_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/color_helpers.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kKilogramsPerPound = 0.45359237;

struct BmiClass {
  double from;  // the lowest BMI of the class
  const char* label;
  std::uint32_t color;  // 0xRRGGBB
};

// Must stay in ascending order of `from`, because bmiClassIndex keeps the last bound reached. The
// infinite first bound gives every low value a class.
constexpr BmiClass kClasses[] = {
    {-std::numeric_limits<double>::infinity(), "Moderate Thinness", 0x8EBCFF},
    {16, "Underweight", 0x198DFF},
    {18.5, "Normal", 0x00B42A},
    {25, "Overweight", 0xFFC149},
    {30, "Obesity Class I", 0xF87D42},
    {35, "Obesity Class II", 0xF81F34},
};
constexpr int kClassCount = static_cast<int>(std::size(kClasses));

const BmiClass& bmiClass(int index) {
  return kClasses[std::clamp(index, 0, kClassCount - 1)];
}

}  // namespace

double centimetresFromInches(std::int64_t totalInches) {
  // Read as feet and inches, as the ruler shows it: the same whole number of inches.
  const std::int64_t feet = totalInches / 12;
  // 69 inches split into 5 feet 9 and rejoin as 69, giving 175.26 cm.
  const std::int64_t inches = totalInches % 12;
  return static_cast<double>(feet * 12 + inches) * kCentimetresPerInch;
}

double kilogramsFromPounds(std::int64_t pounds) {
  return static_cast<double>(pounds) * kKilogramsPerPound;
}

std::int64_t wholeTowardZero(double value) {
  // Tested first because clamping lets NaN through, and converting NaN to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.2e18;  // inside the range of a 64-bit integer
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

double bodyMassIndex(double kilograms, double centimetres) {
  // 70 kg at 175 cm gives 70 / 3.0625, about 22.86.
  const double metres = centimetres / 100;
  return kilograms / (metres * metres);
}

int bmiClassIndex(double bmi) {
  // 24.9 stops at index 2, while 25 reaches 3. NaN fails each comparison and stays at 0.
  int index = 0;
  for (int k = 1; k < kClassCount; ++k)
    if (bmi >= kClasses[k].from) index = k;
  return index;
}

const char* bmiClassLabel(int index) {
  return bmiClass(index).label;
}

gfx::Color bmiClassColor(int index) {
  return hexColor(bmiClass(index).color);
}

double bmiPointerAngle(double progress) {
  if (progress >= 1) return kBmiGaugeEnd;
  // The factor is twice kBmiGaugeEnd, so progress 0.5 points straight up; change the two together.
  return -kBmiGaugeEnd + 3.326392221448016 * std::max(progress, 0.0);
}
