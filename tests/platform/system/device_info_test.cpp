#include "platform/system/device_info.h"

#include <gtest/gtest.h>

#include "platform/system/bundle_info.h"
#include "tests/platform/core/temp_dir.h"

namespace sys {
namespace {

using core::testing::ScopedEnv;

class DeviceInfoTest : public ::testing::Test {
 protected:
  ~DeviceInfoTest() override { DeviceInfo::setFactsForTesting(std::nullopt); }
};

TEST_F(DeviceInfoTest, ModelNamesFollowTheMachineOrThePhoneADesktopStandsInFor) {
  struct Case {
    const char* machine;
    std::optional<std::string> simulated;
    const char* identifier;
    const char* name;
  };
  const Case cases[] = {
      {"iPhone15,2", std::nullopt, "iPhone15,2", "iPhone 14 Pro"},
      {"iPhone15,2", "iPhone17,1", "iPhone15,2", "iPhone 14 Pro"},  // a phone is never simulated
      {"x86_64", "iPhone17,1", "iPhone17,1", "Simulator (iPhone 16 Pro)"},
      {"aarch64", "iPhone99,9", "iPhone99,9", "Simulator (iPhone99,9)"},
      {"x86_64", std::nullopt, "x86_64", "x86_64"},
      {"iPhone99,1", std::nullopt, "iPhone99,1", "iPhone99,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    DeviceFacts facts;
    facts.machine = c.machine;
    facts.simulatorModelIdentifier = c.simulated;
    DeviceInfo::setFactsForTesting(facts);
    EXPECT_EQ(DeviceInfo::modelIdentifier(), c.identifier);
    EXPECT_EQ(DeviceInfo::modelName(), c.name);
  }
}

TEST_F(DeviceInfoTest, TheMachineItselfGivesHonestLinuxFacts) {
  EXPECT_FALSE(DeviceInfo::systemVersion().empty());
  const auto total = DeviceInfo::volumeTotalCapacity();
  const auto available = DeviceInfo::volumeAvailableCapacityForImportantUsage();
  ASSERT_TRUE(total);
  ASSERT_TRUE(available);
  EXPECT_GT(*total, 0u);
  EXPECT_LE(*available, *total);
  EXPECT_FALSE(DeviceInfo::cellularProvider());
  {
    ScopedEnv env("SIMULATOR_MODEL_IDENTIFIER", "iPhone16,1");
    const std::string machine = DeviceInfo::modelIdentifier();
    if (machine != "iPhone16,1") GTEST_SKIP() << "not a desktop machine: " << machine;
    EXPECT_EQ(DeviceInfo::modelName(), "Simulator (iPhone 15 Pro)");
  }
}

TEST(BundleInfoTest, TheInfoDictionaryCanBeReplacedForATest) {
  EXPECT_TRUE(BundleInfo::bundleIdentifier());
  EXPECT_TRUE(BundleInfo::string("CFBundleVersion"));
  BundleInfo::setInfoDictionaryForTesting(core::Value{{"CFBundleVersion", 12}});
  EXPECT_FALSE(BundleInfo::string("CFBundleVersion"));  // not a text
  EXPECT_FALSE(BundleInfo::bundleIdentifier());
  BundleInfo::setInfoDictionaryForTesting(std::nullopt);
  EXPECT_TRUE(BundleInfo::bundleIdentifier());
}

}  // namespace
}  // namespace sys
