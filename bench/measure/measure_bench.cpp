// The measuring screen's share of every processed camera frame: a finger-off report in the guide
// state (30 a second while the lens is uncovered, none of them throttled) and a handled reading
// with the ring and countdown step 0.1 s after it; and one accepted value of the set-age page's
// ruler while it is dragged. Each is timed with the layout pass it causes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "application/all_state.h"
#include "basics/key.h"
#include "bench/support/scratch_directory.h"
#include "engine/capture/heart_rate_facade.h"
#include "measure/add_heart_set_age_view_controller.h"
#include "measure/add_heart_view_controller.h"
#include "platform/camera/authorization.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"
#include "records/random_source.h"

namespace {

// The facade without a camera: the screen's own work is what is timed.
class QuietFacade : public engine::Tavrillon_HeartRate_Business {
 public:
  void qxs_check_configComplete(
      const std::function<void(std::shared_ptr<camera::VideoPreviewLayer>)>& completion) override {
    if (completion) completion(nullptr);
  }
  void viewDidAppear() override {}
  void viewDidDisappear() override {}
  bool qxs_openLight(bool) override { return false; }
  bool shouldUseFrontCamera() const override { return false; }
};

// A page pushed above a root screen in a visible window, on the virtual clock, with a data
// directory of its own.
class Stage {
 public:
  Stage() {
    setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::authorized);
    window_ = views::Window::make();
    window_->makeKeyAndVisible();
    navigation_ =
        views::NavigationController::make(std::make_shared<Tavrillon_BaseViewController>());
    window_->setRootViewController(navigation_);
  }
  ~Stage() {
    navigation_.reset();
    window_.reset();
    Tavrillon_All_QX::resetShared();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
  }
  void show(const std::shared_ptr<views::ViewController>& page) {
    navigation_->pushViewController(page, false);
    advance(1);
  }
  // The main queue's work first: what it starts (a page's load and its timers) then runs on time.
  void advance(double seconds) {
    core::RunLoop::main().runPending();
    scope_.clock().advance(seconds);
    window_->layoutIfNeeded();
  }
  void layout() { window_->layoutIfNeeded(); }

 private:
  bench::ScratchDirectory dir_;
  core::VirtualClockScope scope_;
  std::shared_ptr<views::Window> window_;
  std::shared_ptr<views::NavigationController> navigation_;
};

// A measuring screen, its animations stopped (they draw only when shown).
class MeasuringStage : public Stage {
 public:
  MeasuringStage() {
    screen = std::make_shared<Tavrillon_AddHeartViewController>();
    screen->randomSource = &random_;
    screen->makeBusinessManager = [] { return std::make_shared<QuietFacade>(); };
    show(screen);
    screen->qxs_animation_heartLine->stop();
    screen->qxs_guide_animationView->stop();
  }
  ~MeasuringStage() { screen.reset(); }

  std::shared_ptr<Tavrillon_AddHeartViewController> screen;

 private:
  records::SeededRandomSource random_{7};
};

void BM_FingerOffInTheGuideState(benchmark::State& state) {
  MeasuringStage stage;
  stage.screen->qxs_heartRate_FingerOn(false);
  stage.layout();
  for (auto _ : state) {
    stage.screen->qxs_heartRate_FingerOn(false);
    stage.layout();
  }
}
BENCHMARK(BM_FingerOffInTheGuideState)->Unit(benchmark::kMicrosecond);

void BM_HandledReading(benchmark::State& state) {
  MeasuringStage stage;
  stage.screen->qxs_heartRate_FingerOn(true);
  stage.advance(1);
  for (auto _ : state) {
    stage.screen->qxs_heartRate_didUpdateWithResult("72");
    // The ring and countdown step falls due.
    stage.advance(0.1);
  }
}
BENCHMARK(BM_HandledReading)->Unit(benchmark::kMicrosecond);

// One value of the set-age ruler accepted while it is dragged: the ruler reports it, the page
// clicks, shows it in the accent and writes the age to the defaults file (written whole and
// synced), then the layout pass.
void BM_AcceptedRulerValue(benchmark::State& state) {
  Stage stage;
  auto page = std::make_shared<Tavrillon_AddHeartSetAgeViewController>();
  stage.show(page);
  std::int64_t value = Tavrillon_AddHeartSetAgeViewController::kPresetAge;
  for (auto _ : state) {
    value = value == 35 ? 36 : 35;
    page->agePickerView->setValue(value, false);
    stage.layout();
  }
  if (Tavrillon_Key_QX::setAge() != value) state.SkipWithError("the ruler's value was not taken");
}
BENCHMARK(BM_AcceptedRulerValue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
