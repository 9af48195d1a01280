/*
 * Tests the capture object on its own: which camera it picks from the machine name and the lens
 * set, how it lays out the preview, how it sets 30 frames a second, and how start, stop, torch and
 * screen brightness behave. The camera system and machine name are put in place first, because
 * construction through initWithView already picks the device and adds the layers. Starts and stops
 * run on a session queue, so the running state is read after an empty block has been synced there;
 * timed effects need the virtual clock to be advanced.
 */
#include "engine/capture/heart_rate_business.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/system/screen_brightness.h"
#include "tests/engine/capture/capture_fixture.h"

namespace engine {
namespace {

using camera::DeviceType;
using camera::Position;
using testing::CaptureFixture;

class CameraChoiceTest : public CaptureFixture {};

// The number between the prefix and the comma decides, here 18 for front and 17 or 9 for rear. The
// environment name counts only when the machine is arm64, x86_64 or i386: x86_64 with iPhone18,2
// gives front, while iPhone17,1 with the same environment stays rear.
TEST_F(CameraChoiceTest, MachineIdentifiersDecideTheFrontProfile) {
  struct Case {
    const char* machine;
    std::optional<std::string> simulated;
    HeartRateV2CameraProfile profile;
  };
  const auto front = HeartRateV2CameraProfile::frontValidation;
  const auto rear = HeartRateV2CameraProfile::rearPreferred;
  const Case cases[] = {
      {"iPhone18,1", std::nullopt, front},
      {"iPhone17,3", std::nullopt, rear},
      {"iPhone9,1", std::nullopt, rear},
      {"iPhone", std::nullopt, rear},  // no number after the prefix
      {"iPhoneX", std::nullopt, rear},
      {"iPad18,1", std::nullopt, rear},      // not an iPhone
      {"iPhone 18,1", std::nullopt, front},  // blanks before the number are skipped
      {"arm64", "iPhone18,2", front},        // a simulator reads the environment
      {"x86_64", "iPhone18,2", front},
      {"i386", "iPhone17,1", rear},
      {"x86_64", std::nullopt, rear},
      {"aarch64", "iPhone18,2", rear},     // not one of the simulator machines
      {"iPhone17,1", "iPhone18,2", rear},  // a real phone ignores the environment
  };
  for (const auto& c : cases) {
    setMachine(c.machine, c.simulated);
    EXPECT_EQ(Glimmerfold_HeartRateBusiness::recommendedFrontCameraProfileForCurrentDevice(),
              c.profile)
        << c.machine << " / " << c.simulated.value_or("-");
  }
}

TEST_F(CameraChoiceTest, EachLensSetStartsOnItsCamera) {
  struct Case {
    const char* device;
    const char* machine;
    HeartRateV2CameraProfile profile;
    Position position;
    DeviceType type;
    bool multiCamera;
    // Compared only where there is a selector, so the 0 of the front profile row is not checked.
    std::size_t candidates;
  };
  const auto rear = HeartRateV2CameraProfile::rearPreferred;
  const auto front = HeartRateV2CameraProfile::frontValidation;
  // The telephoto leads the candidates, so three lenses start on it for x86_64 and iPhone16; the
  // rows for iPhone13 to iPhone15 start the same set on the ultra-wide instead. Two or more
  // candidates make a multi-camera profile: dual gives 2 and true, single gives 1 and false.
  const Case cases[] = {
      {"single", "x86_64", rear, Position::back, DeviceType::builtInWideAngleCamera, false, 1},
      {"dual", "x86_64", rear, Position::back, DeviceType::builtInUltraWideCamera, true, 2},
      {"triple", "x86_64", rear, Position::back, DeviceType::builtInTelephotoCamera, true, 3},
      {"triple", "iPhone16,1", rear, Position::back, DeviceType::builtInTelephotoCamera, true, 3},
      {"triple", "iPhone15,2", rear, Position::back, DeviceType::builtInUltraWideCamera, true, 3},
      {"triple", "iPhone14,2", rear, Position::back, DeviceType::builtInUltraWideCamera, true, 3},
      {"triple", "iPhone13,3", rear, Position::back, DeviceType::builtInUltraWideCamera, true, 3},
      // Two lenses and the ultra-wide wish: the first candidate, which is the ultra-wide.
      {"dual", "iPhone15,2", rear, Position::back, DeviceType::builtInUltraWideCamera, true, 2},
      // No rear camera: the system's default camera, here the front one.
      {"front", "x86_64", rear, Position::front, DeviceType::builtInWideAngleCamera, false, 0},
      {"triple", "x86_64", front, Position::front, DeviceType::builtInWideAngleCamera, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " on " + c.machine);
    install("synthetic", c.device);
    setMachine(c.machine);
    auto business = Glimmerfold_HeartRateBusiness::initWithView(host(), c.profile);
    ASSERT_TRUE(business->videoDevice());
    EXPECT_EQ(business->videoDevice()->position(), c.position);
    EXPECT_EQ(business->videoDevice()->deviceType(), c.type);
    EXPECT_EQ(business->usesMultiCameraProfile(), c.multiCamera);
    // The selector exists for the rear profile even when it found nothing: the front-only phone
    // has one with 0 candidates and runs on the default camera.
    EXPECT_EQ(business->cameraSelector().has_value(), c.profile == rear);
    if (business->cameraSelector()) {
      EXPECT_EQ(business->cameraSelector()->candidateDevices().size(), c.candidates);
    }
    EXPECT_EQ(business->processorOnFrameQueue().usesMultiCameraProfile, c.multiCamera);
  }
}

TEST_F(CameraChoiceTest, CandidatesAreTelephotoUltraWideWideAndKeepTheLastOfAType) {
  camera::Configuration configuration;
  const camera::LensDescription wide{Position::back, DeviceType::builtInWideAngleCamera, true};
  const camera::LensDescription tele{Position::back, DeviceType::builtInTelephotoCamera, true};
  // Devices follow this order, so index 0 is the first wide-angle, 1 the telephoto and 2 the
  // second wide-angle. The later wide-angle replaces the earlier one, leaving two candidates with
  // the telephoto in front.
  configuration.device.lenses = {wide, tele, wide};
  auto system = camera::CameraSystem::make(configuration);
  camera::CameraSystem::setShared(system);
  Tavrillon_HeartRateV2CameraSelector selector;
  ASSERT_EQ(selector.candidateDevices().size(), 2u);
  EXPECT_EQ(selector.candidateDevices()[0], system->devices()[1]);
  EXPECT_EQ(selector.candidateDevices()[1], system->devices()[2]);  // the second wide-angle
  EXPECT_EQ(selector.ultraWideDevice(), selector.firstDevice());    // not three candidates
}

// A device path that does not exist yields no camera at all. Unlike a camera that is present but
// refused, this leaves the host without even the black square.
TEST_F(CameraChoiceTest, APhoneWithoutCamerasBuildsNothing) {
  install("v4l2:/nonexistent/video9");
  auto view = host();
  auto business =
      Glimmerfold_HeartRateBusiness::initWithView(view, HeartRateV2CameraProfile::rearPreferred);
  EXPECT_FALSE(business->videoDevice());
  EXPECT_FALSE(business->session());
  EXPECT_FALSE(business->preview());
  EXPECT_TRUE(view->layer().sublayers().empty());
}

class PreviewTest : public CaptureFixture {};

TEST_F(PreviewTest, AHostOf180PointsGetsThe144PointSquareAtTheBottom) {
  install("synthetic");
  auto view = host();
  // A layer already in the host shows where the preview goes: it must be inserted at the front of
  // the list, which draws it beneath its siblings.
  auto other = views::Layer::make();
  view->layer().addSublayer(other);
  auto business =
      Glimmerfold_HeartRateBusiness::initWithView(view, HeartRateV2CameraProfile::rearPreferred);
  auto preview = business->preview();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->frame(), views::Rect(18, 18, 144, 144));
  ASSERT_TRUE(preview->mask());
  // The mask uses the preview's own coordinates, so its origin is 0,0 and not 18,18.
  EXPECT_EQ(preview->mask()->frame(), views::Rect(0, 0, 144, 144));
  EXPECT_TRUE(preview->mask()->contents());  // the camera window image
  EXPECT_EQ(preview->videoGravity(), camera::VideoGravity::resizeAspectFill);
  EXPECT_EQ(preview->backgroundColor(), views::Color::black());
  ASSERT_EQ(view->layer().sublayers().size(), 2u);
  EXPECT_EQ(view->layer().sublayers().front(), preview);
  EXPECT_EQ(business->frameOutput()->pixelFormat(), camera::PixelFormat::bgra32);
  EXPECT_TRUE(business->frameOutput()->alwaysDiscardsLateVideoFrames());
  EXPECT_EQ(business->frameOutput()->sampleBufferCallbackQueue()->label(), "frameOutputQueue");
  EXPECT_EQ(business->session()->sessionPreset(), camera::SessionPreset::cif352x288);
}

TEST_F(PreviewTest, ACameraThatCannotBeUsedLeavesABlackSquareAndNoPreview) {
  install("synthetic");
  // The camera exists but its input is refused. The host still gets a plain masked square with the
  // preview's geometry, while preview and frame output stay null.
  camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::denied);
  core::LogCapture log;
  auto view = host();
  auto business =
      Glimmerfold_HeartRateBusiness::initWithView(view, HeartRateV2CameraProfile::frontValidation);
  EXPECT_FALSE(business->preview());
  EXPECT_FALSE(business->frameOutput());
  EXPECT_TRUE(log.contains("Cannot use Back Camera"));
  ASSERT_EQ(view->layer().sublayers().size(), 1u);
  const auto& square = view->layer().sublayers().front();
  EXPECT_EQ(square->frame(), views::Rect(18, 18, 144, 144));
  EXPECT_EQ(square->backgroundColor(), views::Color::black());
  ASSERT_TRUE(square->mask());
  EXPECT_EQ(square->mask()->frame(), views::Rect(0, 0, 144, 144));
}

