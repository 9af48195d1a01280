#include "selftests/test_view_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "selftests/test_item_cell.h"
#include "tests/selftests/self_test_fixture.h"

namespace {

class TestTabTest : public selftest_testing::SelfTestFixture {
 protected:
  // The tile group rows on screen, top to bottom.
  std::vector<std::shared_ptr<Tavrillon_TestCell>> groups() {
    std::vector<std::shared_ptr<Tavrillon_TestCell>> out;
    for (const auto& c : tab->collectionView->visibleCells())
      if (auto g = std::dynamic_pointer_cast<Tavrillon_TestCell>(c)) out.push_back(g);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a->frame().minY() < b->frame().minY(); });
    return out;
  }
  // A group's tiles, left to right.
  static std::vector<std::shared_ptr<Tavrillon_TestItemCell>> tiles(const Tavrillon_TestCell& g) {
    std::vector<std::shared_ptr<Tavrillon_TestItemCell>> out;
    for (const auto& c : g.qxs_collectionView->visibleCells())
      if (auto t = std::dynamic_pointer_cast<Tavrillon_TestItemCell>(c)) out.push_back(t);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
    return out;
  }
  static std::vector<std::string> tileTitles(const Tavrillon_TestCell& g) {
    std::vector<std::string> out;
    for (const auto& t : tiles(g)) out.push_back(t->qxs_titleLabel->text());
    return out;
  }
  // Scrolls the tab in small steps, as a finger does.
  void scrollTo(double y) {
    for (double at = tab->collectionView->contentOffset().y; at < y; at += 15) {
      tab->collectionView->setContentOffset({0, std::min(at + 15, y)});
      advance(1.0 / 60);
    }
    advance(0.2);
  }

  std::shared_ptr<Tavrillon_TestViewController> tab = showTestTab();
};

TEST_F(TestTabTest, LoadingTitlesTheTabReportsItOnceAndListsFourGroups) {
  EXPECT_EQ(tab->titleLabel->text(), "Test");
  EXPECT_EQ(eventParameters("test_page_show").size(), 1u);
  EXPECT_FALSE(tab->qxs_myNav);  // the root of its stack

  auto shown = groups();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0]->frame().size, (views::Size{370, 425}));
  EXPECT_EQ(shown[0]->qxs_titleLabel->text(), "Depression test");
  EXPECT_EQ(tileTitles(*shown[0]),
            (std::vector<std::string>{"Depression Self-Assessment",
                                      "Depression Self-Test for Older Adults"}));
  EXPECT_EQ(shown[1]->qxs_titleLabel->text(), "Insomnia test");
  EXPECT_EQ(shown[1]->frame().minY() - shown[0]->frame().maxY(), 20);

  // Coming back to the tab rebuilds it, without a second page event.
  tabs->setSelectedIndex(2);
  advance(0.5);
  tabs->setSelectedIndex(1);
  advance(0.5);
  EXPECT_EQ(eventParameters("test_page_show").size(), 1u);
  EXPECT_EQ(groups().front()->qxs_titleLabel->text(), "Depression test");
}

TEST_F(TestTabTest, AGroupOfOneHasAWideTileAndEveryRowKeepsItsTilesWhenScrolledIn) {
  auto shown = groups();
  ASSERT_GE(shown.size(), 2u);
  for (const auto& t : tiles(*shown[0])) EXPECT_EQ(t->frame().size, (views::Size{292, 406}));
  ASSERT_EQ(tiles(*shown[1]).size(), 1u);
  EXPECT_EQ(tiles(*shown[1])[0]->frame().size, (views::Size{338, 406}));
  EXPECT_EQ(tiles(*shown[1])[0]->qxs_statusView->qxs_titleLB->text(), "Insomnia");

  // Rows that come into view reuse the rows that left; each shows its own tiles.
  scrollTo(900);
  shown = groups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->qxs_titleLabel->text(), "Anxiety disorder self-assessment");
  EXPECT_EQ(tileTitles(*shown.back()), (std::vector<std::string>{"Self-Rating Anxiety Scale (SAS)",
                                                                 "Social Anxiety Self-Test"}));
  for (const auto& g : shown) EXPECT_FALSE(tileTitles(*g).empty()) << g->qxs_titleLabel->text();
}

TEST_F(TestTabTest, ATileOpensItsRunnerOnceHoweverQuicklyItIsTappedAgain) {
  auto first = tiles(*groups()[0]);
  ASSERT_EQ(first.size(), 2u);
  tap(*first[0]);
  // A second tap that reaches the tile before the runner covers it.
  groups()[0]->qxs_didSelectBlock(Tavrillon_TestType::Depression);
  advance(1);
  auto runner = onlyRunnerAboveTheRoot();
  ASSERT_TRUE(runner);
  EXPECT_EQ(runner->type, Tavrillon_TestType::Depression);
  const auto starts = eventParameters("click_test_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (core::Value{{"title", "Depression Self-Assessment"}}));

  // Back on the tab, a tile opens a runner again.
  runner->backAction();
  advance(1);
  tap(*tiles(*groups()[0])[0]);
  advance(1);
  EXPECT_EQ(stackNames().size(), 2u);
}

TEST(TestItemCell, AHeartAgeTileIsEmpty) {
  auto tile = std::make_shared<Tavrillon_TestItemCell>(views::Rect{0, 0, 292, 406});
  tile->configure(Tavrillon_TestType::Depression);
  EXPECT_TRUE(tile->qxs_imageView->image());
  EXPECT_EQ(tile->qxs_statusView->qxs_titleLB->text(), "Insomnia");
  tile->configure(Tavrillon_TestType::heart_age);
  EXPECT_FALSE(tile->qxs_imageView->image());
  EXPECT_EQ(tile->qxs_titleLabel->text(), "");
  EXPECT_EQ(tile->qxs_descLabel->text(), "");
  EXPECT_EQ(tile->qxs_statusView->qxs_titleLB->text(), "");
  EXPECT_FALSE(tile->qxs_statusView->qxs_iconIMG->image());
  EXPECT_FALSE(tile->qxs_mainBtn->isUserInteractionEnabled());
}

}  // namespace
