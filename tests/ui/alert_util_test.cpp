#include "ui/alert_util.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Stands in for the key window's root screen: keeps what would be shown.
class AlertUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVAlertUtil::setPresenter([this](ZVAlert alert) { shown.push_back(std::move(alert)); });
  }
  void TearDown() override { ZVAlertUtil::setPresenter(nullptr); }

  const ZVAlert& only() {
    EXPECT_EQ(shown.size(), 1u);
    return shown.back();
  }

  std::vector<ZVAlert> shown;
};

using Style = ZVAlertActionStyle;

TEST_F(AlertUtilTest, ConfirmAlertHasOneCancelStyleButton) {
  int taps = 0;
  ZVAlertUtil::presentAlertViewWithTitle("Saved", "All done", "OK", [&] { ++taps; });
  const ZVAlert& alert = only();
  EXPECT_EQ(alert.title, "Saved");
  EXPECT_EQ(alert.message, "All done");
  EXPECT_EQ(alert.preferredStyle, ZVAlertStyle::alert);
  ASSERT_EQ(alert.actions.size(), 1u);
  EXPECT_EQ(alert.actions[0].title, "OK");
  EXPECT_EQ(alert.actions[0].style, Style::cancel);
  alert.actions[0].handler();
  EXPECT_EQ(taps, 1);

  // Without a handler the button still shows and a tap does nothing.
  ZVAlertUtil::presentAlertViewWithTitle(std::nullopt, std::nullopt, "OK", nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[1].title);
  EXPECT_FALSE(shown[1].actions[0].handler);
}

TEST_F(AlertUtilTest, TwoButtonAlertMarksTheCancelButtonOnlyWhenDistinct) {
  struct Case {
    bool distinct;
    Style cancelStyle;
  };
  for (const Case c : {Case{true, Style::cancel}, Case{false, Style::defaultStyle}}) {
    shown.clear();
    std::vector<std::string> taps;
    ZVAlertUtil::presentAlertViewWithTitle(
        "Delete?", "It cannot be undone", "Keep", "Delete", c.distinct,
        [&] { taps.push_back("cancel"); }, [&] { taps.push_back("confirm"); });
    const ZVAlert& alert = only();
    ASSERT_EQ(alert.actions.size(), 2u);
    EXPECT_EQ(alert.actions[0].title, "Keep");
    EXPECT_EQ(alert.actions[0].style, c.cancelStyle);
    EXPECT_EQ(alert.actions[1].title, "Delete");
    EXPECT_EQ(alert.actions[1].style, Style::defaultStyle);
    alert.actions[1].handler();
    alert.actions[0].handler();
    EXPECT_EQ(taps, (std::vector<std::string>{"confirm", "cancel"}));
  }
}

TEST_F(AlertUtilTest, ListAlertReportsTheTappedIndexAndTitle) {
  std::vector<std::pair<std::size_t, std::string>> taps;
  ZVAlertUtil::presentAlertWithTitle(
      "Unit", std::nullopt, {"kg", "lb", "st"}, ZVAlertStyle::actionSheet,
      [&](std::size_t i, const std::string& t) { taps.emplace_back(i, t); });
  const ZVAlert& alert = only();
  EXPECT_EQ(alert.preferredStyle, ZVAlertStyle::actionSheet);
  ASSERT_EQ(alert.actions.size(), 3u);
  for (const auto& action : alert.actions) EXPECT_EQ(action.style, Style::defaultStyle);
  alert.actions[2].handler();
  alert.actions[0].handler();
  EXPECT_EQ(taps, (std::vector<std::pair<std::size_t, std::string>>{{2, "st"}, {0, "kg"}}));

  shown.clear();
  ZVAlertUtil::presentAlertWithTitle("Nothing to pick", "", {}, ZVAlertStyle::alert, nullptr);
  EXPECT_TRUE(only().actions.empty());
}

TEST_F(AlertUtilTest, NothingIsShownWithoutARootScreen) {
  ZVAlertUtil::setPresenter(nullptr);
  ZVAlertUtil::presentAlertViewWithTitle("t", "m", "OK", nullptr);
  ZVAlertUtil::presentAlertWithTitle("t", "m", {"a"}, ZVAlertStyle::alert, nullptr);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
