#include "platform/views/collection_view.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

// A cell that shows its item's number and counts how it is made and reused.
class NumberCell : public CollectionViewCell {
 public:
  static inline int made = 0;
  static inline int reused = 0;
  explicit NumberCell(const Rect& frame) : CollectionViewCell(frame) {
    ++made;
    label = Label::make({8, 0, 200, 30});
    contentView()->addSubview(label);
  }
  void prepareForReuse() override {
    ++reused;
    label->setText("");
  }
  std::shared_ptr<Label> label;
};

class Header : public CollectionReusableView {
 public:
  using CollectionReusableView::CollectionReusableView;
};

// Data source and delegate: a count per section, sizes per item where given.
struct Source : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
  std::vector<int> counts{10};
  std::map<IndexPath, Size> sizes;
  std::map<int, Size> footers;
  Size header;
  std::vector<std::string> log;
  bool allowSelect = true;
  std::function<std::optional<ContextMenuConfiguration>(const IndexPath&)> menu;

  int numberOfSections(CollectionView&) override { return static_cast<int>(counts.size()); }
  int numberOfItemsInSection(CollectionView&, int s) override {
    return counts[static_cast<std::size_t>(s)];
  }
  std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& cv,
                                                    const IndexPath& ip) override {
    auto cell = cv.dequeueReusableCell<NumberCell>("number", ip);
    cell->label->setText(std::to_string(ip.section) + "." + std::to_string(ip.item));
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
      CollectionView& cv, const std::string& kind, const IndexPath& ip) override {
    return cv.dequeueReusableSupplementaryView(kind, "header", ip);
  }
  std::optional<Size> sizeForItemAt(CollectionView&, CollectionViewLayout&,
                                    const IndexPath& ip) override {
    auto it = sizes.find(ip);
    if (it == sizes.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&,
                                                      int) override {
    if (header.height == 0 && header.width == 0) return std::nullopt;
    return header;
  }
  std::optional<Size> referenceSizeForFooterInSection(CollectionView&, CollectionViewLayout&,
                                                      int s) override {
    auto it = footers.find(s);
    if (it == footers.end()) return std::nullopt;
    return it->second;
  }
  bool shouldSelectItemAt(CollectionView&, const IndexPath&) override { return allowSelect; }
  void didSelectItemAt(CollectionView&, const IndexPath& ip) override {
    log.push_back("select " + ip.description());
  }
  void didDeselectItemAt(CollectionView&, const IndexPath& ip) override {
    log.push_back("deselect " + ip.description());
  }
  std::optional<ContextMenuConfiguration> contextMenuConfigurationForItemAt(CollectionView&,
                                                                            const IndexPath& ip,
                                                                            Point) override {
    log.push_back("menu " + ip.description());
    return menu ? menu(ip) : std::nullopt;
  }
};

struct Fixture {
  ViewTree tree{{400, 800}};
  std::shared_ptr<CollectionViewFlowLayout> layout = CollectionViewFlowLayout::make();
  std::shared_ptr<CollectionView> cv;
  std::shared_ptr<Source> source = std::make_shared<Source>();

  explicit Fixture(Rect frame = {0, 0, 400, 500}) {
    NumberCell::made = NumberCell::reused = 0;
    cv = CollectionView::make(frame, layout);
    cv->registerCell<NumberCell>("number");
    cv->registerSupplementaryView<Header>(element_kind::sectionHeader, "header");
    cv->registerSupplementaryView<Header>(element_kind::sectionFooter, "header");
    cv->setDataSource(source);
    cv->setDelegate(source);
    tree.add(cv);
  }
  Rect frameOf(IndexPath ip) { return cv->layoutAttributesForItem(ip)->frame; }
  std::string shownText(IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<NumberCell>(cv->cellForItem(ip));
    return cell ? cell->label->text() : "(none)";
  }
};

