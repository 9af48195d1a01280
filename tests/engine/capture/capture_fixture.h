#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_business.h"
#include "engine/capture/heart_rate_facade.h"
#include "frames/synthetic_fingertip.h"
#include "platform/system/device_info.h"
#include "platform/system/idle_timer.h"
#include "platform/system/screen_brightness.h"
#include "tests/platform/camera/camera_fixture.h"

namespace engine::testing {

// Every report of the capture object, as text in arrival order.
class V2Recorder : public HeartRateDelegateV2 {
 public:
  void heartRateFingerOn(bool finger) override {
    events.push_back(finger ? "finger:1" : "finger:0");
  }
  void heartRateDidUpdateMeasurementState(HeartRateV2MeasurementState state,
                                          double progress) override {
    states.push_back(state);
    std::ostringstream line;
    line << "state:" << static_cast<int>(state) << ":" << progress;
    events.push_back(line.str());
  }
  void heartRateDidUpdateWithResult(const std::string& bpm) override {
    events.push_back("bpm:" + bpm);
  }
  void heartRateDidFinishWithResult(
      const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) override {
    events.push_back("finish");
    results.push_back(result);
  }
  std::vector<std::string> events;
  std::vector<HeartRateV2MeasurementState> states;
  std::vector<std::shared_ptr<Tavrillon_HeartRateKit_Result>> results;
};

// Every callback of the facade, as text in arrival order.
class Listener : public HeartRateDelegate {
 public:
  void qxs_heartRate_FingerOn(bool finger) override {
    events.push_back(std::string("FingerOn:") + (finger ? "1" : "0"));
  }
  void qxs_heartRate_didUpdateFingerOn(bool finger, const std::string& result) override {
    events.push_back(std::string("didUpdateFingerOn:") + (finger ? "1" : "0") + ":" + result);
  }
  void qxs_heartRate_didUpdateWithResult(const std::string& result) override {
    events.push_back("didUpdateWithResult:" + result);
  }
  void qxs_heartRate_didFinishWithResult(
      const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) override {
    events.push_back("didFinish");
    results.push_back(result);
  }
  std::vector<std::string> events;
  std::vector<std::shared_ptr<Tavrillon_HeartRateKit_Result>> results;
};

class CaptureFixture : public camera::testing::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    setMachine("x86_64");
    sys::ScreenBrightness::reset();
    sys::IdleTimer::setDisabled(false);
  }
  void TearDown() override {
    sys::DeviceInfo::setFactsForTesting(std::nullopt);
    sys::ScreenBrightness::reset();
    CameraFixture::TearDown();
  }

  // What uname says, and what a simulator's environment names.
  static void setMachine(const std::string& machine,
                         std::optional<std::string> simulated = std::nullopt) {
    sys::DeviceFacts facts;
    facts.machine = machine;
    facts.simulatorModelIdentifier = std::move(simulated);
    sys::DeviceInfo::setFactsForTesting(facts);
  }

  // A 180-point host view, as the facade makes one.
  static std::shared_ptr<views::View> host() { return views::View::make({0, 0, 180, 180}); }

  // Hands `frame` to the capture object as its output does, and waits for the step; the main
  // thread's callbacks pile up until the run loop runs.
  static void feed(Glimmerfold_HeartRateBusiness& business, frames::VideoFrame frame) {
    auto buffer = std::make_shared<frames::VideoFrame>(std::move(frame));
    auto* target = &business;
    business.frameOutputQueue()->async(
        [target, buffer] { target->captureOutput(*target->frameOutput(), *buffer); });
    business.frameOutputQueue()->sync([] {});
  }
  // Feeds a generated recording until it ends or `stop` says so after a frame.
  template <typename Stop>
  static int feedRecording(Glimmerfold_HeartRateBusiness& business,
                           const frames::SyntheticFingertipOptions& options, Stop stop) {
    frames::SyntheticFingertipSignal signal(options);
    int frames = 0;
    while (auto frame = signal.nextFrame()) {
      feed(business, std::move(*frame));
      ++frames;
      if (stop()) break;
    }
    return frames;
  }
};

}  // namespace engine::testing
