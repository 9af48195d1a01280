#include "selftests/test_view_controller.h"

#include <gtest/gtest.h>

#include "platform/views/render.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "selftests/test_item_cell.h"
#include "tests/selftests/self_test_fixture.h"

namespace {

class TestTabTest : public selftest_testing::SelfTestFixture {
 protected:
  // The tile group rows on screen, by row.
  std::vector<std::shared_ptr<Tavrillon_TestCell>> groups() {
    std::vector<std::shared_ptr<Tavrillon_TestCell>> out;
    auto cells = tab->collectionView->visibleCells();
    std::sort(cells.begin(), cells.end(),
              [](const auto& a, const auto& b) { return a->frame().minY() < b->frame().minY(); });
    for (const auto& c : cells)
      if (auto g = std::dynamic_pointer_cast<Tavrillon_TestCell>(c)) out.push_back(g);
    return out;
  }
  static std::vector<std::string> tileTitles(const Tavrillon_TestCell& group) {
    std::vector<std::string> out;
    auto cells = group.qxs_collectionView->visibleCells();
    std::sort(cells.begin(), cells.end(),
              [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
    for (const auto& c : cells)
      if (auto t = std::dynamic_pointer_cast<Tavrillon_TestItemCell>(c))
        out.push_back(t->qxs_titleLabel->text());
    return out;
  }

  std::shared_ptr<Tavrillon_TestViewController> tab = showTestTab();
};

TEST_F(TestTabTest, RowsKeepTheirTilesWhenScrolledIntoView) {
  auto shown = groups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(tileTitles(*shown[0]),
            (std::vector<std::string>{"Depression Self-Assessment",
                                      "Depression Self-Test for Older Adults"}));
  for (int y = 0; y <= 900; y += 15) {
    tab->collectionView->setContentOffset({0, double(y)});
    advance(1.0 / 60);
  }
  advance(0.5);
  shown = groups();
  ASSERT_FALSE(shown.empty());
  for (const auto& g : shown) {
    SCOPED_TRACE(g->qxs_titleLabel->text());
    EXPECT_FALSE(tileTitles(*g).empty());
    for (auto& c : g->qxs_collectionView->visibleCells())
      std::printf("tile %s frame %g %g %g %g offset %g %g\n", c->className(), c->frame().minX(),
                  c->frame().minY(), c->frame().width(), c->frame().height(),
                  g->qxs_collectionView->contentOffset().x,
                  g->qxs_collectionView->contentOffset().y);
    auto& cv = *g->qxs_collectionView;
    std::printf("inner items %d content %g %g bounds %g %g %g %g needs %d types %zu\n",
                cv.numberOfItemsInSection(0), cv.contentSize().width, cv.contentSize().height,
                cv.bounds().minX(), cv.bounds().minY(), cv.bounds().width(), cv.bounds().height(),
                (int)cv.needsLayout(), g->qxs_types.size());
    std::printf("group frame %g %g %g %g cv %g %g %g %g\n", g->frame().minX(), g->frame().minY(),
                g->frame().width(), g->frame().height(), g->qxs_collectionView->frame().minX(),
                g->qxs_collectionView->frame().minY(), g->qxs_collectionView->frame().width(),
                g->qxs_collectionView->frame().height());
  }
  views::Renderer r;
  r.render(main->layer(), 1).writePNG("/tmp/st1/t.png");
}

}  // namespace