TEST(CollectionViewTest, VerticalFlowPlacesHeadersLinesAndFooters) {
  Fixture f({0, 0, 320, 600});
  f.layout->setSectionInset({10, 16, 20, 16});
  f.layout->setMinimumLineSpacing(12);
  f.layout->setMinimumInteritemSpacing(8);
  f.layout->setItemSize({90, 50});
  f.source->counts = {4, 3, 0};
  f.source->header = {0, 40};
  f.source->footers[1] = {0, 30};
  f.source->sizes = {
      {{0, 0}, {288, 100}}, {{0, 1}, {140, 60}}, {{0, 2}, {140, 60}}, {{0, 3}, {100, 40}}};
  f.cv->reloadData();
  f.tree.layout();

  struct Expect {
    const char* what;
    Rect frame;
  };
  const Expect items[] = {
      {"a full-width item fills its line", {16, 50, 288, 100}},
      {"two items share a line", {16, 162, 140, 60}},
      {"the spare room goes between them", {164, 162, 140, 60}},
      {"a lone last item is centred", {110, 234, 100, 40}},
      {"next section: after inset, header and inset", {16, 344, 90, 50}},
      {"three fit the line", {115, 344, 90, 50}},
      {"and end on its inset", {214, 344, 90, 50}},
  };
  const IndexPath paths[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}};
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].what);
    EXPECT_EQ(f.frameOf(paths[i]), items[i].frame);
  }
  auto header = [&](int s) {
    return f.layout->layoutAttributesForSupplementaryView(element_kind::sectionHeader, {s, 0});
  };
  EXPECT_EQ(header(0)->frame, (Rect{0, 0, 320, 40}));
  EXPECT_EQ(header(1)->frame, (Rect{0, 294, 320, 40}));
  // The empty section keeps its header and drops its insets.
  EXPECT_EQ(header(2)->frame, (Rect{0, 444, 320, 40}));
  EXPECT_FALSE(f.layout->layoutAttributesForSupplementaryView(element_kind::sectionFooter, {0, 0}));
  EXPECT_EQ(
      f.layout->layoutAttributesForSupplementaryView(element_kind::sectionFooter, {1, 0})->frame,
      (Rect{0, 414, 320, 30}));
  EXPECT_EQ(f.cv->contentSize(), (Size{320, 484}));
  // The views on screen carry the same frames.
  ASSERT_TRUE(f.cv->supplementaryView(element_kind::sectionHeader, {1, 0}));
  EXPECT_EQ(f.cv->supplementaryView(element_kind::sectionHeader, {1, 0})->frame(),
            (Rect{0, 294, 320, 40}));
  EXPECT_EQ(f.cv->cellForItem({0, 2})->frame(), (Rect{164, 162, 140, 60}));
}

TEST(CollectionViewTest, HorizontalFlowStacksColumns) {
  Fixture f({0, 0, 300, 200});
  f.layout->setScrollDirection(ScrollDirection::horizontal);
  f.layout->setItemSize({80, 80});
  f.layout->setMinimumInteritemSpacing(10);
  f.layout->setMinimumLineSpacing(20);
  f.layout->setSectionInset({10, 5, 10, 5});
  f.layout->setHeaderReferenceSize({30, 999});  // only the width counts
  f.source->counts = {5};
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(
      f.layout->layoutAttributesForSupplementaryView(element_kind::sectionHeader, {0, 0})->frame,
      (Rect{0, 0, 30, 200}));
  const Rect expected[] = {{35, 10, 80, 80},
                           {35, 110, 80, 80},
                           {135, 10, 80, 80},
                           {135, 110, 80, 80},
                           {235, 60, 80, 80}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.frameOf({0, i}), expected[i]) << i;
  EXPECT_EQ(f.cv->contentSize(), (Size{320, 200}));
}

TEST(CollectionViewTest, OnlyVisibleCellsExistAndScrollingReusesThem) {
  Fixture f;
  f.layout->setItemSize({400, 50});
  f.layout->setMinimumLineSpacing(0);
  f.source->counts = {200};
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(f.cv->contentSize().height, 10000);
  EXPECT_EQ(f.cv->visibleCells().size(), 10u);
  EXPECT_EQ(f.shownText({0, 9}), "0.9");
  EXPECT_EQ(f.shownText({0, 10}), "(none)");

  for (double y = 0; y <= 9500; y += 37) {
    f.cv->setContentOffset({0, y});
    // Every cell on screen shows its own item.
    for (IndexPath ip : f.cv->indexPathsForVisibleItems())
      ASSERT_EQ(f.shownText(ip), "0." + std::to_string(ip.item)) << y;
  }
  // A screenful (and the one cell a partial line adds) was ever made, and every cell beyond that
  // came out of the reuse queue.
  EXPECT_LE(NumberCell::made, 11);
  EXPECT_GT(NumberCell::reused, 150);
  int cellsInTree = 0;
  for (const auto& v : f.cv->subviews())
    cellsInTree += dynamic_cast<NumberCell*>(v.get()) != nullptr;
  EXPECT_EQ(cellsInTree, static_cast<int>(f.cv->visibleCells().size()));
}

