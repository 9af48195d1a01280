#include "ui/alert_util.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/window.h"

namespace {

using views::AlertActionStyle;
using views::AlertController;
using views::AlertControllerStyle;

// A visible key window with a root screen, on the virtual clock.
class AlertUtilTest : public ::testing::Test {
 protected:
  AlertUtilTest() {
    views::Application::resetShared();
    views::DeviceProfile::resetCurrent();
    window = views::Window::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    advance(0);
  }
  ~AlertUtilTest() override {
    window.reset();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
  }

  void advance(double seconds) {
    clock.advance(seconds);
    core::RunLoop::main().runPending();
    window->layoutIfNeeded();
  }

  // The alert on the root screen, after its presentation has run.
  std::shared_ptr<AlertController> shown() {
    advance(1);
    return std::dynamic_pointer_cast<AlertController>(root->presentedViewController());
  }

  // Taps the button at `index` and lets the alert go, which runs its handler.
  void tap(AlertController& alert, std::size_t index) {
    alert.performAction(alert.actions().at(index));
    advance(1);
  }

  struct Button {
    std::optional<std::string> title;
    AlertActionStyle style;
    friend bool operator==(const Button&, const Button&) = default;
  };
  static std::vector<Button> buttons(const AlertController& alert) {
    std::vector<Button> out;
    for (const auto& a : alert.actions()) out.push_back({a->title(), a->style()});
    return out;
  }

  core::VirtualClockScope clock;
  std::shared_ptr<views::ViewController> root = std::make_shared<views::ViewController>();
  std::shared_ptr<views::Window> window;
};

TEST_F(AlertUtilTest, ConfirmAlertHasOneCancelStyleButton) {
  int taps = 0;
  ZVAlertUtil::presentAlertViewWithTitle("Saved", "All done", "OK", [&] { ++taps; });
  auto alert = shown();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Saved");
  EXPECT_EQ(alert->message(), "All done");
  EXPECT_EQ(alert->preferredStyle(), AlertControllerStyle::alert);
  EXPECT_EQ(buttons(*alert), (std::vector<Button>{{"OK", AlertActionStyle::cancel}}));
  tap(*alert, 0);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(root->presentedViewController());

  // Without a handler the button still shows and dismisses.
  ZVAlertUtil::presentAlertViewWithTitle(std::nullopt, std::nullopt, "OK", nullptr);
  alert = shown();
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->title());
  tap(*alert, 0);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(AlertUtilTest, TwoButtonAlertMarksTheCancelButtonOnlyWhenDistinct) {
  struct Case {
    bool distinct;
    AlertActionStyle cancelStyle;
  };
  for (const Case c :
       {Case{true, AlertActionStyle::cancel}, Case{false, AlertActionStyle::defaultStyle}}) {
    SCOPED_TRACE(c.distinct);
    std::vector<std::string> taps;
    ZVAlertUtil::presentAlertViewWithTitle(
        "Delete?", "It cannot be undone", "Keep", "Delete", c.distinct,
        [&] { taps.push_back("cancel"); }, [&] { taps.push_back("confirm"); });
    auto alert = shown();
    ASSERT_TRUE(alert);
    EXPECT_EQ(buttons(*alert), (std::vector<Button>{{"Keep", c.cancelStyle},
                                                    {"Delete", AlertActionStyle::defaultStyle}}));
    tap(*alert, 1);
    EXPECT_EQ(taps, (std::vector<std::string>{"confirm"}));
  }
}

TEST_F(AlertUtilTest, ListAlertReportsTheTappedIndexAndTitle) {
  std::vector<std::pair<std::size_t, std::string>> taps;
  ZVAlertUtil::presentAlertWithTitle(
      "Unit", std::nullopt, {"kg", "lb", "st"}, AlertControllerStyle::actionSheet,
      [&](std::size_t i, const std::string& t) { taps.emplace_back(i, t); });
  auto alert = shown();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->preferredStyle(), AlertControllerStyle::actionSheet);
  EXPECT_EQ(buttons(*alert), (std::vector<Button>{{"kg", AlertActionStyle::defaultStyle},
                                                  {"lb", AlertActionStyle::defaultStyle},
                                                  {"st", AlertActionStyle::defaultStyle}}));
  tap(*alert, 2);
  EXPECT_EQ(taps, (std::vector<std::pair<std::size_t, std::string>>{{2, "st"}}));

  ZVAlertUtil::presentAlertWithTitle("Nothing to pick", "", {}, AlertControllerStyle::alert,
                                     nullptr);
  alert = shown();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->actions().empty());
}

TEST_F(AlertUtilTest, NothingIsShownWithoutARootScreen) {
  window->setRootViewController(nullptr);
  ZVAlertUtil::presentAlertViewWithTitle("t", "m", "OK", nullptr);
  ZVAlertUtil::presentAlertWithTitle("t", "m", {"a"}, AlertControllerStyle::alert, nullptr);
  advance(1);
  EXPECT_FALSE(root->presentedViewController());

  // No key window at all.
  window->setHidden(true);
  window->setRootViewController(root);
  ASSERT_FALSE(views::Application::shared().keyWindow());
  ZVAlertUtil::presentAlertViewWithTitle("t", "m", "OK", nullptr);
  advance(1);
  EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
