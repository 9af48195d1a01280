/*
 * Runs goToFirstHeartTest once per row of a table that varies the stored first-time flag, the
 * registered windows and the starting stack. Each row sets up its state, hands over, lets half a
 * second pass and compares the resulting stack, flag, sounds and window root. Whatever the row,
 * the flag must end up false and one tap must sound.
 */
#include "onboarding/guide_hand_over.h"

#include <optional>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "measure/add_heart_view_controller.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;

class HandOverTest : public GuideFixture {};

TEST_F(HandOverTest, LaysTheMeasuringScreenOverTheStackOnlyTheFirstTimeAndShowsTheRoot) {
  struct Case {
    const char* name;
    std::optional<bool> flag;  // nullopt: never written
    bool windows;
    bool alreadyPushed;  // a screen above the tab bar before the hand-over
    std::vector<std::string> stack;
  };
  const std::string tabs = "Tavrillon_MyTabbarViewController";
  const std::string measuring = "Tavrillon_AddHeartViewController";
  const std::string other = "ViewController";
  const Case cases[] = {
      {"absent", std::nullopt, true, false, {tabs, measuring}},
      {"true", true, true, false, {tabs, measuring}},
      {"false", false, true, false, {tabs}},
      {"true, pushed", true, true, true, {tabs, other, measuring}},
      {"false, pushed", false, true, true, {tabs, other}},
      {"true, no windows", true, false, false, {tabs, measuring}},
      {"false, no windows", false, false, false, {tabs}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the shared state is dropped first to keep screens pushed in
    // one row out of the next row's stack.
    Tavrillon_All_QX::resetSharedForTesting();
    state()->qxs_windows =
        c.windows ? std::vector{main, overlay} : std::vector<std::shared_ptr<views::Window>>{};
    auto guide = std::make_shared<views::ViewController>();
    main->setRootViewController(guide);
    // An absent flag acts like true: both end in tabs plus measuring, and a stored false leaves
    // the measuring screen out.
    Tavrillon_Key_QX::isFirstHeartKey.set(c.flag);
    if (c.alreadyPushed) {
      state()->rootNavigationController()->pushViewController(
          std::make_shared<views::ViewController>(), false);
    }
    // Zeroed after the setup, so the single tap expected below belongs to the hand-over alone.
    sys::SystemSound::resetCounts();

    goToFirstHeartTest();
    advance(0.5);

    const auto navigation = state()->rootNavigationController();
    EXPECT_EQ(stackNames(*navigation), c.stack);
    EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(sys::SystemSound::playCounts().size(), 1u);
    if (c.windows) {
      EXPECT_EQ(main->rootViewController(), navigation);
    } else {
      // With no window registered the hand-over cannot replace the root, yet the stack and flag
      // still change.
      EXPECT_EQ(main->rootViewController(), guide);
    }
    if (c.stack.back() == measuring) {
      auto screen = std::dynamic_pointer_cast<Tavrillon_AddHeartViewController>(
          navigation->topViewController());
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->qxs_source, "open");
      EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
    }
  }
}

}  // namespace
