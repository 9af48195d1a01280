/*
 * Screens sit on a navigation stack in the main window while back presses, pushes and application
 * notifications drive them. The checks cover three results: which screens get a bar, when back
 * presses bring up the rating prompt, and which hooks run. Most tests obtain their screen from
 * push() and then advance time, so that transitions have ended before anything is read. Back
 * presses are counted in the shared application state, which outlives a single screen.
 */
#include "ui/base_view_controller.h"

#include <memory>

#include <gtest/gtest.h>

#include "basics/screen_metrics.h"
#include "platform/views/application.h"
#include "tests/basics/app_state_fixture.h"
#include "ui/evaluate_alert_view.h"

namespace {

class CountingScreen : public Tavrillon_BaseViewController {
 public:
  void qxs_app_enter_background() override { ++backgrounds; }
  void qxs_app_enter_foreground() override { ++foregrounds; }
  int backgrounds = 0;
  int foregrounds = 0;
};

class BaseScreenTest : public app_testing::AppStateFixture {
 protected:
  // A root screen on a navigation stack shown in the main window.
  BaseScreenTest() {
    navigation = views::NavigationController::make(rootScreen);
    // As every stack of the application: its screens bring their own bar.
    navigation->setNavigationBarHidden(true);
    main->setRootViewController(navigation);
    advance(0);
  }

  std::shared_ptr<CountingScreen> push() {
    auto screen = std::make_shared<CountingScreen>();
    navigation->pushViewController(screen, false);
    advance(0.5);
    return screen;
  }
  // Matches by class name among the direct subviews of the main window, so a prompt nested deeper
  // would not be counted.
  std::size_t prompts() const {
    std::size_t n = 0;
    for (const auto& v : main->subviews())
      n += v->className() == std::string("Tavrillon_Evaluate_AlertView");
    return n;
  }

  std::shared_ptr<CountingScreen> rootScreen = std::make_shared<CountingScreen>();
  std::shared_ptr<views::NavigationController> navigation;
};

TEST_F(BaseScreenTest, OnlyScreensPushedSecondOrDeeperGetTheNavigationBar) {
  EXPECT_EQ(rootScreen->qxs_myNav, nullptr);
  EXPECT_EQ(rootScreen->view()->backgroundColor(), views::Color::rgb255(246, 246, 246, 1));

  auto second = push();
  ASSERT_NE(second->qxs_myNav, nullptr);
  const views::Rect bar = second->qxs_myNav->frame();
  EXPECT_EQ(bar, views::Rect(0, 0, 402, navigationBarHeight()));
  EXPECT_EQ(second->view()->subviews().back(), second->qxs_myNav);

  // Loading the view by hand leaves the missing stack as the only reason for having no bar.
  auto outside = std::make_shared<CountingScreen>();
  outside->loadViewIfNeeded();
  EXPECT_EQ(outside->qxs_myNav, nullptr);
}

TEST_F(BaseScreenTest, BackButtonPopsAndTheBarDoesNotKeepItsScreen) {
  std::weak_ptr<CountingScreen> weak;
  {
    // The inner scope drops the test's own reference; the weak pointer can then expire only if the
    // stack, bar and button have let go too.
    auto second = push();
    weak = second;
    tap(*second->qxs_myNav->qxs_myBackBtn);
  }
  advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_TRUE(weak.expired());
}

TEST_F(BaseScreenTest, SecondCountedBackOffersTheRatingPromptButNeverInTheFirstRun) {
  struct Case {
    std::int64_t coldCount;
    std::vector<std::size_t> promptsAfterEachBack;
  };
  // With a cold count of 2 the presses leave 0, 1 and 1 prompts: the second press adds it and the
  // third adds no other. With 1 none appears.
  const Case cases[] = {
      {1, {0, 0, 0}},
      {2, {0, 1, 1}},
      {7, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coldCount);
    Tavrillon_All_QX::resetSharedForTesting();
    // The window list is assigned after the reset, before any press could need a window for the
    // prompt.
    state()->qxs_windows = {main, overlay};
    for (const auto& v : main->subviews()) {
      if (v->className() == std::string("Tavrillon_Evaluate_AlertView")) v->removeFromSuperview();
    }
    Tavrillon_Key_QX::coldCountKey.set(c.coldCount);
    for (std::size_t expected : c.promptsAfterEachBack) {
      auto screen = push();
      // Not a tap: the prompt, once up, covers the bar.
      screen->qxs_myNav->qxs_myBackBtnClick();
      advance(1);
      EXPECT_EQ(prompts(), expected);
    }
    // In the first run the counter stays at 0, so presses there are not saved up for a later run.
    EXPECT_EQ(state()->qxs_AppMyScore_backCount, c.coldCount == 1 ? 0 : 3);
  }
}

TEST_F(BaseScreenTest, BackOutsideANavigationStackStillCounts) {
  Tavrillon_Key_QX::coldCountKey.set(2);
  auto loose = std::make_shared<CountingScreen>();
  loose->qxs_myBackBtnClick();
  loose->qxs_myBackBtnClick();
  EXPECT_EQ(state()->qxs_AppMyScore_backCount, 2);
  EXPECT_EQ(prompts(), 1u);
}

TEST_F(BaseScreenTest, HooksFollowTheApplicationNotificationsWhileTheScreenLives) {
  auto second = push();
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(views::kApplicationDidEnterBackgroundNotification);
  center.post(views::kApplicationWillEnterForegroundNotification);
  // Posting this one twice gives the two hooks different totals, 1 and 2, so swapped registrations
  // would show.
  center.post(views::kApplicationWillEnterForegroundNotification);
  EXPECT_EQ(second->backgrounds, 1);
  EXPECT_EQ(second->foregrounds, 2);

  // Released screens hear nothing (and nothing dangles).
  std::weak_ptr<CountingScreen> weak = second;
  navigation->popViewController(false);
  second.reset();
  advance(1);
  ASSERT_TRUE(weak.expired());
  center.post(views::kApplicationDidEnterBackgroundNotification);
}

}  // namespace
