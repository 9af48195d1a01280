#include <algorithm>

#include <gtest/gtest.h>

#include "engine/capture/heart_rate_business.h"
#include "tests/engine/capture/capture_fixture.h"

namespace engine {
namespace {

using frames::SyntheticFingertipOptions;
using testing::CaptureFixture;
using testing::V2Recorder;

class CaptureReportsTest : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    install("synthetic", "single");
    business = Glimmerfold_HeartRateBusiness::initWithView(host(),
                                                           HeartRateV2CameraProfile::rearPreferred);
    business->setDelegate(recorder);
  }
  static frames::SyntheticFingertipOptions fingertip(double seconds) {
    frames::SyntheticFingertipOptions options;
    options.bpm = 72;
    options.startTime = 500;
    options.durationSeconds = seconds;
    return options;
  }
  std::size_t count(const std::string& event) const {
    return static_cast<std::size_t>(
        std::count(recorder->events.begin(), recorder->events.end(), event));
  }

  std::shared_ptr<V2Recorder> recorder = std::make_shared<V2Recorder>();
  std::shared_ptr<Glimmerfold_HeartRateBusiness> business;
};

TEST_F(CaptureReportsTest, OneFinalResultPerAttemptAndQueuedFramesStillReportAfterIt) {
  business->viewDidAppear();
  business->runningSessionQueue()->sync([] {});
  ASSERT_TRUE(business->session()->isRunning());
  bool finalSeen = false;
  int afterFinal = 0;
  // Frames go on after the final frame, all handled before the main thread hears of any.
  feedRecording(*business, fingertip(30), [&] {
    if (finalSeen) return ++afterFinal >= 5;
    finalSeen = business->processorOnFrameQueue().isFinalResultDetermined;
    return false;
  });
  ASSERT_TRUE(finalSeen);
  EXPECT_TRUE(recorder->events.empty());  // reports arrive only through the main thread
  core::RunLoop::main().runPending();
  ASSERT_EQ(recorder->results.size(), 1u);
  const auto finish = std::find(recorder->events.begin(), recorder->events.end(), "finish");
  ASSERT_NE(finish, recorder->events.end());
  // Five frames after the final one still report finger, state and rate.
  EXPECT_EQ(std::count(finish, recorder->events.end(), "finger:1"), 5);
  EXPECT_GE(std::count_if(finish, recorder->events.end(),
                          [](const std::string& e) { return e.rfind("bpm:", 0) == 0; }),
            1);
  const auto& result = *recorder->results.front();
  EXPECT_NEAR(result.bpm(), 72, 2);
  EXPECT_EQ(result.hrv(), result.rmssd());
  EXPECT_EQ(business->result(), recorder->results.front());
  // The final result stopped the session.
  business->runningSessionQueue()->sync([] {});
  EXPECT_FALSE(business->session()->isRunning());

  // A new measurement makes a new result object.
  business->viewDidAppear();
  EXPECT_FALSE(business->result());
  bool again = false;
  feedRecording(*business, fingertip(30), [&] {
    again = business->processorOnFrameQueue().isFinalResultDetermined;
    return again;
  });
  core::RunLoop::main().runPending();
  ASSERT_EQ(recorder->results.size(), 2u);
  EXPECT_NE(recorder->results[0], recorder->results[1]);
  business->viewDidDisappear();
}

TEST_F(CaptureReportsTest, EachFrameReportsFingerThenStateThenTheStableRate) {
  feedRecording(*business, fingertip(30),
                [&] { return business->processorOnFrameQueue().isFinalResultDetermined; });
  core::RunLoop::main().runPending();
  // Every frame opens with the finger, then its state; a rate only on stable frames; the final
  // frame adds the result.
  std::size_t frames = 0, stable = 0;
  for (std::size_t i = 0; i < recorder->events.size(); ++i) {
    const std::string& event = recorder->events[i];
    if (event.rfind("finger:", 0) == 0) {
      ++frames;
      ASSERT_LT(i + 1, recorder->events.size());
      EXPECT_EQ(recorder->events[i + 1].rfind("state:", 0), 0u) << i;
    } else if (event.rfind("bpm:", 0) == 0) {
      ++stable;
      EXPECT_EQ(recorder->events[i - 1].rfind("state:", 0), 0u) << i;
    }
  }
  EXPECT_GT(stable, 0u);
  EXPECT_LT(stable, frames);
  ASSERT_GE(recorder->events.size(), 4u);
  const auto n = recorder->events.size();
  EXPECT_EQ(recorder->events[n - 1], "finish");
  EXPECT_EQ(recorder->events[n - 2].rfind("bpm:", 0), 0u);  // the final frame is stable
  EXPECT_EQ(recorder->events[n - 3], "state:3:1");
}

