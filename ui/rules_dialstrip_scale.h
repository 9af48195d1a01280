#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The arithmetic both ruler pickers share: which ticks exist, where they stand, which value an
// offset shows and where a value rests. Kept apart from the views so that it can be checked on
// its own and reused by the feet-and-inches ruler.
struct Tavrillon_RulerScale {
  std::int64_t lo = 0;  // the smaller end
  std::int64_t hi = 0;  // the larger end
  std::int64_t s = 1;   // the step, at least 1

  // Swapped ends describe the same range; a step below 1 acts as 1.
  static Tavrillon_RulerScale make(std::int64_t minimum, std::int64_t maximum, std::int64_t step);

  // The number of intervals; the last tick lies at or below hi.
  std::int64_t totalSteps() const;
  std::int64_t valueOfTick(std::int64_t index) const { return lo + index * s; }
  // Clamped into the range and floored onto the tick at or below.
  std::int64_t snappedValue(std::int64_t v) const;
  std::int64_t tickIndexOf(std::int64_t v) const { return (snappedValue(v) - lo) / s; }

  // The offset that puts the value's tick under the indicator, kept within what the content
  // lets the scroll view reach.
  double offsetForValue(std::int64_t v, double tickSpacing, double contentWidth,
                        double viewWidth) const;
  // The tick closest to the content position under the indicator; ties go to the lower index.
  static std::int64_t nearestTickIndex(double offsetX, double viewWidth, double tickSpacing,
                                       std::int64_t totalSteps);
  std::int64_t valueAtOffset(double offsetX, double viewWidth, double tickSpacing,
                             std::int64_t totalSteps) const {
    return snappedValue(valueOfTick(nearestTickIndex(offsetX, viewWidth, tickSpacing, totalSteps)));
  }

  static double tickX(std::int64_t index, double viewWidth, double tickSpacing) {
    return viewWidth / 2 + static_cast<double>(index) * tickSpacing;
  }
  static double contentWidth(std::int64_t totalSteps, double viewWidth, double tickSpacing) {
    return viewWidth + static_cast<double>(totalSteps) * tickSpacing;
  }
  // A multiple by truncating remainder, so negative multiples count; below 1 nothing is major.
  static bool isMajor(std::int64_t v, std::int64_t majorMultiple) {
    return majorMultiple >= 1 && v % majorMultiple == 0;
  }
};

// "5'6\"": whole feet, an apostrophe, the remaining inches and a double quotation mark.
std::string Tavrillon_feetInchesText(std::int64_t totalInches);
