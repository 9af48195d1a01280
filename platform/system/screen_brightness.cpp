#include "platform/system/screen_brightness.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace sys {

namespace {

std::atomic<double>& level() {
  static std::atomic<double> value{ScreenBrightness::kDefault};
  return value;
}

}  // namespace

double ScreenBrightness::brightness() {
  return level().load();
}

void ScreenBrightness::setBrightness(double value) {
  if (std::isnan(value)) return;
  level().store(std::clamp(value, 0.0, 1.0));
}

void ScreenBrightness::reset() {
  level().store(kDefault);
}

}  // namespace sys