TEST(CollectionViewTest, ReloadAndInvalidateAskTheDataSourceAgain) {
  Fixture f;
  f.layout->setItemSize({100, 100});
  f.source->counts = {3};
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(f.cv->visibleCells().size(), 3u);
  f.source->counts = {7};
  EXPECT_EQ(f.cv->numberOfItemsInSection(0), 3);  // counts are kept until a reload
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(f.cv->numberOfItemsInSection(0), 7);
  EXPECT_EQ(f.cv->visibleCells().size(), 7u);
  // Scrolled to the end, a shorter list brings the offset back to its new end.
  f.source->counts = {30};
  f.cv->reloadData();
  f.tree.layout();
  f.cv->setContentOffset({0, 500});
  f.source->counts = {7};
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(f.cv->contentOffset().y, 0);
  EXPECT_EQ(f.cv->visibleCells().size(), 7u);
  // New sizes from the delegate show after invalidateLayout.
  f.source->sizes[{0, 0}] = {380, 40};
  f.tree.layout();
  EXPECT_EQ(f.frameOf({0, 0}).width(), 100);
  f.layout->invalidateLayout();
  f.tree.layout();
  EXPECT_EQ(f.frameOf({0, 0}), (Rect{10, 0, 380, 40}));
  EXPECT_EQ(f.cv->cellForItem({0, 0})->frame(), (Rect{10, 0, 380, 40}));
}

TEST(CollectionViewTest, TapsSelectItems) {
  Fixture f;
  f.layout->setItemSize({400, 100});
  f.layout->setMinimumLineSpacing(0);
  f.source->counts = {20};
  f.cv->reloadData();
  f.tree.layout();
  EXPECT_EQ(f.cv->indexPathForItemAt({200, 250}), (IndexPath{0, 2}));
  f.tree.tap(Point{200, 250});
  f.tree.advance(1);
  f.tree.tap(Point{200, 50});
  EXPECT_EQ(f.source->log,
            (std::vector<std::string>{"select [0, 2]", "deselect [0, 2]", "select [0, 0]"}));
  EXPECT_EQ(f.cv->indexPathsForSelectedItems(), std::vector<IndexPath>{IndexPath(0, 0)});
  EXPECT_TRUE(f.cv->cellForItem({0, 0})->isSelected());
  EXPECT_FALSE(f.cv->cellForItem({0, 2})->isSelected());

  // The selection is taken by content position, after scrolling too.
  f.cv->setContentOffset({0, 1000});
  f.tree.advance(1);
  f.tree.tap(Point{200, 50});
  EXPECT_EQ(f.source->log.back(), "select [0, 10]");

  // A tap on a list that is still gliding only stops it.
  f.source->log.clear();
  f.tree.advance(1);
  f.cv->setContentOffset({0, 0});
  f.tree.drag({200, 450}, {200, 250}, 0.1);
  f.tree.advance(0.1);
  ASSERT_TRUE(f.cv->isDecelerating());
  f.tree.tap(Point{200, 150});
  EXPECT_FALSE(f.cv->isDecelerating());
  EXPECT_TRUE(f.source->log.empty());
  f.tree.advance(1);
  f.tree.tap(Point{200, 150});
  EXPECT_EQ(f.source->log.size(), 2u);  // a deselect and a select

  f.cv->setContentOffset({0, 1000});
  f.source->log.clear();
  f.source->allowSelect = false;
  f.tree.advance(1);
  f.tree.tap(Point{200, 150});
  EXPECT_TRUE(f.source->log.empty());

  f.source->allowSelect = true;
  f.cv->setAllowsMultipleSelection(true);
  for (double y : {150.0, 250.0, 150.0}) {
    f.tree.advance(1);
    f.tree.tap(Point{200, y});
  }
  EXPECT_EQ(f.source->log,
            (std::vector<std::string>{"select [0, 11]", "select [0, 12]", "deselect [0, 11]"}));
}

