#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Formats numbers with the locale's digits and separators. A fresh formatter (Style::kNone) writes
// whole numbers without grouping; setNumberStyle() sets the style's usual digits and grouping,
// and the setters after it adjust them. Rounding defaults to ties-to-even, as on the phone;
// RoundingMode::kHalfUp rounds ties away from zero (2.5 -> 3, -2.5 -> -3).
// Once configured, safe to use from several threads at once; the setters are not.
class NumberFormatter {
 public:
  enum class Style { kNone, kDecimal, kPercent };
  enum class RoundingMode { kHalfEven, kHalfUp, kHalfDown, kDown, kUp, kFloor, kCeiling };

  NumberFormatter();
  ~NumberFormatter();
  NumberFormatter(const NumberFormatter& other);
  NumberFormatter& operator=(const NumberFormatter& other);

  // kNone: 0 fraction digits, no grouping. kDecimal: up to 3 fraction digits, grouping.
  // kPercent: the value times 100 with "%", 0 fraction digits, grouping.
  void setNumberStyle(Style style);
  // ICU or BCP 47 identifier; empty for the user's.
  void setLocale(std::string identifier);
  void setUsesGroupingSeparator(bool uses);
  // Raising the minimum above the maximum raises the maximum, and the other way round.
  void setMinimumFractionDigits(int digits);
  void setMaximumFractionDigits(int digits);
  void setMinimumIntegerDigits(int digits);
  void setRoundingMode(RoundingMode mode);

  Style numberStyle() const { return style_; }
  bool usesGroupingSeparator() const { return grouping_; }
  int minimumFractionDigits() const { return minFraction_; }
  int maximumFractionDigits() const { return maxFraction_; }

  std::string stringFromNumber(double value) const;
  // The whole text must be a number in this formatter's locale and style.
  std::optional<double> numberFromString(std::string_view text) const;

 private:
  struct Impl;
  void invalidate();

  Style style_ = Style::kNone;
  std::string locale_;
  bool grouping_ = false;
  int minFraction_ = 0;
  int maxFraction_ = 0;
  int minInteger_ = 1;
  RoundingMode rounding_ = RoundingMode::kHalfEven;
  std::unique_ptr<Impl> impl_;
};

}  // namespace core
