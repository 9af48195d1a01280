/*
 * Checks a tab bar controller that hides the system bar and shows three buttons of its own in a
 * panel at the bottom. The fixture puts it on screen, closes the rating prompt and then starts to
 * count selection changes. The tests select by tap or by index and compare how the buttons look,
 * since both routes must leave them in the same state.
 */
#include "application/my_tabbar_view_controller.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/basics/app_state_fixture.h"

namespace {

class TabBarTest : public app_testing::AppStateFixture {
 protected:
  TabBarTest() {
    main->setRootViewController(tabs);
    advance(0);
    closeRatingPrompt();
    // Observed after the set-up, so that a selection made while loading is not counted.
    changes = tabs->observeSelectedIndex([this](int) { ++changeCount; });
  }

  struct Look {
    double iconSide;
    views::FontWeight weight;
    views::Color color;
    bool operator==(const Look&) const = default;
  };
  static constexpr Look kSelected{48, views::FontWeight::semibold,
                                  views::Color::rgb255(15, 15, 26, 1)};
  static constexpr Look kPlain{24, views::FontWeight::regular,
                               views::Color::rgb255(148, 148, 148, 1)};

  std::vector<Look> looks() {
    // Lets pending layout run first, because the icon width is read from the frame.
    advance(0);
    std::vector<Look> out;
    for (const auto& b : tabs->customButtons) {
      out.push_back({b->qxs_imageView->frame().width(), b->qxs_titleLabel->font().weight(),
                     b->qxs_titleLabel->textColor()});
    }
    return out;
  }

  std::shared_ptr<Tavrillon_MyTabbarViewController> tabs =
      std::make_shared<Tavrillon_MyTabbarViewController>();
  int changeCount = 0;
  // Declared last and therefore destroyed first, before the counter that its callback writes to.
  views::Observation changes;
};

TEST_F(TabBarTest, LoadingMarksTheInstallationAndBuildsThreeTabsUnderACustomBar) {
  EXPECT_EQ(Tavrillon_Key_QX::appStartupIndex(), 1);
  EXPECT_TRUE(tabs->tabBar()->isHidden());

  std::vector<std::string> screens, titles;
  for (const auto& c : tabs->viewControllers()) screens.emplace_back(c->className());
  for (const auto& b : tabs->customButtons) titles.push_back(b->qxs_titleLabel->text());
  EXPECT_EQ(screens, (std::vector<std::string>{"Tavrillon_HomeViewController",
                                               "Tavrillon_TestViewController",
                                               "Tavrillon_InfoViewController"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Measure", "Test", "Info"}));

  const double height = main->bounds().height();
  EXPECT_EQ(tabs->qxs_tabBarBGView->frame(), views::Rect(0, height - 100, 402, 100));
  // Shifted down by 16 inside a panel of the same height, so its lowest 16 points fall below the
  // window's edge.
  EXPECT_EQ(tabs->qxs_tabBarIMG->frame(), views::Rect(0, 16, 402, 100));
  EXPECT_EQ(tabs->qxs_tabBarIMG->backgroundColor(), views::Color::white());
  EXPECT_DOUBLE_EQ(tabs->qxs_tabBarIMG->layer().cornerRadius(), 24);
  // The buttons are 61 wide and 125.5 apart. The last one ends at 296 + 61 = 357, which leaves 45
  // on the right, the same as on the left.
  const double xs[] = {45, 170.5, 296};
  ASSERT_EQ(tabs->customButtons.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& b = tabs->customButtons[static_cast<std::size_t>(i)];
    EXPECT_EQ(b->frame(), views::Rect(xs[i], 0, 61, 100)) << i;
    EXPECT_EQ(b->tag(), i);
    EXPECT_EQ(b->superview(), tabs->qxs_tabBarBGView);
  }
  EXPECT_EQ(looks(), (std::vector<Look>{kSelected, kPlain, kPlain}));
  // The icon sits 52 above the bottom, the title 32 above it.
  const auto& first = tabs->customButtons[0];
  // The icon ends at 48 and the title runs from 52 to 68, so 4 points lie between them.
  EXPECT_DOUBLE_EQ(first->qxs_imageView->frame().maxY(), 100 - 52);
  EXPECT_DOUBLE_EQ(first->qxs_titleLabel->frame().maxY(), 100 - 32);
  EXPECT_DOUBLE_EQ(first->qxs_titleLabel->frame().height(), 16);
}

TEST_F(TabBarTest, TapsSelectTabsAndTheSelectedOneIgnoresThem) {
  tap(*tabs->customButtons[2]);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(changeCount, 1);
  EXPECT_EQ(looks(), (std::vector<Look>{kPlain, kPlain, kSelected}));
  EXPECT_EQ(tabs->customButtons[2]->qxs_imageView->image(), tabs->customButtons[2]->selectedImage);
  EXPECT_EQ(tabs->customButtons[0]->qxs_imageView->image(), tabs->customButtons[0]->nomalImage);

  // A tap on the selected tab must not notify observers either, so the count stays at 1.
  tap(*tabs->customButtons[2]);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(changeCount, 1);
  EXPECT_EQ(looks(), (std::vector<Look>{kPlain, kPlain, kSelected}));
}

TEST_F(TabBarTest, SelectingInCodeUpdatesTheButtonsAsATapDoes) {
  tabs->setSelectedIndex(1);
  EXPECT_EQ(looks(), (std::vector<Look>{kPlain, kSelected, kPlain}));
  EXPECT_EQ(topName(main), "Tavrillon_TestViewController");
}

TEST_F(TabBarTest, TheSelectionObservationDoesNotKeepTheTabBarAlive) {
  std::weak_ptr<Tavrillon_MyTabbarViewController> weak = tabs;
  // With the observation ended and the window's root cleared, the reset below gives up the last
  // reference held by the test. Anything that still kept the controller alive would stop the weak
  // pointer from expiring.
  changes.invalidate();
  main->setRootViewController(nullptr);
  tabs.reset();
  advance(1);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
