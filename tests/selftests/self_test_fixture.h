#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "application/my_tabbar_view_controller.h"
#include "platform/system/system_sound.h"
#include "platform/views/navigation_controller.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace selftest_testing {

// A fresh installation showing the application's root navigation controller (the tab bar under
// it) in the main window, on the virtual clock, with the system sounds counted from zero.
class SelfTestFixture : public app_testing::AppStateFixture {
 protected:
  SelfTestFixture() {
    sys::SystemSound::resetCounts();
    navigation = showRootNavigation();
    tabs = std::static_pointer_cast<Tavrillon_MyTabbarViewController>(
        navigation->viewControllers().front());
  }

  // The test tab, shown.
  std::shared_ptr<Tavrillon_TestViewController> showTestTab() {
    tabs->setSelectedIndex(1);
    advance(0.5);
    return std::static_pointer_cast<Tavrillon_TestViewController>(tabs->viewControllers()[1]);
  }

  // Pushes a screen onto the root navigation controller and lets the slide end.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    navigation->pushViewController(screen, true);
    advance(1);
    return screen;
  }

  using AppStateFixture::tap;
  // A finger lifted from a screen point shortly after touching it.
  void tap(views::Point p) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
    advance(0.05);
  }

  std::vector<std::string> stackNames() const {
    std::vector<std::string> names;
    for (const auto& c : navigation->viewControllers()) names.emplace_back(c->className());
    return names;
  }

  // The runner when the stack holds just the tab bar and it; null otherwise.
  std::shared_ptr<Tavrillon_DoTestViewController> onlyRunnerAboveTheRoot() const {
    const auto& stack = navigation->viewControllers();
    if (stack.size() != 2 || stack[0] != tabs) return nullptr;
    return std::dynamic_pointer_cast<Tavrillon_DoTestViewController>(stack[1]);
  }

  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<Tavrillon_MyTabbarViewController> tabs;
};

}  // namespace selftest_testing
