#include "platform/views/alert_controller.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/views/keyboard.h"
#include "tests/platform/views/controller_harness.h"

namespace views {
namespace {

using testing::Stage;

struct AlertStage : Stage {
  AlertStage() {
    screen = make("Screen");
    window->setRootViewController(screen);
    advance(0);
  }
  // The visible button showing `title` in the alert.
  std::shared_ptr<Button> button(AlertController& alert, const std::string& title) {
    std::vector<std::shared_ptr<View>> todo{alert.view()};
    while (!todo.empty()) {
      auto v = todo.back();
      todo.pop_back();
      if (auto b = std::dynamic_pointer_cast<Button>(v))
        if (b->currentTitle() == title && !b->isHidden()) return b;
      for (const auto& s : v->subviews()) todo.push_back(s);
    }
    return nullptr;
  }
  Rect frameOnScreen(View& v) { return v.convertRectTo(v.bounds(), nullptr); }
  std::shared_ptr<testing::RecordingController> screen;
};

TEST(AlertControllerTest, AButtonDismissesTheAlertAndThenRunsItsHandler) {
  AlertStage s;
  std::vector<std::string> ran;
  auto alert = AlertController::make("Delete record?", "This cannot be undone.",
                                     AlertControllerStyle::alert);
  auto keep = AlertAction::make("Keep", AlertActionStyle::cancel,
                                [&](AlertAction& a) { ran.push_back(*a.title()); });
  auto remove = AlertAction::make("Delete", AlertActionStyle::destructive, [&](AlertAction& a) {
    ran.push_back(*a.title());
    // By now the alert is gone and the screen can present again.
    EXPECT_FALSE(s.screen->presentedViewController());
  });
  alert->addAction(remove);
  alert->addAction(keep);
  s.screen->present(alert, true);
  s.advance(1);
  // The screen underneath stays: an alert covers it only partly.
  EXPECT_EQ(s.screen->appearanceState(), AppearanceState::appeared);
  EXPECT_EQ(s.screen->view()->superview(), s.window);

  // Two buttons side by side, cancel on the left, destructive in red.
  auto left = s.button(*alert, "Keep");
  auto right = s.button(*alert, "Delete");
  ASSERT_TRUE(left && right);
  EXPECT_LT(s.frameOnScreen(*left).x(), s.frameOnScreen(*right).x());
  EXPECT_EQ(s.frameOnScreen(*left).y(), s.frameOnScreen(*right).y());
  EXPECT_EQ(right->currentTitleColor(), Color::systemRed());
  EXPECT_EQ(s.frameOnScreen(*left).width(), AlertController::kAlertWidth / 2);

  s.tap(*right);
  s.tap(*left);              // too late: the first tap is acted on alone
  EXPECT_TRUE(ran.empty());  // not before the alert has gone
  s.advance(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"Delete"}));
  EXPECT_FALSE(alert->view()->superview());
}

TEST(AlertControllerTest, ThreeActionsStackWithCancelLast) {
  AlertStage s;
  auto alert = AlertController::make("Units", std::nullopt, AlertControllerStyle::alert);
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
  alert->addAction(AlertAction::make("kg", AlertActionStyle::defaultStyle));
  alert->addAction(AlertAction::make("lb", AlertActionStyle::defaultStyle));
  core::LogCapture log;
  alert->addAction(AlertAction::make("Also cancel", AlertActionStyle::cancel));
  EXPECT_EQ(alert->actions().size(), 3u);
  EXPECT_TRUE(log.contains("at most one cancel action"));
  s.screen->present(alert, false);
  s.advance(0);
  double kg = s.frameOnScreen(*s.button(*alert, "kg")).y();
  double lb = s.frameOnScreen(*s.button(*alert, "lb")).y();
  double cancel = s.frameOnScreen(*s.button(*alert, "Cancel")).y();
  EXPECT_LT(kg, lb);
  EXPECT_LT(lb, cancel);
}

