#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "basics/key.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "results/heart_result_view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace result_testing {

// A fresh installation showing the root navigation controller (the tab bar under it) in the main
// window, with English stored as the language, on the virtual clock.
class ResultScreenFixture : public app_testing::AppStateFixture {
 protected:
  ResultScreenFixture() {
    Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
    navigation = showRootNavigation();
  }

  // Pushes a screen onto the root navigation controller and lets the slide end.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    navigation->pushViewController(screen, true);
    advance(1);
    return screen;
  }

  // A result screen of `type`, given its inputs by `set` before it is pushed.
  std::shared_ptr<Tavrillon_HeartResultViewController> open(
      Tavrillon_HealthResultType type,
      const std::function<void(Tavrillon_HeartResultViewController&)>& set = nullptr) {
    auto screen = std::make_shared<Tavrillon_HeartResultViewController>();
    screen->qxs_type = type;
    if (set) set(*screen);
    return push(screen);
  }

  void back() {
    navigation->popToRootViewController(false);
    advance(0.5);
  }

  std::vector<std::string> stackNames() const {
    std::vector<std::string> names;
    for (const auto& c : navigation->viewControllers()) names.emplace_back(c->className());
    return names;
  }

  // A finger lifted from a screen point shortly after touching it.
  void tapPoint(views::Point p) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
    advance(0.05);
  }

  std::shared_ptr<views::NavigationController> navigation;
};

}  // namespace result_testing