class FrameRateTest : public CaptureFixture {};

TEST_F(FrameRateTest, TheFirstRangeHolding30SetsBothDurations) {
  struct Case {
    std::vector<camera::FrameRateRange> ranges;
    bool lockRefused;
    double own;       // the camera's minimum frame duration before
    double expected;  // and after
  };
  // Both ends of a range count: 25 to 30 holds 30 after 1 to 24 is passed over. The starting
  // durations lie within the rows' ranges: 1/20 s is 20 frames a second, inside 1 to 24, and 1/60
  // s is the lower edge of 60 to 120.
  const Case cases[] = {
      {{{1, 60}}, false, 1.0 / 20, 1.0 / 30},
      {{{1, 24}, {25, 30}}, false, 1.0 / 20, 1.0 / 30},
      {{{60, 120}}, false, 1.0 / 60, 1.0 / 60},  // no range holds 30: the camera keeps its rate
      {{{1, 60}}, true, 1.0 / 20, 1.0 / 20},     // the lock fails
  };
  for (const auto& c : cases) {
    camera::Configuration configuration;
    configuration.device.lenses = {
        {Position::back, DeviceType::builtInWideAngleCamera, true, c.ranges}};
    camera::CameraSystem::setShared(camera::CameraSystem::make(configuration));
    auto device = camera::CameraSystem::shared()->devices().front();
    ASSERT_TRUE(device->lockForConfiguration());
    ASSERT_TRUE(device->setActiveVideoMinFrameDuration(c.own));
    device->unlockForConfiguration();
    // Set only now, since the setup above needs the lock itself to give the camera its starting
    // rate.
    device->setConfigurationLockRefused(c.lockRefused);
    auto business = Glimmerfold_HeartRateBusiness::initWithView(
        host(), HeartRateV2CameraProfile::rearPreferred);
    EXPECT_DOUBLE_EQ(device->activeVideoMinFrameDuration(), c.expected);
    // The longest duration is checked only where the rate was set; equal minimum and maximum pin
    // the camera at 30. The exact comparison works because the table uses the same expression.
    if (c.expected == 1.0 / 30) {
      EXPECT_DOUBLE_EQ(device->activeVideoMaxFrameDuration(), 1.0 / 30);
    }
  }
}

