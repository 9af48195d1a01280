#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "engine/capture/heart_rate_facade.h"
#include "engine/capture/heart_rate_kit_result.h"
#include "measure/add_heart_view_controller.h"
#include "platform/camera/authorization.h"
#include "platform/system/screen_brightness.h"
#include "platform/system/system_sound.h"
#include "platform/views/navigation_controller.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/measure/scripted_random.h"

namespace measure_testing {

// The engine facade with the camera left out: every operation the screen sends is kept as a
// word, the preview step hands over no preview layer, and the torch answers as the facade does
// (refused on the front-camera profile).
class FacadeSpy : public engine::Tavrillon_HeartRate_Business {
 public:
  void qxs_check_configComplete(
      const std::function<void(std::shared_ptr<camera::VideoPreviewLayer>)>& completion) override {
    calls.push_back("config");
    if (completion) completion(nullptr);
  }
  void viewDidAppear() override { calls.push_back("appear"); }
  void viewDidDisappear() override { calls.push_back("disappear"); }
  bool qxs_openLight(bool on) override {
    calls.push_back(on ? "light on" : "light off");
    return !front && on;
  }
  bool shouldUseFrontCamera() const override { return front; }

  std::size_t count(const std::string& call) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  bool front = false;
  std::vector<std::string> calls;
};

// A fresh installation showing the root navigation controller (the tab bar under it) on the
// virtual clock, with camera access granted, system sounds counted from zero and the screen at
// its default brightness. Screens are opened with a scripted random source and the facade spy.
class MeasuringFixture : public app_testing::AppStateFixture {
 protected:
  MeasuringFixture() {
    sys::SystemSound::resetCounts();
    sys::ScreenBrightness::reset();
    camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::authorized);
    navigation = showRootNavigation();
  }
  ~MeasuringFixture() override {
    camera::Authorization::setPresenter(nullptr);
    sys::ScreenBrightness::reset();
  }

  // A measuring screen set up as an opener would, with the spy as its facade.
  template <class Screen = Tavrillon_AddHeartViewController>
  std::shared_ptr<Screen> make() {
    auto screen = std::make_shared<Screen>();
    screen->randomSource = &random;
    screen->makeBusinessManager = [this] {
      spy = std::make_shared<FacadeSpy>();
      spy->front = front;
      return spy;
    };
    return screen;
  }
  // Pushed and shown, the slide over.
  template <class Screen = Tavrillon_AddHeartViewController>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen = nullptr) {
    if (!screen) screen = make<Screen>();
    navigation->pushViewController(screen, true);
    advance(1);
    if (stillAnimations) quiet(*screen);
    return screen;
  }

  // The engine's reports for `seconds` of frames, ten a second: the finger as given, and its
  // reading with each frame when it holds one.
  void frames(Tavrillon_AddHeartViewController& screen, double seconds, bool finger,
              const std::string& reading = "") {
    for (long i = 0; i < std::lround(seconds * 10); ++i) {
      screen.qxs_heartRate_FingerOn(finger);
      if (!reading.empty()) screen.qxs_heartRate_didUpdateWithResult(reading);
      advance(0.1);
    }
  }
  static void finish(Tavrillon_AddHeartViewController& screen, double bpm) {
    auto result = engine::Tavrillon_HeartRateKit_Result::createResult();
    result->setBpm(bpm);
    screen.qxs_heartRate_didFinishWithResult(result);
  }

  std::vector<std::string> stackNames() const {
    std::vector<std::string> names;
    for (const auto& c : navigation->viewControllers()) names.emplace_back(c->className());
    return names;
  }

  // Vector animations draw 30 frames a second at the screen's size, which a sanitised build
  // takes its time over; tests of what the screen does, not of how it looks, stop them.
  static void quiet(Tavrillon_AddHeartViewController& screen) {
    for (const auto& lottie : {screen.qxs_animation_heartLine, screen.qxs_guide_animationView})
      if (lottie) lottie->stop();
    if (screen.qxs_permissionView) screen.qxs_permissionView->guideAnimation->stop();
  }

  std::shared_ptr<views::NavigationController> navigation;
  bool stillAnimations = true;
  records::testing::ScriptedRandom random;
  std::shared_ptr<FacadeSpy> spy;
  bool front = false;
};

}  // namespace measure_testing