TEST(CollectionViewTest, LongPressOpensTheItemsContextMenu) {
  Fixture f;
  f.layout->setItemSize({400, 100});
  f.layout->setMinimumLineSpacing(0);
  f.source->counts = {20};
  std::vector<std::string> ran;
  f.source->menu = [&](const IndexPath& ip) -> std::optional<ContextMenuConfiguration> {
    if (ip.item == 0) return std::nullopt;  // the first item has no menu
    ContextMenuConfiguration c;
    c.actionProvider = [&ran, ip](const std::vector<MenuAction>&) {
      MenuAction del;
      del.title = "Delete";
      del.image = Image::withColor(Color::black(), {20, 20});
      del.attributes = menu_attribute::destructive;
      del.handler = [&ran, ip](const MenuAction& a) {
        ran.push_back(a.title + " " + ip.description());
      };
      MenuAction off;
      off.title = "Share";
      off.attributes = menu_attribute::disabled;
      off.handler = [&ran](const MenuAction&) { ran.push_back("Share"); };
      return std::optional<Menu>(Menu{"", {off, del}});
    };
    return c;
  };
  f.cv->reloadData();
  f.tree.layout();

  f.tree.longPress({200, 50});
  EXPECT_EQ(f.source->log, std::vector<std::string>{"menu [0, 0]"});
  EXPECT_FALSE(f.cv->presentedContextMenu());

  f.tree.advance(1);
  f.tree.longPress({200, 150});
  auto menu = f.cv->presentedContextMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(f.source->log.back() == "menu [0, 1]");
  // No selection came with the long press.
  EXPECT_TRUE(f.cv->indexPathsForSelectedItems().empty());
  // The panel opens under the pressed item.
  EXPECT_GE(menu->panelFrame().y(), 200);
  menu.reset();
  auto del = f.tree.findByText("Delete");
  ASSERT_TRUE(del);
  EXPECT_EQ(static_cast<Label&>(*del).textColor(), Color::systemRed());

  f.tree.advance(1);
  f.tree.tap(*f.tree.findByText("Share"));  // disabled: nothing happens
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(f.cv->presentedContextMenu());
  f.tree.advance(1);
  f.tree.tap(*del);
  EXPECT_EQ(ran, std::vector<std::string>{"Delete [0, 1]"});
  EXPECT_FALSE(f.cv->presentedContextMenu());
  EXPECT_FALSE(f.tree.findByText("Delete"));

  // A tap beside the menu closes it without running anything.
  f.tree.advance(1);
  f.tree.longPress({200, 350});
  ASSERT_TRUE(f.cv->presentedContextMenu());
  f.tree.advance(1);
  f.tree.tap(Point{390, 790});
  EXPECT_FALSE(f.cv->presentedContextMenu());
  EXPECT_EQ(ran.size(), 1u);
}

TEST(CollectionViewTest, ScrollToItemPlacesIt) {
  struct Case {
    ScrollPosition position;
    double offset;
  };
  // Item 20 spans 2000 ... 2100 in a 500-point view; the content ends at 5000.
  for (Case c : {Case{ScrollPosition::top, 2000}, Case{ScrollPosition::centeredVertically, 1800},
                 Case{ScrollPosition::bottom, 1600}}) {
    Fixture f;
    f.layout->setItemSize({400, 100});
    f.layout->setMinimumLineSpacing(0);
    f.source->counts = {50};
    f.cv->reloadData();
    f.tree.layout();
    f.cv->scrollToItem({0, 20}, c.position, false);
    EXPECT_EQ(f.cv->contentOffset().y, c.offset);
    EXPECT_EQ(f.shownText({0, 20}), "0.20");
    // Near the end the offset stops at the end of the content.
    f.cv->scrollToItem({0, 49}, c.position, true);
    f.tree.advance(1);
    EXPECT_EQ(f.cv->contentOffset().y, 4500);
  }
}