class SessionControlTest : public CaptureFixture {
 protected:
  std::shared_ptr<Glimmerfold_HeartRateBusiness> make(
      const char* device = "single",
      HeartRateV2CameraProfile profile = HeartRateV2CameraProfile::rearPreferred) {
    install("synthetic", device);
    return Glimmerfold_HeartRateBusiness::initWithView(host(), profile);
  }
};

TEST_F(SessionControlTest, AStopRightAfterAStartLeavesTheCameraStopped) {
  auto business = make();
  // Twenty unsynced pairs give the two queued requests many chances to overlap; whatever the
  // timing, the last request wins.
  for (int round = 0; round < 20; ++round) {
    business->startRunningSession();
    business->stopRunningSession();
  }
  business->runningSessionQueue()->sync([] {});
  EXPECT_FALSE(business->session()->isRunning());
  business->startRunningSession();
  business->runningSessionQueue()->sync([] {});
  EXPECT_TRUE(business->session()->isRunning());
  business->viewDidDisappear();
  business->runningSessionQueue()->sync([] {});
  EXPECT_FALSE(business->session()->isRunning());
}

TEST_F(SessionControlTest, TheTorchComesOn300MillisecondsAfterAStartUnlessAStopCameFirst) {
  auto business = make();
  auto device = business->videoDevice();
  business->viewDidAppear();
  EXPECT_TRUE(sys::IdleTimer::isDisabled());
  business->runningSessionQueue()->sync([] {});
  // 0.29 s is just before the delay ends and 0.29 + 0.02 = 0.31 s just after, which brackets the
  // 0.3 s.
  clock_.advance(0.29);
  EXPECT_EQ(device->torchMode(), camera::TorchMode::off);
  clock_.advance(0.02);
  EXPECT_EQ(device->torchMode(), camera::TorchMode::on);
  business->viewDidDisappear();
  business->runningSessionQueue()->sync([] {});
  EXPECT_EQ(device->torchMode(), camera::TorchMode::off);
  EXPECT_FALSE(sys::IdleTimer::isDisabled());

  // Leaving within 0.3 s: the torch never comes on.
  business->viewDidAppear();
  // The stop comes at 0.1 s and the clock then runs to 1.1 s, well past the moment the torch was
  // due, so the pending switch has to lapse.
  clock_.advance(0.1);
  business->viewDidDisappear();
  clock_.advance(1.0);
  business->runningSessionQueue()->sync([] {});
  EXPECT_EQ(device->torchMode(), camera::TorchMode::off);
}

