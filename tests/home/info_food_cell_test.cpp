#include "home/info_food_cell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basics/screen_metrics.h"
#include "home/info_food_alert_view.h"
#include "home/info_view_controller.h"
#include "platform/views/device_profile.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/render.h"
#include "platform/views/testing/view_tree.h"
#include "tav_build_paths.h"
#include "tests/basics/app_state_fixture.h"

namespace {

// The info tab's strip as the tab shows it, in the main window of the app state on the 402-point
// phone; pop-ups go onto that window.
class InfoFoodStripTest : public app_testing::AppStateFixture {
 protected:
  InfoFoodStripTest() {
    screen = std::make_shared<Tavrillon_InfoViewController>();
    navigation = views::NavigationController::make(screen);
    navigation->setNavigationBarHidden(true);
    main->setRootViewController(navigation);
    advance(0);
    strip = std::dynamic_pointer_cast<Tavrillon_InfoFoodCell>(screen->infoCV->cellForItem({0, 0}));
  }

  std::shared_ptr<Tavrillon_InfoFoodCellItem> tile(int item) const {
    return std::dynamic_pointer_cast<Tavrillon_InfoFoodCellItem>(
        strip->qxs_collectionView->cellForItem({0, item}));
  }
  // Scrolls the strip to the tile and taps it as a finger does.
  void tapTile(int item) {
    strip->qxs_collectionView->scrollToItem({0, item}, views::ScrollPosition::centeredHorizontally,
                                            false);
    advance(0);
    auto t = tile(item);
    ASSERT_TRUE(t) << item;
    tap(*t);
  }
  std::vector<std::shared_ptr<Tavrillon_InfoFood_AlertView>> popUps() const {
    std::vector<std::shared_ptr<Tavrillon_InfoFood_AlertView>> out;
    for (const auto& v : main->subviews())
      if (auto p = std::dynamic_pointer_cast<Tavrillon_InfoFood_AlertView>(v)) out.push_back(p);
    return out;
  }
  void tapAt(views::Point p) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
  }

  std::shared_ptr<Tavrillon_InfoViewController> screen;
  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<Tavrillon_InfoFoodCell> strip;
};

TEST_F(InfoFoodStripTest, EightFoodsInOrderWithTheirCategoriesAndPictures) {
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->qxs_collectionView->frame(), strip->bounds());
  EXPECT_EQ(strip->bounds().size, (gfx::Size{402, 228}));
  ASSERT_EQ(strip->qxs_collectionView->numberOfItemsInSection(0), 8);
  struct Want {
    const char* name;
    const char* category;
    const char* image;
  };
  const Want want[] = {
      {"Chicken", "Protein", "qxs_foodInfo_chickenbreast"},
      {"Salmon", "Protein", "qxs_foodInfo_salmon"},
      {"Sweet potato", "Vegetable", "qxs_foodInfo_SweetPotato"},
      {"Almonds", "Cereals", "qxs_foodInfo_almonds"},
      {"Walnut", "Cereals", "qxs_foodInfo_walnuts"},
      {"Wheat bread", "Cereals", "qxs_foodInfo_wholemealbread"},
      {"Oat", "Cereals", "qxs_foodInfo_oats"},
      {"Spinach", "Vegetable", "qxs_foodInfo_spinach"},
  };
  // Eight tiles of 200 with 16 between them and 16 at either end.
  EXPECT_EQ(strip->qxs_collectionView->contentSize().width, 8 * 200 + 7 * 16 + 2 * 16);
  for (int item = 0; item < 8; ++item) {
    SCOPED_TRACE(item);
    strip->qxs_collectionView->scrollToItem({0, item}, views::ScrollPosition::centeredHorizontally,
                                            false);
    advance(0);
    auto t = tile(item);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->frame(), (gfx::Rect{16 + item * 216.0, 0, 200, 228}));
    EXPECT_EQ(t->qxs_titleLB->text(), want[item].name);
    EXPECT_EQ(t->qxs_descLB->text(), want[item].category);
    EXPECT_EQ(t->qxs_imageView->image(), gfx::Image::named(want[item].image));
    EXPECT_TRUE(t->qxs_imageView->image()) << "no picture";
    EXPECT_EQ(t->qxs_imageView->frame(), (gfx::Rect{0, 0, 200, 171}));
    EXPECT_EQ(t->qxs_titleLB->frame().minY(), 171 + 6);
    EXPECT_EQ(t->qxs_descLB->frame().minY(), 171 + 6 + 24);
  }
}

// The category keeps 14 points on the narrower phone, where the rest of the tile shrinks with the
// screen.
TEST(InfoFoodTile, TheCategoryKeepsItsSizeOnEveryScreenWidth) {
  struct Case {
    const char* phone;
    double scale;
  };
  for (const Case c : {Case{"notch", 1}, Case{"classic", 402.0 / 375}}) {
    SCOPED_TRACE(c.phone);
    std::string error;
    auto profile = views::DeviceProfile::parse(c.phone, error);
    ASSERT_TRUE(profile) << error;
    views::DeviceProfile::setCurrent(*profile);
    Tavrillon_ScreenMetrics::resetShared();
    {
      views::testing::ViewTree tree(profile->screenSize);
      auto tile = std::make_shared<Tavrillon_InfoFoodCellItem>(
          gfx::Rect{0, 0, 200 / c.scale, 228 / c.scale});
      tree.add(tile);
      tile->configure(Tavrillon_InfoFoodType::qxs_almonds);
      tree.layout();
      EXPECT_EQ(tile->qxs_descLB->font().pointSize(), 14);
      EXPECT_DOUBLE_EQ(tile->qxs_titleLB->font().pointSize(), 16 / c.scale);
      EXPECT_DOUBLE_EQ(tile->qxs_imageView->frame().height(), 171 / c.scale);
      EXPECT_DOUBLE_EQ(tile->qxs_descLB->frame().height(), 22 / c.scale);
    }
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
  }
}

