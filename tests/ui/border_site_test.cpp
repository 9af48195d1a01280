/*
 * Border lines are switched on along the edges of a view by a bit mask, then fetched per edge and
 * measured. The tests pin down how margins and thickness place a line, that asking again reuses
 * what exists, and that border data does not outlast its view for long. Frames are read through
 * lineFrame(), which lays out the tree first so that changed margins have taken effect.
 */
#include "ui/border_site.h"

#include <gtest/gtest.h>

#include "platform/views/testing/view_tree.h"

namespace {

using views::Rect;

class BorderSiteTest : public ::testing::Test {
 protected:
  BorderSiteTest() {
    // The offset of 10 shows that line frames are relative to the view: the left line is expected
    // at x 3, not 13.
    view->setFrame({{10, 10}, {100, 50}});
    tree.add(view);
  }
  Rect lineFrame(const std::shared_ptr<QJBorderSite>& site) {
    tree.layout();
    return site->borderLine()->frame();
  }

  views::testing::ViewTree tree;
  std::shared_ptr<views::View> view = views::View::make();
};

TEST_F(BorderSiteTest, EachEdgeGetsALineInsideItsMargins) {
  showBorderSite(
      *view, QJBorderSite::top | QJBorderSite::left | QJBorderSite::bottom | QJBorderSite::right);
  const std::shared_ptr<QJBorderSite> sites[] = {topBorder(*view), leftBorder(*view),
                                                 bottomBorder(*view), rightBorder(*view)};
  for (const auto& site : sites) {
    ASSERT_TRUE(site);
    site->setTopMargin(2);
    site->setLeftMargin(3);
    site->setBottomMargin(4);
    site->setRightMargin(5);
  }
  sites[2]->setBorderSize(2);
  EXPECT_TRUE(sites[0]->sizeWithHeight);
  EXPECT_FALSE(sites[1]->sizeWithHeight);
  // Width is 100 - 3 - 5 = 92 and side height 50 - 2 - 4 = 44. The bottom line, 2 thick, starts at
  // 50 - 4 - 2 = 44; the right one at 100 - 5 - 1 = 94.
  EXPECT_EQ(lineFrame(sites[0]), (Rect{{3, 2}, {92, 1}}));
  EXPECT_EQ(lineFrame(sites[1]), (Rect{{3, 2}, {1, 44}}));
  EXPECT_EQ(lineFrame(sites[2]), (Rect{{3, 44}, {92, 2}}));
  EXPECT_EQ(lineFrame(sites[3]), (Rect{{94, 2}, {1, 44}}));
  EXPECT_EQ(sites[0]->borderLine()->backgroundColor(), views::Color::white(0.8));

  // The lines follow the view.
  view->setFrame({{0, 0}, {200, 80}});
  EXPECT_EQ(lineFrame(sites[2]), (Rect{{3, 74}, {192, 2}}));
}

TEST_F(BorderSiteTest, ShowingAgainReusesTheLineAndAZeroMaskHidesIt) {
  showBorderSite(*view, QJBorderSite::top);
  auto site = topBorder(*view);
  ASSERT_TRUE(site);
  showBorderSite(*view, QJBorderSite::top);
  EXPECT_EQ(topBorder(*view), site);
  EXPECT_EQ(view->subviews().size(), 1u);
  EXPECT_FALSE(leftBorder(*view));

  // A zero mask hides the line without removing it, so the subview count stays at 1 and the same
  // site comes back later.
  showBorderSite(*view, 0);
  EXPECT_EQ(topBorder(*view), site);
  EXPECT_TRUE(site->borderLine()->isHidden());
  EXPECT_EQ(view->subviews().size(), 1u);
  showBorderSite(*view, QJBorderSite::top | QJBorderSite::bottom);
  EXPECT_FALSE(site->borderLine()->isHidden());
  // Two subviews: the reused top line and one new bottom line.
  EXPECT_EQ(view->subviews().size(), 2u);
}

TEST_F(BorderSiteTest, SitesLiveAsLongAsTheirView) {
  std::weak_ptr<QJBorderSite> site;
  {
    auto other = views::View::make({{0, 0}, {10, 10}});
    showBorderSite(*other, QJBorderSite::left);
    site = leftBorder(*other);
    ASSERT_FALSE(site.expired());
  }
  // Kept beside the view: dropped once another view's sites are set.
  auto next = views::View::make();
  showBorderSite(*next, QJBorderSite::right);
  EXPECT_TRUE(site.expired());
  // The new view may occupy the freed view's address, and must not inherit its left border.
  EXPECT_FALSE(leftBorder(*next));
}

}  // namespace
