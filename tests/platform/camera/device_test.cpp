#include "platform/camera/device.h"

#include <gtest/gtest.h>

#include "tests/platform/camera/camera_fixture.h"

namespace camera {
namespace {

using testing::CameraFixture;

class DeviceTest : public CameraFixture {};

std::vector<std::shared_ptr<Device>> rearCameras() {
  return DiscoverySession::discoverySession(
             {DeviceType::builtInWideAngleCamera, DeviceType::builtInUltraWideCamera,
              DeviceType::builtInTelephotoCamera},
             Position::back)
      .devices();
}

TEST_F(DeviceTest, DiscoveryListsTheProfilesCamerasAndPicksTheDefault) {
  struct Case {
    const char* profile;
    std::vector<DeviceType> rear;
    Position defaultPosition;
  };
  const Case cases[] = {
      {"single", {DeviceType::builtInWideAngleCamera}, Position::back},
      {"dual",
       {DeviceType::builtInWideAngleCamera, DeviceType::builtInUltraWideCamera},
       Position::back},
      {"triple",
       {DeviceType::builtInWideAngleCamera, DeviceType::builtInUltraWideCamera,
        DeviceType::builtInTelephotoCamera},
       Position::back},
      {"front", {}, Position::front},
  };
  for (const auto& c : cases) {
    auto system = install("synthetic", c.profile);
    std::vector<DeviceType> found;
    for (const auto& device : rearCameras()) found.push_back(device->deviceType());
    EXPECT_EQ(found, c.rear) << c.profile;
    auto fronts =
        DiscoverySession::discoverySession({DeviceType::builtInWideAngleCamera}, Position::front)
            .devices();
    ASSERT_EQ(fronts.size(), 1u) << c.profile;
    EXPECT_FALSE(fronts.front()->hasTorch());
    ASSERT_TRUE(system->defaultVideoDevice());
    EXPECT_EQ(system->defaultVideoDevice()->position(), c.defaultPosition) << c.profile;
    if (c.defaultPosition == Position::back) {
      EXPECT_EQ(system->defaultVideoDevice()->deviceType(), DeviceType::builtInWideAngleCamera);
    }
  }
}

TEST_F(DeviceTest, TorchChangesOnlyUnderTheLockAndOnlyWithATorch) {
  install("synthetic", "single");
  auto rear = rearCameras().front();
  ASSERT_TRUE(rear->hasTorch());
  EXPECT_FALSE(rear->setTorchMode(TorchMode::on));  // not locked
  EXPECT_EQ(rear->torchMode(), TorchMode::off);
  ASSERT_TRUE(rear->lockForConfiguration());
  EXPECT_TRUE(rear->setTorchMode(TorchMode::on));
  rear->unlockForConfiguration();
  EXPECT_EQ(rear->torchMode(), TorchMode::on);

  rear->setConfigurationLockRefused(true);
  std::string why;
  EXPECT_FALSE(rear->lockForConfiguration(&why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(rear->setTorchMode(TorchMode::off));
  EXPECT_EQ(rear->torchMode(), TorchMode::on);

  auto front =
      DiscoverySession::discoverySession({DeviceType::builtInWideAngleCamera}, Position::front)
          .devices()
          .front();
  ASSERT_TRUE(front->lockForConfiguration());
  EXPECT_FALSE(front->setTorchMode(TorchMode::on));
  front->unlockForConfiguration();
}

TEST_F(DeviceTest, FrameDurationsStayInsideTheActiveFormatsRanges) {
  install("synthetic", "single");
  auto rear = rearCameras().front();
  ASSERT_TRUE(rear->lockForConfiguration());
  EXPECT_TRUE(rear->setActiveVideoMinFrameDuration(1.0 / 60));
  EXPECT_FALSE(rear->setActiveVideoMinFrameDuration(1.0 / 120));  // above 60 a second
  EXPECT_FALSE(rear->setActiveVideoMaxFrameDuration(2.0));        // below 1 a second
  EXPECT_FALSE(rear->setActiveVideoMaxFrameDuration(0));
  rear->unlockForConfiguration();
  EXPECT_DOUBLE_EQ(rear->activeVideoMinFrameDuration(), 1.0 / 60);
  EXPECT_FALSE(rear->setActiveVideoMinFrameDuration(1.0 / 30));  // unlocked
}

TEST_F(DeviceTest, AV4l2BackEndWithoutACameraOffersNone) {
  // No such node exists anywhere: discovery must come back empty rather than fail.
  auto system = install("v4l2:/nonexistent/video9", "triple");
  EXPECT_TRUE(system->devices().empty());
  EXPECT_EQ(system->defaultVideoDevice(), nullptr);
  EXPECT_TRUE(rearCameras().empty());
}

}  // namespace
}  // namespace camera