TEST(AlertControllerTest, ATapBesideAnActionSheetIsItsCancel) {
  AlertStage s;
  std::vector<std::string> ran;
  auto sheet =
      AlertController::make(std::nullopt, "Share the reading", AlertControllerStyle::actionSheet);
  sheet->addAction(AlertAction::make("Save image", AlertActionStyle::defaultStyle,
                                     [&](AlertAction&) { ran.push_back("save"); }));
  sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel,
                                     [&](AlertAction&) { ran.push_back("cancel"); }));
  s.screen->present(sheet, true);
  s.advance(1);
  Rect save = s.frameOnScreen(*s.button(*sheet, "Save image"));
  Rect cancel = s.frameOnScreen(*s.button(*sheet, "Cancel"));
  double screenBottom = Screen::main().bounds().height();
  EXPECT_LT(save.maxY(), cancel.minY());  // cancel apart, below
  EXPECT_LE(cancel.maxY(), screenBottom - Screen::main().safeAreaInsets().bottom);
  s.tap(Point{200, 100});
  s.advance(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(s.screen->presentedViewController());
}

TEST(AlertControllerTest, ADisabledActionIgnoresTaps) {
  AlertStage s;
  int ran = 0;
  auto alert = AlertController::make("Save?", std::nullopt, AlertControllerStyle::alert);
  auto save =
      AlertAction::make("Save", AlertActionStyle::defaultStyle, [&](AlertAction&) { ++ran; });
  alert->addAction(save);
  save->setEnabled(false);
  s.screen->present(alert, false);
  s.advance(0);
  s.tap(*s.button(*alert, "Save"));
  s.advance(1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(s.screen->presentedViewController(), alert);
  save->setEnabled(true);
  s.tap(*s.button(*alert, "Save"));
  s.advance(1);
  EXPECT_EQ(ran, 1);
}

TEST(AlertControllerTest, TextFieldsTakeTheKeyboardAndTheHandlerReadsThem) {
  AlertStage s;
  Keyboard::shared().reset();
  std::string entered;
  int configured = 0;
  auto alert =
      AlertController::make("Name this reading", std::nullopt, AlertControllerStyle::alert);
  alert->addTextField([&](TextField& f) {
    ++configured;
    f.setPlaceholder("Name");
  });
  std::weak_ptr<AlertController> weak = alert;
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
  alert->addAction(
      AlertAction::make("Save", AlertActionStyle::defaultStyle, [&, weak](AlertAction&) {
        if (auto a = weak.lock()) entered = a->textFields().front()->text();
      }));
  EXPECT_EQ(configured, 1);
  s.screen->present(alert, true);
  s.advance(1);
  auto field = alert->textFields().front();
  EXPECT_TRUE(field->isFirstResponder());
  ASSERT_TRUE(Keyboard::shared().isVisible());
  Rect fieldAt = s.frameOnScreen(*field);
  Rect saveAt = s.frameOnScreen(*s.button(*alert, "Save"));
  // Under the title, over the buttons, and all of it above the keyboard.
  EXPECT_GT(fieldAt.minY(), s.frameOnScreen(*alert->view()).minY());
  EXPECT_LE(fieldAt.maxY(), saveAt.minY());
  EXPECT_LE(saveAt.maxY(), Keyboard::shared().frame().minY());
  EXPECT_TRUE(typeIntoFirstResponder("Morning"));
  s.tap(*s.button(*alert, "Save"));
  s.advance(1);
  EXPECT_EQ(entered, "Morning");
  EXPECT_FALSE(field->isFirstResponder());

  core::LogCapture log;
  auto sheet = AlertController::make("Share", std::nullopt, AlertControllerStyle::actionSheet);
  sheet->addTextField();
  EXPECT_TRUE(sheet->textFields().empty());
  EXPECT_TRUE(log.contains("not in action sheets"));
}

}  // namespace
}  // namespace views
