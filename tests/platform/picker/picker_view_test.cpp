#include "platform/picker/picker_view.h"
#include "tav_build_paths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/views/testing/view_tree.h"

namespace picker {
namespace {

using views::testing::ViewTree;

// Rows "first" ... "first + count - 1" per component, styled the way the entry screens style
// theirs: the centre row large and red, the others smaller and grey.
struct Numbers : PickerViewDataSource, PickerViewDelegate {
  std::vector<int> firsts{20};
  std::vector<int> counts{281};
  std::vector<double> widths;
  double height = 45;
  std::vector<std::string> selections;
  std::map<std::pair<int, int>, bool> styled;  // (component, row) -> last highlighted flag

  int numberOfComponents(PickerView&) override { return static_cast<int>(counts.size()); }
  int numberOfRowsInComponent(PickerView&, int c) override {
    return counts[static_cast<std::size_t>(c)];
  }
  std::optional<double> rowHeightForComponent(PickerView&, int) override { return height; }
  std::optional<double> widthForComponent(PickerView&, int c) override {
    if (widths.empty()) return std::nullopt;
    return widths[static_cast<std::size_t>(c)];
  }
  std::optional<std::string> titleForRow(PickerView&, int row, int c) override {
    return std::to_string(firsts[static_cast<std::size_t>(c)] + row);
  }
  void styleLabel(PickerView&, Label& label, int row, int c, bool highlighted) override {
    label.setFont(views::Font::bold(highlighted ? 36 : 24));
    label.setTextColor(highlighted ? Color::rgb255(255, 66, 78) : Color::rgb255(196, 200, 209));
    styled[{c, row}] = highlighted;
  }
  void didSelectRow(PickerView& p, int row, int c) override {
    selections.push_back(std::to_string(c) + ":" + *titleForRow(p, row, c));
  }
};

struct Fixture {
  ViewTree tree{{402, 874}};
  std::shared_ptr<PickerView> picker = PickerView::make({20, 100, 132, 135});
  std::shared_ptr<Numbers> numbers = std::make_shared<Numbers>();
  Fixture() {
    picker->setDataSource(numbers);
    picker->setDelegate(numbers);
    tree.add(picker);
  }
  std::string centreText(int component = 0) {
    auto v = picker->viewForRow(picker->selectedRowInComponent(component), component);
    auto label = std::dynamic_pointer_cast<Label>(v);
    return label ? label->text() : "(none)";
  }
  // The screen point at the middle of the band.
  Point bandCentre() { return tree.frameInRoot(*picker).center(); }
};

TEST(PickerViewTest, FirstLoadReportsThePresetRowOnce) {
  Fixture f;
  f.picker->selectRow(92, 0, false);
  EXPECT_TRUE(f.numbers->selections.empty());
  f.picker->reloadAllComponents();
  EXPECT_EQ(f.numbers->selections, std::vector<std::string>{"0:112"});
  EXPECT_EQ(f.picker->selectedRowInComponent(0), 92);
  f.tree.layout();
  EXPECT_EQ(f.centreText(), "112");
  // The preset row sits in the band, styled as highlighted; its neighbours are not.
  Rect band = f.tree.frameInRoot(*f.picker).offsetBy(0, 0);
  Rect row = f.tree.frameInRoot(*f.picker->viewForRow(92, 0));
  EXPECT_DOUBLE_EQ(row.midY(), band.midY());
  EXPECT_EQ(f.picker->selectionIndicatorFrame().height(), 45);
  EXPECT_TRUE(f.numbers->styled.at({0, 92}));
  EXPECT_FALSE(f.numbers->styled.at({0, 91}));
  f.picker->reloadAllComponents();
  f.tree.layout();
  EXPECT_EQ(f.numbers->selections.size(), 1u);
  // Only the rows on screen exist.
  EXPECT_LE(f.picker->subviews().size(), 3u);
  for (const auto& wheel : f.picker->subviews()) EXPECT_LE(wheel->subviews().size(), 6u);
}

TEST(PickerViewTest, AWheelRestsExactlyOnARowAndReportsIt) {
  struct Case {
    const char* name;
    double fingerDy;
    double seconds;
    bool hold;
  };
  for (Case c : {Case{"slow drag between rows glides to the nearest", -100, 0.5, true},
                 Case{"flick decelerates onto a row", -60, 0.05, false},
                 Case{"drag down goes to lower values", 70, 0.4, true}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.picker->selectRow(92, 0, false);
    f.tree.layout();
    f.numbers->selections.clear();
    Point from = f.bandCentre();
    f.tree.drag(from, {from.x, from.y + c.fingerDy}, c.seconds, c.hold);
    f.tree.advance(10);
    int row = f.picker->selectedRowInComponent(0);
    EXPECT_NE(row, 92);
    EXPECT_EQ(c.fingerDy<0, row> 92);
    ASSERT_EQ(f.numbers->selections, std::vector<std::string>{"0:" + std::to_string(20 + row)});
    EXPECT_EQ(f.centreText(), std::to_string(20 + row));
    // Exactly on the row: its middle is the band's middle.
    Rect shown = f.tree.frameInRoot(*f.picker->viewForRow(row, 0));
    EXPECT_NEAR(shown.midY(), f.bandCentre().y, 1e-9);
    EXPECT_TRUE(f.numbers->styled.at({0, row}));
    EXPECT_FALSE(f.numbers->styled.at({0, 92}));
  }
}

TEST(PickerViewTest, TappingARowTurnsTheWheelToIt) {
  Fixture f;
  f.picker->selectRow(10, 0, false);
  f.tree.layout();
  f.numbers->selections.clear();
  Point c = f.bandCentre();
  f.tree.tap(Point{c.x, c.y + 45});            // the row under the band
  EXPECT_TRUE(f.numbers->selections.empty());  // still turning
  f.tree.advance(1);
  EXPECT_EQ(f.numbers->selections, std::vector<std::string>{"0:31"});
  EXPECT_EQ(f.picker->selectedRowInComponent(0), 11);
  // A tap on the selected row changes nothing.
  f.tree.advance(1);
  f.tree.tap(f.bandCentre());
  f.tree.advance(1);
  EXPECT_EQ(f.numbers->selections.size(), 1u);
}

TEST(PickerViewTest, AScriptedTurnRestsOnItsRowAndReportsItEvenUnchanged) {
  Fixture f;
  f.picker->selectRow(92, 0, false);
  f.tree.layout();
  f.numbers->selections.clear();
  views::TurnableRows& wheel = *f.picker;
  EXPECT_EQ(wheel.turnableRowCount(), 281);
  wheel.turnToRow(130);
  EXPECT_TRUE(wheel.isTurning());
  EXPECT_TRUE(f.numbers->selections.empty());
  f.tree.advance(1);
  EXPECT_FALSE(wheel.isTurning());
  EXPECT_EQ(f.numbers->selections, std::vector<std::string>{"0:150"});
  EXPECT_EQ(f.picker->selectedRowInComponent(0), 130);
  EXPECT_EQ(f.centreText(), "150");
  // A turn to the row it rests on is still reported; the highlighted row is restyled large.
  wheel.turnToRow(130);
  f.tree.advance(1);
  EXPECT_EQ(f.numbers->selections, (std::vector<std::string>{"0:150", "0:150"}));
  EXPECT_FALSE(wheel.isTurning());
  EXPECT_TRUE((f.numbers->styled[{0, 130}]));
  EXPECT_FALSE((f.numbers->styled[{0, 92}]));
}

TEST(PickerViewTest, ProgrammaticSelectionMovesWithoutReporting) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    Fixture f;
    f.tree.layout();
    f.numbers->selections.clear();
    f.picker->selectRow(200, 0, animated);
    EXPECT_EQ(f.picker->selectedRowInComponent(0), 200);
    f.tree.advance(1);
    EXPECT_EQ(f.centreText(), "220");
    EXPECT_TRUE(f.numbers->selections.empty());
    // Out of range is kept in range.
    f.picker->selectRow(5000, 0, animated);
    f.tree.advance(1);
    EXPECT_EQ(f.picker->selectedRowInComponent(0), 280);
    EXPECT_EQ(f.centreText(), "300");
  }
}

TEST(PickerViewTest, ComponentsSitSideBySideAndTurnAlone) {
  Fixture f;
  f.picker->setFrame({0, 100, 402, 135});
  f.numbers->firsts = {20, 20, 40};
  f.numbers->counts = {281, 281, 181};
  f.numbers->widths = {87, 87, 87};
  f.picker->selectRow(92, 0, false);
  f.picker->selectRow(57, 1, false);
  f.picker->selectRow(32, 2, false);
  f.picker->reloadAllComponents();
  EXPECT_EQ(f.numbers->selections, (std::vector<std::string>{"0:112", "1:77", "2:72"}));
  f.tree.layout();
  EXPECT_EQ(f.picker->numberOfComponents(), 3);
  EXPECT_EQ(f.picker->rowSizeForComponent(1), (Size{87, 45}));
  // 261 points of wheels stand in the middle of 402.
  Point mid{201, f.bandCentre().y};
  f.tree.drag(mid, {mid.x, mid.y - 90}, 0.4, true);
  f.tree.advance(5);
  EXPECT_EQ(f.picker->selectedRowInComponent(0), 92);
  EXPECT_EQ(f.picker->selectedRowInComponent(1), 59);
  EXPECT_EQ(f.picker->selectedRowInComponent(2), 32);
  EXPECT_EQ(f.numbers->selections.back(), "1:79");

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "views-widgets";
  std::filesystem::create_directories(dir);
  f.picker->setBackgroundColor(Color::white());
  ASSERT_TRUE(f.tree.renderPNG((dir / "picker.png").string()));
  // The band is tinted behind the selected rows; above the wheels it is plain white.
  const gfx::Bitmap& b = f.tree.render();
  Color band = b.colorAt({30, f.bandCentre().y});
  EXPECT_LT(band.r, 0.98);
  EXPECT_EQ(b.colorAt({30, 104}), Color::white());
}

// Rows drawn by the delegate's own views, handed back for reuse as the wheel turns.
TEST(PickerViewTest, DelegateViewsShowRowsAndAreReused) {
  struct Swatches : Numbers {
    int made = 0;
    std::shared_ptr<View> viewForRow(PickerView&, int row, int,
                                     std::shared_ptr<View> reusing) override {
      if (!reusing) {
        ++made;
        reusing = View::make();
      }
      reusing->setTag(row + 1);
      return reusing;
    }
  };
  Fixture f;
  auto swatches = std::make_shared<Swatches>();
  f.picker->setDataSource(swatches);
  f.picker->setDelegate(swatches);
  f.picker->reloadAllComponents();
  f.tree.layout();
  for (int row = 0; row < 280; row += 7) {
    f.picker->selectRow(row, 0, false);
    f.tree.layout();
    auto shown = f.picker->viewForRow(row, 0);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->tag(), row + 1);
  }
  // A screenful of rows was ever made.
  EXPECT_LE(swatches->made, 6);
}

TEST(PickerViewTest, ThePickerCodeLivesInItsOwnSharedLibrary) {
  auto p = PickerView::make();
  auto s = views::ScrollView::make();
  // The class's virtual table comes from where its code was linked.
  auto libraryOf = [](const void* object) {
    Dl_info info{};
    const void* vtable = *static_cast<void* const*>(object);
    if (dladdr(vtable, &info) == 0 || info.dli_fname == nullptr) return std::string();
    return std::filesystem::path(info.dli_fname).filename().string();
  };
  EXPECT_EQ(libraryOf(p.get()), "libtav_picker.so");
  // The view kit it builds on is the program's own.
  EXPECT_NE(libraryOf(s.get()), "libtav_picker.so");
}

}  // namespace
}  // namespace picker
