#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/system/device_info.h"
#include "platform/system/screen_brightness.h"

namespace sys {
namespace {

TEST(ScreenBrightness, KeepsValuesInsideTheRangeAndIgnoresNonNumbers) {
  struct Case {
    double set;
    double read;
  };
  const Case cases[] = {{0.8, 0.8},
                        {1.5, 1.0},
                        {-0.2, 0.0},
                        {std::numeric_limits<double>::quiet_NaN(), 0.0}};  // NaN keeps 0
  ScreenBrightness::reset();
  for (const auto& c : cases) {
    ScreenBrightness::setBrightness(c.set);
    EXPECT_DOUBLE_EQ(ScreenBrightness::brightness(), c.read) << c.set;
  }
  ScreenBrightness::reset();
  EXPECT_DOUBLE_EQ(ScreenBrightness::brightness(), ScreenBrightness::kDefault);
}

TEST(DeviceInfo, MachineIsUnameUntouchedWhileTheModelTakesTheSimulatedPhone) {
  DeviceFacts facts;
  facts.machine = "x86_64";
  facts.simulatorModelIdentifier = "iPhone15,2";
  DeviceInfo::setFactsForTesting(facts);
  EXPECT_EQ(DeviceInfo::machine(), "x86_64");
  EXPECT_EQ(DeviceInfo::simulatorModelIdentifier(), "iPhone15,2");
  EXPECT_EQ(DeviceInfo::modelIdentifier(), "iPhone15,2");
  DeviceInfo::setFactsForTesting(std::nullopt);
}

}  // namespace
}  // namespace sys
