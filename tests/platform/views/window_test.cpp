#include "platform/views/window.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/device_profile.h"

namespace views {
namespace {

struct WindowStage {
  WindowStage() {
    Application::resetShared();
    DeviceProfile::resetCurrent();
  }
  ~WindowStage() { Application::resetShared(); }
  static Application& app() { return Application::shared(); }
  core::VirtualClockScope clock;
};

std::shared_ptr<Window> windowWithButton(int* taps) {
  auto w = Window::make();
  auto root = std::make_shared<ViewController>();
  w->setRootViewController(root);
  auto b = Button::make();
  b->setFrame({0, 0, 402, 874});
  b->addAction(control_event::touchUpInside, [taps](Control&) { ++*taps; });
  root->view()->addSubview(b);
  return w;
}

void tap(Point p) {
  Application::shared().dispatchTouch(TouchPhase::began, 1, p);
  Application::shared().dispatchTouch(TouchPhase::ended, 1, p);
}

TEST(WindowTest, TheWindowShownLastStandsInFrontWithinItsLevel) {
  WindowStage s;
  int mainTaps = 0, overlayTaps = 0;
  auto main = windowWithButton(&mainTaps);
  auto overlay = windowWithButton(&overlayTaps);
  EXPECT_TRUE(main->isHidden());  // windows start hidden
  EXPECT_TRUE(s.app().visibleWindows().empty());
  main->makeKeyAndVisible();
  overlay->makeKeyAndVisible();
  EXPECT_EQ(s.app().visibleWindows(), (std::vector<std::shared_ptr<Window>>{main, overlay}));
  EXPECT_TRUE(overlay->isKeyWindow());
  EXPECT_FALSE(main->isKeyWindow());
  tap({200, 400});
  EXPECT_EQ(overlayTaps, 1);
  EXPECT_EQ(mainTaps, 0);
  // Making the main window key and visible again brings it in front of the overlay.
  main->makeKeyAndVisible();
  EXPECT_EQ(s.app().visibleWindows().back(), main);
  tap({200, 400});
  EXPECT_EQ(mainTaps, 1);
  // A higher level wins whatever the order.
  overlay->setWindowLevel(window_level::alert);
  EXPECT_EQ(s.app().visibleWindows().back(), overlay);
  // Hidden windows take no touches and lose the key.
  overlay->setHidden(true);
  main->setHidden(true);
  EXPECT_FALSE(s.app().keyWindow());
  tap({200, 400});
  EXPECT_EQ(mainTaps + overlayTaps, 2);
}

TEST(WindowTest, AWindowShorterThanTheScreenOnlyTakesItsSafeAreaShare) {
  WindowStage s;
  auto full = Window::make();
  EXPECT_EQ(full->safeAreaInsets(), (EdgeInsets{62, 0, 34, 0}));
  auto lower = Window::make(Rect{0, 400, 402, 474});
  EXPECT_EQ(lower->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
  auto top = Window::make(Rect{0, 30, 402, 100});
  EXPECT_EQ(top->safeAreaInsets(), (EdgeInsets{32, 0, 0, 0}));
}

TEST(WindowTest, ATouchStaysWithTheWindowItBeganIn) {
  WindowStage s;
  int lowerTaps = 0, upperTaps = 0;
  auto lower = windowWithButton(&lowerTaps);
  lower->makeKeyAndVisible();
  auto upper = windowWithButton(&upperTaps);
  upper->setFrame({0, 0, 402, 400});
  upper->makeKeyAndVisible();
  s.app().dispatchTouch(TouchPhase::began, 1, {100, 600});  // below the upper window
  s.app().dispatchTouch(TouchPhase::moved, 1, {100, 300});
  s.app().dispatchTouch(TouchPhase::ended, 1, {100, 300});
  // Lifted over the upper window, the touch still belongs to the lower one's button.
  EXPECT_EQ(lowerTaps, 1);
  EXPECT_EQ(upperTaps, 0);
}

}  // namespace
}  // namespace views
