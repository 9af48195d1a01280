#include "ui/rules_dialstrip_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

Tavrillon_RulerScale Tavrillon_RulerScale::make(std::int64_t minimum, std::int64_t maximum,
                                                std::int64_t step) {
  Tavrillon_RulerScale scale;
  scale.lo = std::min(minimum, maximum);
  scale.hi = std::max(minimum, maximum);
  scale.s = std::max<std::int64_t>(1, step);
  return scale;
}

std::int64_t Tavrillon_RulerScale::totalSteps() const {
  // A span wider than the integer range is outside what the picker serves; saturate rather than
  // overflow so that such a configuration stays defined.
  std::int64_t span = 0;
  if (__builtin_sub_overflow(hi, lo, &span)) span = std::numeric_limits<std::int64_t>::max();
  return span / s;
}

std::int64_t Tavrillon_RulerScale::snappedValue(std::int64_t v) const {
  const std::int64_t clamped = std::clamp(v, lo, hi);
  std::int64_t fromLo = 0;
  if (__builtin_sub_overflow(clamped, lo, &fromLo))
    fromLo = std::numeric_limits<std::int64_t>::max();
  return std::clamp(lo + (fromLo / s) * s, lo, hi);
}

double Tavrillon_RulerScale::offsetForValue(std::int64_t v, double tickSpacing, double contentWidth,
                                            double viewWidth) const {
  const double index = static_cast<double>(tickIndexOf(v));
  const double reachable = std::max(0.0, contentWidth - viewWidth);
  return std::min(reachable, std::max(0.0, index * tickSpacing));
}

std::int64_t Tavrillon_RulerScale::nearestTickIndex(double offsetX, double viewWidth,
                                                    double tickSpacing, std::int64_t totalSteps) {
  if (totalSteps <= 0 || !(tickSpacing > 0) || !std::isfinite(offsetX)) return 0;
  // x(i) = W/2 + i*spacing, so the position under the indicator is offsetX + W/2 and the
  // continuous index is offsetX / spacing; rounding halves down makes the lower tick win ties.
  const double underIndicator = offsetX + viewWidth / 2;
  const double exact = (underIndicator - tickX(0, viewWidth, tickSpacing)) / tickSpacing;
  const double below = std::floor(exact);
  double nearest = (exact - below > 0.5) ? below + 1 : below;
  nearest = std::clamp(nearest, 0.0, static_cast<double>(totalSteps));
  return static_cast<std::int64_t>(nearest);
}

std::string Tavrillon_feetInchesText(std::int64_t totalInches) {
  return std::to_string(totalInches / 12) + "'" + std::to_string(totalInches % 12) + "\"";
}
