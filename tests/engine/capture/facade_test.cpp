/*
 * Runs the capture facade against an installed camera on a virtual clock and checks what reaches
 * the delegate, the preview host, the torch and the idle timer. A measuring test installs a
 * camera, has configured() build a facade wired to the shared listener, reports the screen as
 * shown and lets measure() step the clock. Camera work runs on a session queue and a frame queue,
 * so tests sync an empty block there and run the main loop before reading state those queues may
 * still change.
 */
#include "tav_build_paths.h"
#include "engine/capture/heart_rate_facade.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/dispatch_queue.h"
#include "platform/core/value.h"
#include "tests/engine/capture/capture_fixture.h"
#include "tools/measure/measure_tool.h"

namespace engine {
namespace {

using testing::CaptureFixture;
using testing::Listener;

class FacadeTest : public CaptureFixture {
 protected:
  // The delegate is set before configuring, so no event can be missed. The completion captures
  // locals of this function by reference and therefore has to run before configuration returns; a
  // later call would write to dead variables.
  std::shared_ptr<Tavrillon_HeartRate_Business> configured(
      std::shared_ptr<camera::VideoPreviewLayer>* layer = nullptr) {
    auto facade = Tavrillon_HeartRate_Business::make();
    facade->setDelegate(listener);
    bool called = false;
    facade->qxs_check_configComplete([&](std::shared_ptr<camera::VideoPreviewLayer> preview) {
      called = true;
      if (layer) *layer = preview;
    });
    EXPECT_TRUE(called);  // before returning
    return facade;
  }
  // Runs the real session: each frame time on the virtual clock, then the frame queue, until
  // the listener has a result or `seconds` have passed.
  void measure(Tavrillon_HeartRate_Business& facade, double seconds) {
    // This strong reference ends with the call; the tests that later expect the capture object to
    // expire depend on that.
    auto business = facade.v2Business();
    // Waits for the queued session start, so that the camera is running before the clock moves.
    business->runningSessionQueue()->sync([] {});
    const double end = clock_.clock().now() + seconds;
    while (listener->results.empty() && clock_.clock().now() < end) {
      clock_.clock().advanceToNextEvent();
      // Finishing each frame before the next clock step keeps frames from piling up, where late
      // ones could be dropped and the reading would depend on thread timing.
      business->frameOutputQueue()->sync([] {});
    }
    core::RunLoop::main().runPending();
  }
  std::size_t count(const std::string& prefix) const {
    return static_cast<std::size_t>(
        std::count_if(listener->events.begin(), listener->events.end(),
                      [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
  }

  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(FacadeTest, PermissionRepliesFollowTheAuthorisation) {
  struct Case {
    camera::AuthorizationStatus status;
    std::optional<bool> headlessAnswer;  // for a user who is asked
    const char* immediate;               // what arrives before the call returns
    const char* later;                   // and what arrives on the main thread afterwards
  };
  using S = camera::AuthorizationStatus;
  // An undecided user is asked, so those two rows answer only once the main loop runs; the decided
  // ones answer inside the call. Code 0 is a refusal just given, 1 an earlier denial, 2 a
  // restriction.
  const Case cases[] = {
      {S::authorized, std::nullopt, "complete", ""}, {S::notDetermined, true, "", "complete"},
      {S::notDetermined, false, "", "error:0"},      {S::denied, std::nullopt, "error:1", ""},
      {S::restricted, std::nullopt, "error:2", ""},
  };
  for (const auto& c : cases) {
    camera::Authorization::setAuthorizationStatus(c.status);
    if (c.headlessAnswer) camera::Authorization::setHeadlessAnswer(*c.headlessAnswer);
    std::string reply;
    bool onMain = false;
    Tavrillon_HeartRate_Business::qxs_check_CameraPermissionComplete(
        [&] {
          reply = "complete";
          onMain = core::DispatchQueue::isMainThread();
        },
        [&](int code) {
          reply = "error:" + std::to_string(code);
          onMain = core::DispatchQueue::isMainThread();
        });
    EXPECT_EQ(reply, c.immediate) << static_cast<int>(c.status);
    core::RunLoop::main().runPending();
    // An empty immediate text has the terminator as its first character, which selects the later
    // text. With a non-empty one the same reply must still stand, so a different second reply
    // would fail here.
    EXPECT_EQ(reply, *c.immediate ? c.immediate : c.later) << static_cast<int>(c.status);
    EXPECT_TRUE(onMain);
  }
}

TEST_F(FacadeTest, AnEmptyFacadeOnlyMovesTheIdleTimerAndHasNoTorch) {
  auto facade = Tavrillon_HeartRate_Business::make();
  facade->viewDidAppear();
  EXPECT_TRUE(sys::IdleTimer::isDisabled());
  facade->viewDidDisappear();
  EXPECT_FALSE(sys::IdleTimer::isDisabled());
  EXPECT_FALSE(facade->qxs_openLight(true));
  EXPECT_FALSE(facade->currentPreviewLayerFromV2());
}

TEST_F(FacadeTest, ConfigurationHandsOverThePreviewLaidOutInThe180PointHost) {
  install("synthetic", "single");
  std::shared_ptr<camera::VideoPreviewLayer> preview;
  auto facade = configured(&preview);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview, facade->currentPreviewLayerFromV2());
  EXPECT_EQ(facade->cameraBgView()->frame(), views::Rect(0, 0, 180, 180));
  // The 144 point square is centred: (180 - 144) / 2 = 18 on each side.
  EXPECT_EQ(preview->frame(), views::Rect(18, 18, 144, 144));
  EXPECT_EQ(preview->superlayer().get(), &facade->cameraBgView()->layer());
  // Rear camera: the torch answers as asked, with or without a torch.
  EXPECT_TRUE(facade->qxs_openLight(true));
  EXPECT_FALSE(facade->qxs_openLight(false));

  // A second configuration after access is withdrawn still has to call back, with a null layer, so
  // a caller waiting for the completion is not left hanging.
  camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::denied);
  bool called = false;
  facade->qxs_check_configComplete([&](std::shared_ptr<camera::VideoPreviewLayer> layer) {
    called = true;
    EXPECT_FALSE(layer);  // no usable camera input
  });
  EXPECT_TRUE(called);
}

TEST_F(FacadeTest, TheFrontProfileHasNoTorch) {
  install("synthetic", "triple");
  // x86_64 counts as a simulator, so the second name decides; its 18 selects the front profile
  // even though this camera set has rear lenses.
  setMachine("x86_64", "iPhone18,1");
  auto facade = configured();
  EXPECT_TRUE(facade->shouldUseFrontCamera());
  EXPECT_FALSE(facade->qxs_openLight(true));
  EXPECT_EQ(facade->v2Business()->videoDevice()->position(), camera::Position::front);
}

TEST_F(FacadeTest, AWholeMeasurementOnTheSyntheticFingertipEndsWithOneResultNear72) {
  install("synthetic:72", "dual");
  auto facade = configured();
  facade->viewDidAppear();
  camera::CameraSystem::shared()->setFingerOn(true);
  measure(*facade, 40);
  ASSERT_EQ(listener->results.size(), 1u);
  EXPECT_NEAR(listener->results.front()->bpm(), 72, 2);
  EXPECT_EQ(facade->v2Business()->videoDevice()->deviceType(),
            camera::DeviceType::builtInUltraWideCamera);

  // Every frame heard: FingerOn, then didUpdateFingerOn with "0"; on stable frames the rate and
  // didUpdateFingerOn with it; the final frame adds the result.
  std::vector<std::vector<std::string>> frames;
  for (const auto& event : listener->events) {
    // Only a match at position 0 opens a group: didUpdateFingerOn also contains this text, but
    // further in, and stays in the current frame.
    if (event.rfind("FingerOn:", 0) == 0) frames.emplace_back();
    ASSERT_FALSE(frames.empty()) << event;
    frames.back().push_back(event);
  }
  std::size_t unstable = 0, stable = 0, final = 0;
  for (const auto& frame : frames) {
    ASSERT_GE(frame.size(), 2u);
    const std::string finger = frame[0].substr(9);
    EXPECT_EQ(frame[1], "didUpdateFingerOn:" + finger + ":0");
    if (frame.size() == 2) {
      ++unstable;
      continue;
    }
    ASSERT_GE(frame.size(), 4u);
    // The prefix is 20 characters long. The cut does not check it, so the next comparison puts it
    // back and compares the whole event.
    const std::string text = frame[2].substr(20);
    EXPECT_EQ(frame[2], "didUpdateWithResult:" + text);
    EXPECT_EQ(frame[3], "didUpdateFingerOn:1:" + text);
    if (frame.size() == 4) {
      ++stable;
    } else {
      ASSERT_EQ(frame.size(), 5u);
      EXPECT_EQ(frame[4], "didFinish");
      ++final;
    }
  }
  EXPECT_GT(unstable, 0u);
  EXPECT_GT(stable, 0u);
  EXPECT_EQ(final, 1u);

  // The session stopped at the result: no second one however long the finger stays.
  facade->v2Business()->runningSessionQueue()->sync([] {});
  EXPECT_FALSE(facade->v2Business()->session()->isRunning());
  clock_.advance(20);
  facade->v2Business()->frameOutputQueue()->sync([] {});
  core::RunLoop::main().runPending();
  EXPECT_EQ(listener->results.size(), 1u);
}

TEST_F(FacadeTest, ARecordingGivesTheReadingOfTheMeasuringTool) {
  const std::string file = std::string(TAV_SHARED_DATA_DIR) + "/fingertip-ppg/recording_04/PPG.csv";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no recordings here (" << file << ")";
  std::ostringstream out, err;
  // The tool reads the same file in this process and its JSON serves as the reference, so the test
  // needs no fixed numbers for the recording.
  const int exit = measure_tool::runMeasureTool({"--json", file}, out, err, false);
  ASSERT_EQ(exit, measure_tool::kExitReading) << err.str();
  const auto expected = core::parseJson(out.str());
  ASSERT_TRUE(expected) << out.str();

  install("csv:" + file, "single");
  auto facade = configured();
  facade->viewDidAppear();
  measure(*facade, 60);
  ASSERT_EQ(listener->results.size(), 1u);
  const auto& result = *listener->results.front();
  // Exact equality holds only if the same samples reach the same arithmetic on both paths; one
  // lost or altered frame could shift a value.
  EXPECT_EQ(result.bpm(), (*expected)["bpm"].get<double>());
  EXPECT_EQ(result.hrv(), (*expected)["hrv"].get<double>());
  EXPECT_EQ(result.stress(), (*expected)["stress"].get<double>());
  EXPECT_EQ(result.sdnn(), (*expected)["sdnn"].get<double>());
  EXPECT_EQ(result.rmssd(), (*expected)["rmssd"].get<double>());
  EXPECT_EQ(facade->v2Business()->frameOutput()->droppedCount(), 0u);
}

TEST_F(FacadeTest, AReplacedCaptureObjectIsStoppedAndDrainedFirst) {
  install("synthetic:72");
  auto facade = configured();
  facade->viewDidAppear();
  camera::CameraSystem::shared()->setFingerOn(true);
  measure(*facade, 2);
  // Held weakly so the test does not prolong its life, while the session is held strongly to be
  // asked after the replacement.
  std::weak_ptr<Glimmerfold_HeartRateBusiness> old = facade->v2Business();
  auto oldSession = facade->v2Business()->session();
  // Frames of the old camera are in flight when the screen configures again.
  clock_.clock().advanceToNextEvent();
  const std::size_t heard = listener->events.size();
  facade->qxs_check_configComplete(nullptr);
  // No queue is drained in between, so the stop and the release must be complete when the
  // configuration call returns.
  EXPECT_FALSE(oldSession->isRunning());
  EXPECT_TRUE(old.expired());
  core::RunLoop::main().runPending();
  clock_.advance(1);
  core::RunLoop::main().runPending();
  EXPECT_EQ(listener->events.size(), heard);  // nothing more from the old camera
  EXPECT_EQ(facade->cameraBgView()->layer().sublayers().size(), 1u);
  EXPECT_EQ(facade->cameraBgView()->layer().sublayers().front(),
            facade->currentPreviewLayerFromV2());
}

TEST_F(FacadeTest, AReleasedFacadeHearsNothingMore) {
  install("synthetic:72");
  auto facade = configured();
  facade->viewDidAppear();
  camera::CameraSystem::shared()->setFingerOn(true);
  measure(*facade, 1);
  // The queues are taken now because they are reached through the facade, which is about to go.
  auto frameQueue = facade->v2Business()->frameOutputQueue();
  auto sessionQueue = facade->v2Business()->runningSessionQueue();
  clock_.clock().advanceToNextEvent();  // a frame in flight
  const std::size_t heard = listener->events.size();
  std::weak_ptr<Glimmerfold_HeartRateBusiness> business = facade->v2Business();
  facade.reset();
  frameQueue->sync([] {});
  sessionQueue->sync([] {});
  core::RunLoop::main().runPending();
  clock_.advance(2);
  core::RunLoop::main().runPending();
  // Checked after both queues are drained, because a frame being delivered may hold the last
  // reference for a moment.
  EXPECT_TRUE(business.expired());
  EXPECT_EQ(listener->events.size(), heard);
}

}  // namespace
}  // namespace engine
