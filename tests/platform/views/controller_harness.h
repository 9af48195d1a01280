#pragma once

// A stage for controller tests: the virtual clock, a fresh application, the default device, and
// a visible key window; plus a controller that writes its life-cycle calls into a journal.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/window.h"

namespace views::testing {

using Journal = std::vector<std::string>;

class RecordingController : public ViewController {
 public:
  RecordingController(std::string name, std::shared_ptr<Journal> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {
    setTitle(name_);
  }
  const char* className() const override { return "RecordingController"; }

  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool animated) override { note("viewWillAppear", animated); }
  void viewDidAppear(bool animated) override { note("viewDidAppear", animated); }
  void viewWillDisappear(bool animated) override { note("viewWillDisappear", animated); }
  void viewDidDisappear(bool animated) override { note("viewDidDisappear", animated); }
  void viewDidLayoutSubviews() override { ++layouts; }
  void willMoveToParent(ViewController* parent) override {
    note(parent ? "willMoveToParent" : "willMoveToParent(null)");
  }
  void didMoveToParent(ViewController* parent) override {
    note(parent ? "didMoveToParent" : "didMoveToParent(null)");
  }

  int layouts = 0;
  bool recordMoves = false;

 private:
  void note(const char* what, bool animated) {
    journal_->push_back(name_ + "." + what + (animated ? "(animated)" : ""));
  }
  void note(const char* what) {
    if (std::string(what).find("Parent") != std::string::npos && !recordMoves) return;
    journal_->push_back(name_ + "." + what);
  }
  std::string name_;
  std::shared_ptr<Journal> journal_;
};

class Stage {
 public:
  Stage() {
    Application::resetShared();
    DeviceProfile::resetCurrent();
    window = Window::make();
    window->makeKeyAndVisible();
  }
  ~Stage() {
    window.reset();
    Application::resetShared();
    core::RunLoop::main().discardPending();
  }

  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, journal);
  }
  // Moves virtual time, runs what falls due and lays the window out.
  void advance(double seconds) {
    scope.advance(seconds);
    core::RunLoop::main().runPending();
    window->layoutIfNeeded();
  }
  // The journal since the last call.
  Journal take() {
    Journal out = *journal;
    journal->clear();
    return out;
  }
  // A finger on a point of the screen, held briefly.
  void tap(Point p) {
    window->layoutIfNeeded();
    Application::shared().dispatchTouch(TouchPhase::began, 1, p);
    advance(0.05);
    Application::shared().dispatchTouch(TouchPhase::ended, 1, p);
    advance(0);
  }
  void tap(View& view) {
    window->layoutIfNeeded();
    tap(view.convertRectTo(view.bounds(), nullptr).center());
  }
  // A straight drag in 60 Hz steps.
  void drag(Point from, Point to, double seconds) {
    window->layoutIfNeeded();
    Application::shared().dispatchTouch(TouchPhase::began, 1, from);
    int steps = std::max(1, static_cast<int>(seconds * 60));
    for (int i = 1; i <= steps; ++i) {
      advance(seconds / steps);
      double f = static_cast<double>(i) / steps;
      Application::shared().dispatchTouch(TouchPhase::moved, 1, from + (to - from) * f);
    }
    Application::shared().dispatchTouch(TouchPhase::ended, 1, to);
    advance(0);
  }

  core::VirtualClockScope scope;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<Window> window;
};

}  // namespace views::testing
