#pragma once

// A launched application on the virtual clock for helpers that look for the window the user sees:
// its one scene may make a key window of its own, and the application delegate may keep a window
// of its own, as the tests choose.

#include <memory>

#include "basics/screen_metrics.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"

namespace uitest {

struct StageWindows {
  bool sceneMakesKeyWindow = true;
  std::shared_ptr<views::Window> sceneWindow;
  std::shared_ptr<views::Window> delegateWindow;
};

class StageScene : public views::SceneDelegate {
 public:
  explicit StageScene(std::shared_ptr<StageWindows> w) : w_(std::move(w)) {}
  void sceneWillConnect(views::Scene& scene, views::SceneSession&,
                        const views::SceneConnectionOptions&) override {
    auto ws = std::static_pointer_cast<views::WindowScene>(scene.shared_from_this());
    w_->sceneWindow = views::Window::make(ws);
    w_->sceneWindow->setRootViewController(std::make_shared<views::ViewController>());
    if (w_->sceneMakesKeyWindow) {
      w_->sceneWindow->makeKeyAndVisible();
    } else {
      w_->sceneWindow->setHidden(false);
    }
  }
  std::shared_ptr<views::Window> window() const override { return w_->sceneWindow; }

 private:
  std::shared_ptr<StageWindows> w_;
};

class StageApp : public views::ApplicationDelegate {
 public:
  explicit StageApp(std::shared_ptr<StageWindows> w) : w_(std::move(w)) {}
  std::shared_ptr<views::Window> window() const override { return w_->delegateWindow; }

 private:
  std::shared_ptr<StageWindows> w_;
};

class AppStage {
 public:
  AppStage() {
    views::Application::resetShared();
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
    views::SceneManifest manifest;
    manifest.configurations.push_back({views::kDefaultSceneConfigurationName,
                                       views::SceneSessionRole::windowApplication,
                                       [w = windows] { return std::make_shared<StageScene>(w); }});
    app().setSceneManifest(manifest);
  }
  ~AppStage() {
    windows->sceneWindow.reset();
    windows->delegateWindow.reset();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
    Tavrillon_ScreenMetrics::resetShared();
  }

  static views::Application& app() { return views::Application::shared(); }
  void launch() { app().launch(std::make_shared<StageApp>(windows)); }

  // Moves virtual time, runs what falls due and lays the windows out.
  void advance(double seconds) {
    clock.advance(seconds);
    core::RunLoop::main().runPending();
    for (const auto& w : app().windows()) w->layoutIfNeeded();
  }

  core::VirtualClockScope clock;
  std::shared_ptr<StageWindows> windows = std::make_shared<StageWindows>();
};

}  // namespace uitest
