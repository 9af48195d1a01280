#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "basics/screen_metrics.h"
#include "platform/system/system_sound.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/device_profile.h"
#include "platform/views/navigation_controller.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/basics/phone.h"

namespace guide_testing {

inline const gfx::Color kAccent = gfx::Color::rgb255(255, 66, 78);
// A value not chosen yet.
inline const gfx::Color kUnchosenGrey = gfx::Color::rgb255(196, 200, 209);

// A fresh installation on the virtual clock whose main window is about to show a guide, with the
// system sounds counted from zero.
class GuideFixture : public app_testing::AppStateFixture {
 protected:
  GuideFixture() {
    Tavrillon_ScreenMetrics::resetShared();
    sys::SystemSound::resetCounts();
  }
  ~GuideFixture() override {
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
  }

  // The phone of the rest of the test ("notch" or "classic"), its screen figures measured anew.
  static void usePhone(const std::string& name) { app_testing::usePhone(name); }

  static std::int64_t taps() { return sys::SystemSound::playCount(1519); }

  // The guide as the routing shows it: `root` in a navigation controller without a bar as window
  // 0's root, on screen and laid out.
  std::shared_ptr<views::NavigationController> showInNavigation(
      std::shared_ptr<views::ViewController> root) {
    auto navigation = views::NavigationController::make(std::move(root));
    navigation->setNavigationBarHidden(true);
    main->setRootViewController(navigation);
    advance(0);
    return navigation;
  }

  // A page's Skip button; null when it has none.
  static std::shared_ptr<views::Button> skipButton(views::View& page) {
    for (const auto& v : page.subviews())
      if (auto b = std::dynamic_pointer_cast<views::Button>(v); b && b->currentTitle() == "Skip")
        return b;
    return nullptr;
  }
  // The properties of every user-property record sent, in order.
  std::vector<core::Value> userProperties() const {
    std::vector<core::Value> out;
    for (const auto& post : userPosts()) out.push_back(post.body["properties"]);
    return out;
  }

  // The class names of a navigation stack, bottom first.
  static std::vector<std::string> stackNames(const views::NavigationController& navigation) {
    std::vector<std::string> names;
    for (const auto& c : navigation.viewControllers()) names.emplace_back(c->className());
    return names;
  }
  // Of the navigation controller at window 0's root; empty when the root is something else.
  std::vector<std::string> mainStack() const {
    auto navigation =
        std::dynamic_pointer_cast<views::NavigationController>(main->rootViewController());
    return navigation ? stackNames(*navigation) : std::vector<std::string>{};
  }
};

}  // namespace guide_testing
