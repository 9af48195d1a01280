#include "ui/nav_view.h"

#include <gtest/gtest.h>

#include <string>

#include "basics/screen_metrics.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/device_profile.h"
#include "platform/views/testing/view_tree.h"
#include "tests/basics/phone.h"
#include "ui/view_extensions.h"

namespace {

class NavViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    views::DeviceProfile::resetCurrent();  // 402 points wide: layoutScale 1
    Tavrillon_ScreenMetrics::resetShared();
  }
  void TearDown() override { Tavrillon_ScreenMetrics::resetShared(); }
};

TEST_F(NavViewTest, BackButtonAndTitleSitOnTheBarsBottomEdge) {
  auto bar = Tavrillon_NavView::make({0, 0, 402, navigationBarHeight()});
  bar->layoutIfNeeded();
  const double barBottom = navigationBarHeight();
  auto inBar = [&](const views::View& v) { return v.convertRectTo(v.bounds(), bar.get()); };
  EXPECT_EQ(inBar(*bar->qxs_myBackBtn), views::Rect(16, barBottom - 48, 48, 48));
  // The title takes the bar from beside the back button to 16 before its end.
  EXPECT_EQ(inBar(*bar->qxs_titleLabel), views::Rect(76, barBottom - 44, 310, 44));
  EXPECT_FALSE(bar->backgroundColor());
}

// Long titles use the room up to the bar's end or a button there, shrink to at most 0.6 of their
// size, and only then are cut.
TEST_F(NavViewTest, ALongTitleTakesTheRoomToTheButtonsAndShrinksBeforeItIsCut) {
  struct Case {
    const char* title;
    bool questionButton;
    double minScale, maxScale;
    bool whole;
  };
  const Case cases[] = {
      {"Steps", false, 1, 1, true},
      {"Depression Self-Assessment", true, 0.6, 1, true},
      {"How to Manage Blood Sugar Fact Sheet", false, 0.6, 0.8, true},
      {"How to Manage Blood Sugar and Blood Pressure Together", false, 0.6, 0.6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto bar = Tavrillon_NavView::make({0, 0, 402, navigationBarHeight()});
    std::shared_ptr<views::Button> question;
    if (c.questionButton) question = bar->addQuestionButton([] {});
    bar->qxs_titleLabel->setText(c.title);
    bar->layoutIfNeeded();
    const auto& label = *bar->qxs_titleLabel;
    const views::Rect frame = label.convertRectTo(label.bounds(), bar.get());
    EXPECT_EQ(frame.minX(), 76);
    EXPECT_EQ(frame.maxX(), question ? question->frame().minX() - 8 : 402 - 16);
    const double scale = bar->qxs_titleLabel->displayedFontScale();
    EXPECT_GE(scale, c.minScale - 1e-9);
    EXPECT_LE(scale, c.maxScale + 1e-9);
    const double needed = gfx::TextLayout::measure(c.title, label.font()).width * scale;
    EXPECT_EQ(needed <= frame.width() + 0.5, c.whole) << needed << " in " << frame.width();
  }
}

// The self-test result screens title the bar with the test's name beside the question button.
TEST_F(NavViewTest, TheLongestSelfTestTitlesAreWholeOnBothPhones) {
  for (const char* phone : {"notch", "classic"}) {
    app_testing::usePhone(phone);
    for (const char* title :
         {"Self-Rating Anxiety Scale (SAS)", "Depression Self-Test for Older Adults"}) {
      SCOPED_TRACE(std::string(phone) + ": " + title);
      auto bar = Tavrillon_NavView::make({0, 0, views::DeviceProfile::current().screenSize.width,
                                      navigationBarHeight()});
      bar->addQuestionButton([] {});
      bar->qxs_titleLabel->setText(title);
      bar->layoutIfNeeded();
      EXPECT_TRUE(views::testing::showsWholeText(*bar->qxs_titleLabel));
    }
  }
}

TEST_F(NavViewTest, ABackTapRunsOnlyTheNewestBlockAndNothingBeforeOne) {
  auto bar = Tavrillon_NavView::make({0, 0, 402, 100});
  bar->qxs_myBackBtn->sendActions(views::control_event::touchUpInside);  // no block: nothing

  auto first = std::make_shared<int>(0);
  std::weak_ptr<int> firstAlive = first;
  int second = 0;
  bar->qxs_myBackBtnClickBlock = [first] { ++*first; };
  first.reset();
  bar->qxs_myBackBtnClickBlock = [&second, bar = std::weak_ptr<Tavrillon_NavView>(bar)] {
    ++second;
    // Replacing the block from inside it must not cut the running one short.
    if (auto b = bar.lock()) b->qxs_myBackBtnClickBlock = nullptr;
    ++second;
  };
  EXPECT_TRUE(firstAlive.expired());
  bar->qxs_myBackBtn->sendActions(views::control_event::touchUpInside);
  EXPECT_EQ(second, 2);
}

TEST(ViewExtensionsTest, RightAndBottomMoveWithoutResizing) {
  auto v = views::View::make({10, 20, 30, 40});
  setRight(*v, 100);
  setBottom(*v, 200);
  EXPECT_EQ(v->frame(), views::Rect(70, 160, 30, 40));
  setCenterX(*v, 0);
  EXPECT_EQ(v->frame(), views::Rect(-15, 160, 30, 40));
  v->setTag(7);
  addTapGesture(*v, 0, nullptr);
  EXPECT_EQ(v->tag(), 7);
  EXPECT_TRUE(v->isUserInteractionEnabled());
  EXPECT_EQ(v->gestureRecognizers().size(), 1u);
}

TEST(ScreenMetricsTest, BothDeviceProfiles) {
  struct Case {
    const char* profile;
    double layoutScale;
    bool notch;
  };
  for (const Case& c : {Case{"notch", 1.0, true}, Case{"classic", 402.0 / 375.0, false}}) {
    std::string error;
    auto profile = views::DeviceProfile::parse(c.profile, error);
    ASSERT_TRUE(profile) << error;
    views::DeviceProfile::setCurrent(*profile);
    Tavrillon_ScreenMetrics::resetShared();
    EXPECT_DOUBLE_EQ(layoutScale(), c.layoutScale) << c.profile;
    EXPECT_EQ(isNotchPhone(), c.notch) << c.profile;
    // No scene is connected in this process: no status bar.
    EXPECT_EQ(statusBarHeight(), 0) << c.profile;
    EXPECT_EQ(navigationBarHeight(), 44) << c.profile;
  }
  views::DeviceProfile::resetCurrent();
  Tavrillon_ScreenMetrics::resetShared();
}

}  // namespace
