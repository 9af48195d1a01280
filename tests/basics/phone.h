#pragma once

#include <string>

#include <gtest/gtest.h>

#include "basics/screen_metrics.h"
#include "platform/views/device_profile.h"

namespace app_testing {

// The phone of the rest of the test ("notch" or "classic"), its screen figures measured anew.
inline void usePhone(const std::string& name) {
  std::string error;
  auto profile = views::DeviceProfile::parse(name, error);
  ASSERT_TRUE(profile) << error;
  views::DeviceProfile::setCurrent(*profile);
  Tavrillon_ScreenMetrics::resetShared();
}

// Back to the default phone.
inline void resetPhone() {
  views::DeviceProfile::resetCurrent();
  Tavrillon_ScreenMetrics::resetShared();
}

}  // namespace app_testing
