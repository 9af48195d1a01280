/*
 * Drives the launch screen by moving time on with advance, and checks when its completion runs,
 * when the logo stops and how the screen is laid out. startAnimation arms a completion for a later
 * moment; a second call replaces it, and stopAnimation or the release of the screen cancels it.
 */
#include "application/launch_view_controller.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "basics/screen_metrics.h"
#include "tests/basics/app_state_fixture.h"

namespace {

class LaunchScreenTest : public app_testing::AppStateFixture {
 protected:
  std::shared_ptr<Tavrillon_LaunchViewController> launch =
      std::make_shared<Tavrillon_LaunchViewController>();
};

TEST_F(LaunchScreenTest, CompletionRunsOnceAfterTheConfiguredTimeAndASecondStartReplacesBoth) {
  struct Case {
    const char* name;
    std::optional<double> configured;
    std::optional<double> restartAt;  // a second startAnimation, seconds after the first
    double firesAt;                   // of the completion that runs, after the first start
    std::vector<int> ran;             // which completions ran
  };
  // The completion is due one full animation time after the latest start, with 4 seconds when
  // nothing is configured: 1.5 + 4 = 5.5, and 4.5 + 5 = 9.5.
  const Case cases[] = {
      {"default", std::nullopt, std::nullopt, 4.0, {1}},
      {"configured", 5.0, std::nullopt, 5.0, {1}},
      {"restarted", std::nullopt, 1.5, 5.5, {2}},
      {"restarted when configured", 5.0, 4.5, 9.5, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the screen is made and started; the empty optional stands for no configured
    // time, which gives the default.
    Tavrillon_Key_QX::animationTimeKey.set(c.configured);
    auto screen = std::make_shared<Tavrillon_LaunchViewController>();
    std::vector<int> ran;
    screen->startAnimation([&] { ran.push_back(1); });
    double elapsed = 0;
    if (c.restartAt) {
      advance(*c.restartAt);
      elapsed = *c.restartAt;
      screen->startAnimation([&] { ran.push_back(2); });
    }
    // Stops just short of the due moment. In the restarted case this adds 5.5 - 1.5 - 0.01 = 3.99
    // seconds, which passes the 4.0 at which the first completion would have run.
    advance(c.firesAt - elapsed - 0.01);
    EXPECT_TRUE(ran.empty());
    advance(0.01);
    EXPECT_EQ(ran, c.ran);
    // Leaves time for a replaced or repeated completion to show up.
    advance(20);
    EXPECT_EQ(ran, c.ran);
  }
}

TEST_F(LaunchScreenTest, TheLogoStopsDrawingOnceTheTimeIsUp) {
  main->setRootViewController(launch);
  advance(0);
  launch->startAnimation([] {});
  // The two checks stand at 3.9 and 4.1 seconds, on either side of the default 4.
  advance(3.9);
  EXPECT_TRUE(launch->qxs_app_myLogoAnimationView->isAnimationPlaying());
  advance(0.2);
  EXPECT_FALSE(launch->qxs_app_myLogoAnimationView->isAnimationPlaying());
}

TEST_F(LaunchScreenTest, AStoppedOrReleasedScreenRunsNothing) {
  int ran = 0;
  launch->startAnimation([&] { ++ran; });
  launch->stopAnimation();
  auto released = std::make_shared<Tavrillon_LaunchViewController>();
  released->startAnimation([&] { ++ran; });
  // Drops the test's only reference while the completion is still pending.
  released.reset();
  advance(10);
  EXPECT_EQ(ran, 0);
}

TEST_F(LaunchScreenTest, LayoutEventAndTrackingRequestWhenShown) {
  int alerts = 0;
  // Answers the tracking prompt at once with a refusal, and counts how often it is asked.
  sys::TrackingAuthorization::setPresenter(
      [&alerts](const sys::TrackingPrompt&, std::function<void(bool)> decide) {
        ++alerts;
        decide(false);
      });
  main->setRootViewController(launch);
  advance(0);
  EXPECT_EQ(tracked("start_page_show"), 1u);
  EXPECT_EQ(launch->view()->backgroundColor(), views::Color::white());

  ASSERT_NE(launch->qxs_app_myLogoAnimationView, nullptr);
  EXPECT_TRUE(launch->qxs_app_myLogoAnimationView->isAnimationPlaying());
  EXPECT_EQ(launch->qxs_app_myLogoAnimationView->loopMode(), views::LottieLoopMode::loop);
  auto artwork = launch->qxs_app_myLogoAnimationView->superview();
  const auto art = artwork->convertRectTo(artwork->bounds(), nullptr);
  // Centred in a width of 402, the 270-point square starts at x = 66.
  EXPECT_EQ(art, views::Rect((402 - 270) / 2.0, navigationBarHeight() + 110, 270, 270));
  EXPECT_EQ(launch->qxs_app_myLogoAnimationView->frame(), artwork->bounds());

  std::shared_ptr<views::Label> name;
  for (const auto& v : launch->view()->subviews()) {
    if (auto label = std::dynamic_pointer_cast<views::Label>(v)) name = label;
  }
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Tavrillon");
  EXPECT_EQ(name->textColor(), views::Color::rgb255(15, 15, 26, 1));
  // The name lies over the artwork, with its lower edge 16 points above the artwork's.
  EXPECT_DOUBLE_EQ(name->frame().maxY(), art.maxY() - 16);
  EXPECT_DOUBLE_EQ(name->frame().midX(), 201);

  // The system's tracking alert about a second later.
  advance(0.99);
  EXPECT_EQ(alerts, 0);
  advance(0.01);
  EXPECT_EQ(alerts, 1);
}

}  // namespace
