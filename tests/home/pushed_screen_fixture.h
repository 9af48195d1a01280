#pragma once

#include <memory>

#include "platform/views/navigation_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace home_testing {

// Screens pushed over a plain first screen of the main window of a launched application, so
// that toasts show on it; on the virtual clock.
class PushedScreenFixture : public app_testing::AppStateFixture {
 protected:
  PushedScreenFixture() {
    navigation = views::NavigationController::make(std::make_shared<views::ViewController>());
    navigation->setNavigationBarHidden(true);
    main->setRootViewController(navigation);
    views::Application::shared().launch(std::make_shared<app_testing::MainWindowDelegate>(main));
    advance(0);
  }

  // A new screen of the kind, pushed without animation and laid out.
  template <class Screen>
  std::shared_ptr<Screen> push() {
    auto screen = std::make_shared<Screen>();
    navigation->pushViewController(screen, false);
    advance(0.5);
    return screen;
  }
  // Back to the first screen.
  void back() {
    navigation->popToRootViewController(false);
    advance(1);
  }

  std::shared_ptr<views::NavigationController> navigation;
};

}  // namespace home_testing
