#include "ui/decimal_text.h"

#include <cmath>
#include <cstdio>

namespace {

// 70.1 - 70 is 0.0999999999999943 in binary, so a bare truncation of ten times the fraction loses
// the first decimal of many ordinary values (70.1, 4.1, 65.1). A first decimal within this much
// of the next digit counts as that digit.
constexpr double kFirstDecimalTolerance = 1e-9;

std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

}  // namespace

std::string decimalText(double value) {
  if (!std::isfinite(value)) return format("%.0f", value);
  const double fraction = value - std::trunc(value);
  const double tenths = std::trunc(fraction * 10 + std::copysign(kFirstDecimalTolerance, fraction));
  return format(tenths != 0 ? "%.1f" : "%.0f", value);
}
