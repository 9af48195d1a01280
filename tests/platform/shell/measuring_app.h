/*
 * Hands one shared log from the application factory through the scene to the screen, so the
 * results outlive the application and can be read after the run. The screen becomes the engine's
 * delegate once camera access is granted; each report then goes both to a label and to the log.
 */
#pragma once

// A small measuring application for shell runs: its one screen asks for the camera when it
// appears, then drives the engine facade and shows the finger state and the current reading.
// Every report it hears is kept with the virtual time it arrived at.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_facade.h"
#include "platform/core/clock.h"
#include "platform/views/application.h"
#include "platform/views/label.h"
#include "platform/views/window.h"

namespace shell::testing {

struct MeasuringLog {
  // "<time> finger 0|1", "<time> bpm TEXT", "<time> finish BPM", "<time> refused CODE".
  std::vector<std::string> reports;
  // Unrounded values, one for each finished measurement, for exact comparison; the text in reports
  // is rounded to three decimals.
  std::vector<double> results;
  // Both counts are the latest totals of the frame output and stay 0 if the camera was never set
  // up.
  std::uint64_t delivered = 0;
  std::uint64_t dropped = 0;
};

// Must be owned by a shared_ptr, because it takes shared pointers to itself for the permission
// callbacks and the delegate.
class MeasuringScreen : public views::ViewController, public engine::HeartRateDelegate {
 public:
  explicit MeasuringScreen(std::shared_ptr<MeasuringLog> log) : log_(std::move(log)) {}
  // Takes the counts a last time, which covers a run that ends without a finished reading. The
  // members still exist while this body runs.
  ~MeasuringScreen() override { noteCounts(); }

  void viewDidLoad() override {
    view()->setBackgroundColor(views::Color::white());
    auto title = views::Label::make({20, 90, 362, 40});
    title->setText("Heart rate");
    title->setFont(views::Font::system(28, views::FontWeight::bold));
    view()->addSubview(title);
    status_ = views::Label::make({20, 360, 362, 30});
    status_->setText("Place a finger on the camera");
    view()->addSubview(status_);
    reading_ = views::Label::make({20, 400, 362, 50});
    reading_->setText("--");
    reading_->setFont(views::Font::system(40, views::FontWeight::semibold));
    view()->addSubview(reading_);
  }

  void viewDidAppear(bool) override {
    // The answer may come after the screen is gone. A weak pointer makes it do nothing then, and
    // keeps the callbacks from holding the screen alive.
    std::weak_ptr<MeasuringScreen> weak =
        std::static_pointer_cast<MeasuringScreen>(shared_from_this());
    engine::Tavrillon_HeartRate_Business::qxs_check_CameraPermissionComplete(
        [weak] {
          if (auto self = weak.lock()) self->start();
        },
        [weak](int code) {
          // The facade is not created on this path, so the log's counts keep their zeros.
          if (auto self = weak.lock()) {
            self->note("refused " + std::to_string(code));
            self->status_->setText("No camera access");
          }
        });
  }

  void qxs_heartRate_FingerOn(bool finger) override {
    note(finger ? "finger 1" : "finger 0");
    status_->setText(finger ? "Measuring" : "Place a finger on the camera");
  }
  void qxs_heartRate_didUpdateWithResult(const std::string& result) override {
    note("bpm " + result);
    reading_->setText(result);
  }
  void qxs_heartRate_didFinishWithResult(
      const std::shared_ptr<engine::Tavrillon_HeartRateKit_Result>& result) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", result->bpm());
    note(std::string("finish ") + text);
    log_->results.push_back(result->bpm());
    status_->setText("Done");
    noteCounts();
  }

 private:
  // Runs only after permission is granted. The delegate is set before viewDidAppear, so a report
  // that call brings about already has a listener.
  void start() {
    facade_ = engine::Tavrillon_HeartRate_Business::make();
    facade_->qxs_check_configComplete([](std::shared_ptr<camera::VideoPreviewLayer>) {});
    auto host = facade_->cameraBgView();
    // Centred on a screen 402 points wide: 111 + 180 / 2 = 201.
    host->setFrame({111, 150, 180, 180});
    view()->addSubview(host);
    facade_->setDelegate(std::static_pointer_cast<MeasuringScreen>(shared_from_this()));
    facade_->viewDidAppear();
  }
  // Stamps with the current clock, which is virtual in a headless run, so equal runs give equal
  // text. A finger seen at 1.5 s becomes "1.5000 finger 1".
  void note(const std::string& what) {
    char time[32];
    std::snprintf(time, sizeof time, "%.4f ", core::Clock::current().now());
    log_->reports.push_back(time + what);
  }
  void noteCounts() {
    // Any of these may still be null, for instance before permission; the log then keeps what it
    // had. Totals are assigned, not added, so calling this at the finish and again in the
    // destructor counts no frame twice.
    if (!facade_ || !facade_->v2Business() || !facade_->v2Business()->frameOutput()) return;
    log_->delivered = facade_->v2Business()->frameOutput()->deliveredCount();
    log_->dropped = facade_->v2Business()->frameOutput()->droppedCount();
  }

  std::shared_ptr<MeasuringLog> log_;
  std::shared_ptr<engine::Tavrillon_HeartRate_Business> facade_;
  std::shared_ptr<views::Label> status_;
  std::shared_ptr<views::Label> reading_;
};

class MeasuringScene : public views::SceneDelegate {
 public:
  explicit MeasuringScene(std::shared_ptr<MeasuringLog> log) : log_(std::move(log)) {}
  void sceneWillConnect(views::Scene& scene, views::SceneSession&,
                        const views::SceneConnectionOptions&) override {
    // The cast is unchecked: it relies on the manifest declaring this scene with the window role.
    window_ =
        views::Window::make(std::static_pointer_cast<views::WindowScene>(scene.shared_from_this()));
    window_->setRootViewController(std::make_shared<MeasuringScreen>(log_));
    window_->makeKeyAndVisible();
  }

 private:
  std::shared_ptr<MeasuringLog> log_;
  std::shared_ptr<views::Window> window_;
};

class MeasuringApp : public views::ApplicationDelegate {};

// The application factory of a run that fills `log`.
inline std::shared_ptr<views::ApplicationDelegate> makeMeasuringApp(
    const std::shared_ptr<MeasuringLog>& log) {
  // The manifest is set before the delegate is returned, so the scene is declared by the time the
  // launch goes on. The lambda copies the shared pointer, because the parameter is only a
  // reference.
  views::SceneManifest manifest;
  manifest.configurations.push_back({views::kDefaultSceneConfigurationName,
                                     views::SceneSessionRole::windowApplication,
                                     [log] { return std::make_shared<MeasuringScene>(log); }});
  views::Application::shared().setSceneManifest(manifest);
  return std::make_shared<MeasuringApp>();
}

}  // namespace shell::testing
