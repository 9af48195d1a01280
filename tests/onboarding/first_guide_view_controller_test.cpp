/*
 * Puts the welcome page at the root of the main window on the fixture's virtual clock and checks
 * what it reports and where it places its artwork. The event tests load the page through showPage,
 * press the start button and read back the analytics events and the tap-sound count. The layout
 * test uses no window: it lays out the page's view directly, on one phone after the other.
 */
#include "onboarding/first_guide_view_controller.h"

#include <gtest/gtest.h>

#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;

class WelcomePageTest : public GuideFixture {
 protected:
  std::shared_ptr<Tavrillon_FirstGuideViewController> showPage() {
    auto page = std::make_shared<Tavrillon_FirstGuideViewController>();
    main->setRootViewController(page);
    advance(0);
    return page;
  }
};

TEST_F(WelcomePageTest, LoadingSendsTheShowEventOnceAndStartSendsItsEventAndTheTapBeforeTheBlock) {
  auto page = showPage();
  EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"start_privacy_show"});
  EXPECT_EQ(eventParameters("start_privacy_show"), std::vector<core::Value>{core::Value()});

  std::vector<std::string> eventsAtBlock;
  std::int64_t tapsAtBlock = -1;
  int blocks = 0;
  // The block copies the events and taps as it runs, because values read after the tap could not
  // show which came first.
  page->qxs_mainBtn_toBlock = [&] {
    ++blocks;
    eventsAtBlock = analyticsEvents();
    tapsAtBlock = taps();
  };
  tap(*page->qxs_mainBtn);
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(eventsAtBlock, (std::vector<std::string>{"start_privacy_show", "start_privacy_click"}));
  EXPECT_EQ(tapsAtBlock, 1);
  EXPECT_EQ(taps(), 1);
}

TEST_F(WelcomePageTest, StartWithoutABlockOnlySendsTheEventAndSounds) {
  auto page = showPage();
  tap(*page->qxs_mainBtn);
  // Two seconds pass so that a delayed change of root would fail the check below.
  advance(2);
  EXPECT_EQ(analyticsEvents(),
            (std::vector<std::string>{"start_privacy_show", "start_privacy_click"}));
  EXPECT_EQ(taps(), 1);
  EXPECT_EQ(main->rootViewController(), page);
}

TEST_F(WelcomePageTest, TheArtworkSitsLowerOnAPhoneWithANotch) {
  struct Case {
    const char* phone;
    double designTop;
  };
  for (const Case c : {Case{"notch", 196}, Case{"classic", 140}}) {
    SCOPED_TRACE(c.phone);
    usePhone(c.phone);
    auto page = std::make_shared<Tavrillon_FirstGuideViewController>();
    page->view()->layoutIfNeeded();
    // Design lengths are divided by layoutScale(): at a scale of 2, the notch top of 196 would be
    // expected at 98.
    EXPECT_NEAR(page->qxs_iconView->frame().y(), c.designTop / layoutScale(), 1e-6);
    EXPECT_NEAR(page->qxs_iconView->frame().width(), 341 / layoutScale(), 1e-6);
    // Everything fits above the bottom of the screen, Start included.
    EXPECT_LE(page->qxs_mainBtn->frame().maxY(), page->view()->bounds().height());
  }
}

}  // namespace