TEST_F(InfoFoodStripTest, OatOpensItsCardOverTheWholeScreenWithItsChipAndDescription) {
  tapTile(6);
  advance(1);
  EXPECT_EQ(tracked("click_food_info"), 1u);
  auto shown = popUps();
  ASSERT_EQ(shown.size(), 1u);
  const auto& alert = *shown.front();
  // On top of the window, above the tab bar and every screen.
  EXPECT_EQ(main->subviews().back().get(), &alert);
  EXPECT_EQ(alert.frame(), main->bounds());
  EXPECT_EQ(alert.backgroundColor(), gfx::Color::black().withAlpha(0.2));
  EXPECT_EQ(alert.qxs_titleLabel->text(), "Oat");
  EXPECT_EQ(alert.qxs_fruitsLabel->text(), "     Cereals     ");
  EXPECT_EQ(alert.qxs_descLabel->text(),
            "Oats are rich in beta-glucan, which helps lower cholesterol, control blood sugar, and "
            "provide lasting energy and a good sense of fullness.");
  EXPECT_EQ(alert.qxs_imageView->image(), gfx::Image::named("qxs_foodInfo_oats"));
  // The card has slid in and reaches 24 below the screen's bottom.
  const auto card = alert.qxs_alertContentView->frame();
  EXPECT_EQ(card, (gfx::Rect{0, main->bounds().height() + 24 - 570, 402, 570}));
  EXPECT_TRUE(alert.qxs_alertContentView->transform().isIdentity());
  EXPECT_EQ(alert.qxs_closeClearView->frame(), (gfx::Rect{0, 0, 402, card.minY()}));
  EXPECT_EQ(alert.qxs_imageView->frame(), (gfx::Rect{24, 28, 354, 266}));

  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(views::renderToPNG(main->layer(), 2, (dir / "info_food_oat.png").string(),
                                 views::Color::black()));
}

// The card starts below the screen and slides up in 0.3 s.
TEST_F(InfoFoodStripTest, TheCardSlidesUpFromBelow) {
  tapTile(0);
  auto shown = popUps();
  ASSERT_EQ(shown.size(), 1u);
  const auto& card = *shown.front()->qxs_alertContentView;
  // The tap's own lift took 0.05 s of the slide.
  EXPECT_GT(card.layer().presentation()->transform().ty, 0);
  advance(0.3);
  EXPECT_TRUE(card.transform().isIdentity());
  EXPECT_EQ(card.layer().presentation()->transform().ty, 0);
}

// A tap on the card keeps the pop-up; a tap above it closes it at once, with no closing slide.
TEST_F(InfoFoodStripTest, ATapOnTheCardKeepsItATapAboveClosesItAtOnce) {
  tapTile(3);
  advance(1);
  auto shown = popUps();
  ASSERT_EQ(shown.size(), 1u);
  std::weak_ptr<Tavrillon_InfoFood_AlertView> weak = shown.front();
  int completions = 0;
  shown.front()->complete = [&completions] { ++completions; };
  const auto card = shown.front()->qxs_alertContentView->frame();
  shown.clear();

  for (const views::Point p :
       {views::Point{201, card.minY() + 100}, views::Point{201, card.minY() + 400},
        views::Point{30, main->bounds().height() - 10}}) {
    tapAt(p);
    advance(1);
    EXPECT_EQ(popUps().size(), 1u) << p.x << "," << p.y;
  }
  EXPECT_EQ(completions, 0);

  tapAt({201, card.minY() - 40});
  EXPECT_TRUE(popUps().empty());
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(completions, 1);
  // Nothing underneath heard the tap.
  advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(tracked("click_food_info"), 1u);
}

// The window is the pop-up's only owner; closing removes it from there inside its own handler,
// which still runs its completion, with the pop-up alive until the handler returns.
TEST_F(InfoFoodStripTest, ClosingKeepsThePopUpAliveUntilItsHandlerReturns) {
  auto made = Tavrillon_InfoFood_AlertView::make(main->bounds());
  made->configure(Tavrillon_InfoFoodType::qxs_spinach);
  main->addSubview(made);
  std::weak_ptr<Tavrillon_InfoFood_AlertView> weak = made;
  Tavrillon_InfoFood_AlertView* raw = made.get();
  made.reset();
  bool aliveInCompletion = false;
  raw->complete = [&] { aliveInCompletion = !weak.expired() && raw->superview() == nullptr; };
  raw->qxs_closeClearViewClick();
  EXPECT_TRUE(aliveInCompletion);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(popUps().empty());
}

// With no window to put it on, the tap is still counted and nothing shows.
TEST_F(InfoFoodStripTest, WithNoWindowTheTapIsCountedAndNothingShows) {
  state()->qxs_windows.clear();
  tapTile(1);
  advance(1);
  EXPECT_EQ(tracked("click_food_info"), 1u);
  EXPECT_TRUE(popUps().empty());
  for (const auto& v : overlay->subviews())
    EXPECT_EQ(std::dynamic_pointer_cast<Tavrillon_InfoFood_AlertView>(v), nullptr);
}

}  // namespace
