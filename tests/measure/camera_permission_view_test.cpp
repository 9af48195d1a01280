/*
 * Checks the layout of the camera permission page on two phone profiles and what its close button
 * does. Where a profile matters, useProfile() runs before the tree is built and the page shown,
 * since the page's layout and the expected numbers both follow the current profile. The profile,
 * the screen metrics and the application are shared by the whole process, so the fixture resets
 * them after each test.
 */
#include "measure/camera_permission_view.h"

#include <gtest/gtest.h>

#include <string>

#include "basics/screen_metrics.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/testing/view_tree.h"
#include "tests/basics/app_home.h"

namespace {

class PermissionPageTest : public ::testing::Test {
 protected:
  ~PermissionPageTest() override {
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
    views::Application::resetShared();
  }
  // The page on a phone of the named profile, laid out over the whole screen.
  std::shared_ptr<Tavrillon_CameraPermissionView> show(views::testing::ViewTree& tree) {
    auto page = Tavrillon_CameraPermissionView::make(tree.root()->bounds());
    tree.add(page);
    tree.layout();
    return page;
  }
  static void useProfile(const char* name) {
    std::string error;
    auto profile = views::DeviceProfile::parse(name, error);
    ASSERT_TRUE(profile) << error;
    views::DeviceProfile::setCurrent(*profile);
    // Dropped so that the next use works the metrics out for the new profile.
    Tavrillon_ScreenMetrics::resetShared();
  }

  app_testing::AppHome home;
};

TEST_F(PermissionPageTest, GapsFollowTheNotchAndTheTopFollowsTheUnscaledBar) {
  struct Case {
    const char* profile;
    views::Size screen;
    double animationGap;
    double buttonGap;
  };
  for (const auto& c : {Case{"notch", {402, 874}, 42, 82}, Case{"classic", {375, 667}, 30, 20}}) {
    SCOPED_TRACE(c.profile);
    useProfile(c.profile);
    views::testing::ViewTree tree(c.screen);
    auto page = show(tree);
    // Expected lengths are the design values divided by this scale, while the bar height is used
    // as it is: the settings button is 354 / s wide, the title starts at the bar height plus 2.
    const double s = layoutScale();
    EXPECT_EQ(isNotchPhone(), std::string(c.profile) == "notch");
    const auto close = page->closeButton->frame();
    EXPECT_NEAR(close.minY(), navigationBarHeight() - 44, 1e-6);
    EXPECT_NEAR(close.minX(), 16 / s, 1e-6);
    EXPECT_NEAR(close.width(), 44 / s, 1e-6);
    EXPECT_NEAR(page->titleLabel->frame().minY(), navigationBarHeight() + 2, 1e-6);
    // Measured from edge to edge, so the height of the explanation text does not matter.
    EXPECT_NEAR(page->guideAnimation->frame().minY() - page->explanationLabel->frame().maxY(),
                c.animationGap / s, 1e-6);
    EXPECT_NEAR(page->settingsButton->frame().minY() - page->guideAnimation->frame().maxY(),
                c.buttonGap / s, 1e-6);
    EXPECT_NEAR(page->settingsButton->frame().width(), 354 / s, 1e-6);
    EXPECT_TRUE(page->guideAnimation->animation());
    EXPECT_TRUE(page->guideAnimation->isAnimationPlaying());
    EXPECT_EQ(page->settingsButton->currentTitle(), std::optional<std::string>("Go to settings"));
  }
}

TEST_F(PermissionPageTest, CloseRunsTheOwnersBlockAndNothingWithoutOne) {
  views::testing::ViewTree tree;
  auto page = show(tree);
  // No block is set yet; calling an empty std::function would throw, so the page has to check
  // first.
  tree.tap(*page->closeButton);
  EXPECT_EQ(page->superview(), tree.root());
  int closed = 0;
  page->qxs_backClickBlock = [&] { ++closed; };
  tree.tap(*page->closeButton);
  EXPECT_EQ(closed, 1);
  // The owner removes the page, never the page itself.
  EXPECT_EQ(page->superview(), tree.root());
}

}  // namespace
