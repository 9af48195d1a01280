#include "platform/views/table_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

std::string rowTitle(const IndexPath& ip) {
  std::string title = "Row ";
  title += std::to_string(ip.section);
  title += '.';
  title += std::to_string(ip.row());
  return title;
}

struct Rows : TableViewDataSource, TableViewDelegate {
  std::vector<int> counts{3, 2};
  std::vector<std::string> log;
  int made = 0;
  int numberOfSections(TableView&) override { return static_cast<int>(counts.size()); }
  int numberOfRowsInSection(TableView&, int s) override {
    return counts[static_cast<std::size_t>(s)];
  }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& t, const IndexPath& ip) override {
    auto cell = t.dequeueReusableCell("row", ip);
    cell->textLabel()->setText(rowTitle(ip));
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
    return "Section " + std::to_string(s);
  }
  std::optional<double> heightForRowAt(TableView&, const IndexPath& ip) override {
    if (ip == IndexPath::forRow(1, 0)) return 80.0;
    return std::nullopt;
  }
  void didSelectRowAt(TableView&, const IndexPath& ip) override {
    log.push_back("select " + ip.description());
  }
};

struct TableFixture {
  ViewTree tree{{400, 800}};
  std::shared_ptr<TableView> table = TableView::make({0, 0, 400, 600});
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  TableFixture() {
    table->registerCell("row", [this](const Rect& f) {
      ++rows->made;
      return std::make_shared<TableViewCell>(f);
    });
    table->setDataSource(rows);
    table->setDelegate(rows);
    tree.add(table);
    tree.layout();
  }
};

TEST(TableViewTest, SectionsStackHeadersRowsAndSeparators) {
  TableFixture f;
  auto header = View::make({0, 0, 0, 50});
  f.table->setTableHeaderView(header);
  f.tree.layout();
  // 50 table header, 28 section header, rows 44 / 80 / 44, then the next section.
  EXPECT_EQ(f.table->rectForHeaderInSection(0), (Rect{0, 50, 400, 28}));
  EXPECT_EQ(f.table->rectForRow(IndexPath::forRow(0, 0)), (Rect{0, 78, 400, 44}));
  EXPECT_EQ(f.table->rectForRow(IndexPath::forRow(1, 0)), (Rect{0, 122, 400, 80}));
  EXPECT_EQ(f.table->rectForRow(IndexPath::forRow(2, 0)), (Rect{0, 202, 400, 44}));
  EXPECT_EQ(f.table->rectForHeaderInSection(1), (Rect{0, 246, 400, 28}));
  EXPECT_EQ(f.table->rectForRow(IndexPath::forRow(1, 1)), (Rect{0, 318, 400, 44}));
  EXPECT_EQ(f.table->contentSize(), (Size{400, 362}));
  EXPECT_EQ(header->frame(), (Rect{0, 0, 400, 50}));
  EXPECT_TRUE(f.tree.findByText("Section 1"));
  EXPECT_EQ(f.table->cellForRow(IndexPath::forRow(1, 0))->frame(), (Rect{0, 122, 400, 80}));
  EXPECT_EQ(f.table->indexPathForRowAt({10, 300}), IndexPath::forRow(0, 1));
  EXPECT_FALSE(f.table->indexPathForRowAt({10, 260}));  // a header

  // A separator under every row but the last of its section, inset from the left.
  const gfx::Bitmap& b = f.tree.render();
  auto lineAt = [&](double y, double x) { return b.colorAt({x, y - 0.25}).r < 0.9; };
  EXPECT_TRUE(lineAt(122, 200));
  EXPECT_FALSE(lineAt(122, 8));  // the inset
  EXPECT_TRUE(lineAt(202, 200));
  EXPECT_FALSE(lineAt(246, 200));  // last row of section 0
  f.table->setSeparatorStyle(TableViewCellSeparatorStyle::none);
  f.tree.render();
  EXPECT_FALSE(lineAt(122, 200));
}

TEST(TableViewTest, LongListsKeepOnlyVisibleRows) {
  TableFixture f;
  f.rows->counts = {200};
  f.table->reloadData();
  f.tree.layout();
  EXPECT_LE(f.table->visibleCells().size(), 16u);
  for (double y = 0; y < 8000; y += 53) {
    f.table->setContentOffset({0, y});
    for (IndexPath ip : f.table->indexPathsForVisibleRows())
      ASSERT_EQ(f.table->cellForRow(ip)->textLabel()->text(), rowTitle(ip));
  }
  EXPECT_LE(f.rows->made, 16);
}

TEST(TableViewTest, TapsSelectRows) {
  TableFixture f;
  f.tree.tap(Point{200, 60});  // row 0.1 (28 ... 44 + 28)
  f.tree.advance(1);
  f.tree.tap(Point{200, 210});  // a header: nothing
  f.tree.advance(1);
  f.tree.tap(Point{200, 60});  // the same row again is told again
  EXPECT_EQ(f.rows->log, (std::vector<std::string>{"select [0, 0]", "select [0, 0]"}));
  EXPECT_EQ(f.table->indexPathForSelectedRow(), IndexPath::forRow(0, 0));
  EXPECT_TRUE(f.table->cellForRow(IndexPath::forRow(0, 0))->isSelected());
  f.table->deselectRow(IndexPath::forRow(0, 0), false);
  EXPECT_FALSE(f.table->indexPathForSelectedRow());
  EXPECT_FALSE(f.table->cellForRow(IndexPath::forRow(0, 0))->isSelected());
}

}  // namespace
}  // namespace views