TEST_F(CaptureReportsTest, AFailedAttemptStartsAgainOnceTheFingerIsLifted) {
  // 36 s on the lens without a pulse, a second off, then back on.
  frames::SyntheticFingertipOptions options = fingertip(38.5);
  options.bpm = 0;
  options.redPulse = options.greenPulse = 0;
  options.fingerOff = {{36, 37}};
  feedRecording(*business, options, [] { return false; });
  core::RunLoop::main().runPending();
  using State = HeartRateV2MeasurementState;
  const auto& states = recorder->states;
  const auto firstFail = std::find(states.begin(), states.end(), State::failed);
  ASSERT_NE(firstFail, states.end());
  const auto lifted = std::find(firstFail, states.end(), State::waitingForFinger);
  ASSERT_NE(lifted, states.end());
  // Failed on every covered frame from 35 s until the lift.
  EXPECT_TRUE(std::all_of(firstFail, lifted, [](State s) { return s == State::failed; }));
  EXPECT_GE(lifted - firstFail, 29);
  // Covered again: a new attempt from elapsed 0, with empty buffers.
  const auto recovered = std::find(lifted, states.end(), State::collecting);
  ASSERT_NE(recovered, states.end());
  EXPECT_TRUE(std::none_of(recovered, states.end(), [](State s) { return s == State::failed; }));
  EXPECT_TRUE(recorder->results.empty());
  EXPECT_EQ(business->processorOnFrameQueue().timestamps.size(),
            static_cast<std::size_t>(states.end() - recovered));
}

TEST_F(CaptureReportsTest, TheResetOfAStartWaitsForTheFrameStepInProgress) {
  feedRecording(*business, fingertip(2), [] { return false; });
  const std::size_t buffered = business->processorOnFrameQueue().timestamps.size();
  ASSERT_GT(buffered, 50u);
  // A frame step is running (the frame queue is held) when the screen appears.
  std::mutex gate;
  std::unique_lock hold(gate);
  business->frameOutputQueue()->async([&] { std::lock_guard wait(gate); });
  business->viewDidAppear();
  // The main thread did not reset the processor under the running step.
  EXPECT_EQ(business->processorOnFrameQueue().timestamps.size(), buffered);
  hold.unlock();
  business->frameOutputQueue()->sync([] {});
  EXPECT_TRUE(business->processorOnFrameQueue().timestamps.empty());
  business->viewDidDisappear();
}

TEST(HeartRateKitResult, MarkingKeepsTheFirstValuesAndTheFirstEnd) {
  core::VirtualClockScope clock;
  auto result = Tavrillon_HeartRateKit_Result::createResult();
  EXPECT_EQ(result->start(), result->end());
  EXPECT_EQ(result->bpm(), 0);
  clock.advance(2);
  result->markBPM(72, 30, 40, 25, 30);
  const core::Date end = result->end();
  EXPECT_DOUBLE_EQ(end.timeIntervalSince(result->start()), 2);
  clock.advance(3);
  result->markBPM(90, 10, 80, 5, 10);
  EXPECT_EQ(result->end(), end);
  EXPECT_EQ(result->bpm(), 72);
  EXPECT_EQ(result->hrv(), 30);
  EXPECT_EQ(result->stress(), 40);
  EXPECT_EQ(result->sdnn(), 25);
  EXPECT_EQ(result->rmssd(), 30);
  // The three settable values stay settable after marking.
  result->setBpm(75);
  EXPECT_EQ(result->bpm(), 75);
  Tavrillon_HeartRateKit_Result dated(core::Date{1000});
  EXPECT_EQ(dated.start(), core::Date{1000});
  EXPECT_EQ(dated.end(), core::Date{1000});
}

}  // namespace
}  // namespace engine