TEST(CollectionViewTest, AnUnregisteredIdentifierIsReportedNotFatal) {
  Fixture f;
  core::LogCapture capture;
  auto cell = f.cv->dequeueReusableCell("nobody", {0, 0});
  ASSERT_TRUE(cell);
  EXPECT_TRUE(capture.contains("nobody"));
}

}  // namespace
}  // namespace views

namespace views {
namespace {

// A card grid with section headers, scrolled into its middle, rendered for a person to look at.
TEST(CollectionViewTest, ScrolledGridRendersItsVisiblePart) {
  struct Card : CollectionViewCell {
    explicit Card(const Rect& frame) : CollectionViewCell(frame) {
      contentView()->setBackgroundColor(Color::white());
      contentView()->layer().setCornerRadius(12);
      title = Label::make({12, 12, 140, 22});
      title->setFont(Font::system(17, FontWeight::semibold));
      contentView()->addSubview(title);
    }
    std::shared_ptr<Label> title;
  };
  struct Banner : CollectionReusableView {
    explicit Banner(const Rect& frame) : CollectionReusableView(frame) {
      label = Label::make({16, 0, 300, frame.height()});
      label->setFont(Font::system(20, FontWeight::bold));
    }
    void layoutSubviews() override {
      if (!label->superview()) addSubview(label);
      label->setFrame({16, 0, bounds().width() - 32, bounds().height()});
    }
    std::shared_ptr<Label> label;
  };
  struct Grid : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
    int numberOfSections(CollectionView&) override { return 10; }
    int numberOfItemsInSection(CollectionView&, int) override { return 20; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& cv,
                                                      const IndexPath& ip) override {
      auto cell = cv.dequeueReusableCell<Card>("card", ip);
      cell->title->setText("Card " + std::to_string(ip.section * 20 + ip.item + 1));
      return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView& cv, const std::string& kind, const IndexPath& ip) override {
      auto v =
          std::static_pointer_cast<Banner>(cv.dequeueReusableSupplementaryView(kind, "banner", ip));
      v->label->setText("Section " + std::to_string(ip.section + 1));
      return v;
    }
  };
  ViewTree tree{{402, 874}};
  auto layout = CollectionViewFlowLayout::make();
  layout->setItemSize({177, 110});
  layout->setMinimumLineSpacing(16);
  layout->setMinimumInteritemSpacing(16);
  layout->setSectionInset({8, 16, 24, 16});
  layout->setHeaderReferenceSize({0, 44});
  auto cv = CollectionView::make({0, 0, 402, 874}, layout);
  cv->setBackgroundColor(Color::rgb255(246, 246, 246));
  cv->registerCell<Card>("card");
  cv->registerSupplementaryView<Banner>(element_kind::sectionHeader, "banner");
  auto grid = std::make_shared<Grid>();
  cv->setDataSource(grid);
  cv->setDelegate(grid);
  tree.add(cv);
  tree.layout();
  // Section 2's header (in content coordinates 1392 ... 1436) at the top of the screen.
  EXPECT_EQ(cv->contentSize().height, 10 * (44 + 8 + 10 * 110 + 9 * 16 + 24));
  tree.drag({200, 700}, {200, 300}, 0.3, true);
  cv->setContentOffset({0, 1320 - 8});
  tree.layout();
  EXPECT_TRUE(tree.findByText("Section 2"));
  EXPECT_TRUE(tree.findByText("Card 21"));
  EXPECT_FALSE(tree.findByText("Card 1"));

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "views-widgets";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(tree.renderPNG((dir / "collection_scrolled.png").string()));
  const gfx::Bitmap& b = tree.render();
  Rect card = tree.frameInRoot(*cv->cellForItem({1, 1}));
  EXPECT_EQ(card.x(), 209);
  EXPECT_EQ(b.colorAt({card.midX(), card.maxY() - 10}), Color::white());
  EXPECT_NEAR(b.colorAt({200, card.maxY() + 8}).r, 246 / 255.0, 0.01);
}

}  // namespace
}  // namespace views