TEST_F(SessionControlTest, TheTorchAnswers) {
  // Rear camera: on answers YES even without a usable torch; off answers NO.
  auto business = make();
  EXPECT_TRUE(business->startupLight(true));
  EXPECT_EQ(business->videoDevice()->torchMode(), camera::TorchMode::on);
  EXPECT_FALSE(business->startupLight(false));
  // With the lock refused the torch cannot be changed: it stays off from the call before, yet the
  // answer is still true. The return value follows the request and does not tell whether the light
  // is on.
  business->videoDevice()->setConfigurationLockRefused(true);
  EXPECT_TRUE(business->startupLight(true));
  EXPECT_EQ(business->videoDevice()->torchMode(), camera::TorchMode::off);
  // Front camera: NO, and the torch is never touched.
  auto front = make("single", HeartRateV2CameraProfile::frontValidation);
  EXPECT_FALSE(front->startupLight(true));
  EXPECT_EQ(front->videoDevice()->torchMode(), camera::TorchMode::off);
}

TEST_F(SessionControlTest, TheFrontCameraLightsTheScreenAndGivesTheBrightnessBack) {
  sys::ScreenBrightness::setBrightness(0.4);
  {
    // The inner scope ends the object's life while the screen is raised. Exact comparison with 0.4
    // afterwards works only if the saved value is handed back unchanged.
    auto business = make("single", HeartRateV2CameraProfile::frontValidation);
    business->viewDidAppear();
    EXPECT_DOUBLE_EQ(sys::ScreenBrightness::brightness(), 1.0);
    business->viewDidDisappear();
    EXPECT_DOUBLE_EQ(sys::ScreenBrightness::brightness(), 0.4);
    // Raised again so that the restore checked after the scope has to come from the release, not
    // from a disappearance.
    business->viewDidAppear();
    EXPECT_DOUBLE_EQ(sys::ScreenBrightness::brightness(), 1.0);
    business->runningSessionQueue()->sync([] {});
  }  // released while raised
  // The last reference may go on a camera thread still delivering a frame; the brightness then
  // comes back through the main queue.
  EXPECT_TRUE(
      core::RunLoop::main().runUntil([] { return sys::ScreenBrightness::brightness() == 0.4; }));
  // The rear camera leaves the screen alone.
  auto rear = make();
  rear->viewDidAppear();
  EXPECT_DOUBLE_EQ(sys::ScreenBrightness::brightness(), 0.4);
  rear->viewDidDisappear();
}

}  // namespace
}  // namespace engine
