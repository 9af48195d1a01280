#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "basics/key.h"
#include "platform/core/run_loop.h"
#include "platform/net/path_monitor.h"
#include "platform/system/tracking_authorization.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"
#include "tests/services/analytics_fixture.h"
#include "ui/evaluate_alert_view.h"
#include "ui/window_helpers.h"

namespace app_testing {

// The first visible view at or below `root` that shows exactly this text.
inline std::shared_ptr<views::View> findVisibleText(const std::shared_ptr<views::View>& root,
                                                    const std::string& text) {
  std::vector<std::shared_ptr<views::View>> stack{root};
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    if (v->isHidden() || v->alpha() < 0.01) continue;
    if (v->textContent() == text) return v;
    for (const auto& s : v->subviews()) stack.push_back(s);
  }
  return nullptr;
}

// The launched application's own window is the main window, where toasts go.
class MainWindowDelegate : public views::ApplicationDelegate {
 public:
  explicit MainWindowDelegate(std::weak_ptr<views::Window> window) : window_(std::move(window)) {}
  std::shared_ptr<views::Window> window() const override { return window_.lock(); }

 private:
  std::weak_ptr<views::Window> window_;
};

// A fresh installation (see AnalyticsFixture) with a fresh application on the default 402-point
// device, the app state holding a visible main window and a hidden overlay window, and no real
// network path.
class AppStateFixture : public analytics_testing::AnalyticsFixture {
 protected:
  AppStateFixture() {
    views::Application::resetShared();
    views::DeviceProfile::resetCurrent();
    Tavrillon_All_QX::resetSharedForTesting();
    sys::TrackingAuthorization::resetForTesting();
    main = views::Window::make();
    main->makeKeyAndVisible();
    overlay = views::Window::make(main->frame());
    state()->qxs_windows = {main, overlay};
  }
  ~AppStateFixture() override {
    Tavrillon_All_QX::resetSharedForTesting();
    main.reset();
    overlay.reset();
    views::Application::resetShared();
    sys::TrackingAuthorization::resetForTesting();
    core::RunLoop::main().discardPending();
  }

  static std::shared_ptr<Tavrillon_All_QX> state() { return Tavrillon_All_QX::shared(); }

  // Moves virtual time, runs what falls due and lays the windows out.
  void advance(double seconds) {
    clock.advance(seconds);
    drain();
    for (const auto& w : {main, overlay}) w->layoutIfNeeded();
  }

  // The screen on top of a window, and its class name ("" for none).
  static std::shared_ptr<views::ViewController> top(const std::shared_ptr<views::Window>& w) {
    return topViewController(w->rootViewController());
  }
  static std::string topName(const std::shared_ptr<views::Window>& w) {
    auto t = top(w);
    return t ? t->className() : "";
  }
  static std::string rootName(const std::shared_ptr<views::Window>& w) {
    return w->rootViewController() ? w->rootViewController()->className() : "";
  }
  // The window in front of the others.
  static std::shared_ptr<views::Window> front() {
    auto visible = views::Application::shared().visibleWindows();
    return visible.empty() ? nullptr : visible.back();
  }

  // A finger lifted from the view's centre shortly after touching it.
  void tap(const views::View& view) { tap(view.convertPointTo(view.bounds().center(), nullptr)); }
  // The same at a point of the screen.
  void tap(views::Point p) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
    advance(0.05);
  }

  // The rating prompts lying on a window, oldest first.
  static std::vector<std::shared_ptr<Tavrillon_Evaluate_AlertView>> ratingPrompts(
      const std::shared_ptr<views::Window>& window) {
    std::vector<std::shared_ptr<Tavrillon_Evaluate_AlertView>> out;
    for (const auto& v : window->subviews())
      if (auto p = std::dynamic_pointer_cast<Tavrillon_Evaluate_AlertView>(v)) out.push_back(p);
    return out;
  }
  // Sets the rating prompt on the main window aside as a user does, with a tap on the dim above
  // its sheet; nothing is stored, so the prompt is offered again at its next occasion.
  void closeRatingPrompt() {
    auto prompts = ratingPrompts(main);
    ASSERT_FALSE(prompts.empty()) << "no rating prompt is up";
    for (const auto& v : prompts.back()->subviews()) {
      if (v->accessibilityIdentifier() != "qxs_closeClearView") continue;
      tap(*v);
      advance(0.5);
      return;
    }
    FAIL() << "the rating prompt has no dim to tap";
  }
  // The root navigation controller (the tab bar under it) in the main window, as a start puts it
  // there, with the rating prompt that the home tab offers as it loads closed.
  std::shared_ptr<views::NavigationController> showRootNavigation() {
    auto navigation = state()->rootNavigationController();
    main->setRootViewController(navigation);
    advance(0);
    closeRatingPrompt();
    return navigation;
  }

  // The first visible view of the main window that shows exactly this text.
  std::shared_ptr<views::View> findText(const std::string& text) const {
    return findVisibleText(main, text);
  }
  bool shows(const std::string& text) const { return findText(text) != nullptr; }

  // How many times the tracker sent the event point.
  std::size_t tracked(const std::string& event) const {
    return countLines("[Point] firebase: " + event + ", params:");
  }

  std::shared_ptr<views::Window> main;
  std::shared_ptr<views::Window> overlay;
  net::PathMonitor::TestingScope network;
};

}  // namespace app_testing
