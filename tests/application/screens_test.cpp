// The start-up screens as drawn: each is written to <build>/screens/ for a look and checked at a
// few points where the drawing itself is the behaviour.

#include <filesystem>
#include <string>
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include "application/my_tabbar_view_controller.h"
#include "onboarding/first_guide_view_controller.h"
#include "platform/shell/compositor.h"
#include "tests/basics/app_state_fixture.h"

namespace {

class ScreensTest : public app_testing::AppStateFixture {
 protected:
  const gfx::Bitmap& shoot(const std::string& name) {
    const gfx::Bitmap& shot = compositor.render(2);
    const auto dir = std::filesystem::temp_directory_path() / "screens";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shell::writeScreenshot(shot, (dir / (name + ".png")).string()));
    return shot;
  }
  shell::Compositor compositor;
};

const views::Color kWhite = views::Color::white();
const views::Color kGrey = views::Color::rgb255(246, 246, 246);

TEST_F(ScreensTest, LaunchScreenWelcomeGuideAndTheTabBarOnHome) {
  Tavrillon_Key_QX::openGuideABKey.set("open_guide_original_111");
  state()->showLaunch();
  advance(1);
  const auto& launch = shoot("launch");
  EXPECT_EQ(launch.colorAt({10, 400}), kWhite);

  advance(3);
  ASSERT_EQ(topName(main), "Tavrillon_FirstGuideViewController");
  const auto& guide = shoot("welcome_guide");
  auto start =
      std::dynamic_pointer_cast<Tavrillon_FirstGuideViewController>(top(main))->qxs_mainBtn;
  const auto centre = start->convertPointTo(start->bounds().center(), nullptr);
  EXPECT_EQ(guide.colorAt({centre.x - 100, centre.y}), views::Color::rgb255(255, 66, 78));
  // The grey notice box ends 95 points above Start.
  const double noticeBottom = start->convertPointTo({0, 0}, nullptr).y - 95;
  EXPECT_EQ(guide.colorAt({24, noticeBottom - 8}), kGrey);

  // Start leads to the first measurement, above the tab bar.
  tap(*start);
  advance(1);
  ASSERT_EQ(topName(main), "Tavrillon_AddHeartViewController");
  const auto& measuring = shoot("first_measurement");
  EXPECT_EQ(measuring.colorAt({10, 400}), kGrey);
  EXPECT_EQ(measuring.colorAt({10, main->bounds().height() - 40}), kGrey);  // no tab bar

  // Past the first measurement, as at every later start.
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  Tavrillon_All_QX::resetSharedForTesting();
  main->setRootViewController(nullptr);
  state()->qxs_windows = {main, overlay};
  state()->showLaunch();
  advance(4);
  ASSERT_EQ(topName(main), "Tavrillon_HomeViewController");
  closeRatingPrompt();
  const auto& home = shoot("tab_bar_home");
  const double height = main->bounds().height();
  EXPECT_EQ(home.colorAt({10, height - 40}), kWhite);      // the panel
  EXPECT_EQ(home.colorAt({10, height - 100 + 8}), kGrey);  // the strip above it is clear
  EXPECT_EQ(home.colorAt({10, 400}), kGrey);
}

}  // namespace
