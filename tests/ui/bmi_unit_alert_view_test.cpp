/*
 * A sheet with two unit rows is built from a stored index, then measured, tapped and rendered. The
 * fixture clears the stored index and selects the default phone before each test; show() writes
 * the index, builds the sheet and runs past its slide-in, so frames and taps refer to the resting
 * position. A tap on a row stores that row's index, while a tap on the dimmed area stores nothing;
 * both remove the sheet and run its completion. The stored index, device profile and screen
 * metrics are shared between tests, which is why TearDown resets all three.
 */
#include "ui/bmi_unit_alert_view.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/font.h"
#include "platform/views/device_profile.h"
#include "platform/views/label.h"
#include "platform/views/testing/view_tree.h"

namespace {

const gfx::Color kRed = gfx::Color::rgb255(255, 66, 78);

class UnitSheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Tavrillon_Key_QX::unitIndexKey.set(std::nullopt);
    usePhone(std::string(views::DeviceProfile::kDefaultName));  // 402 points wide: layoutScale 1
  }
  void TearDown() override {
    Tavrillon_Key_QX::unitIndexKey.set(std::nullopt);
    views::DeviceProfile::resetCurrent();
    Tavrillon_ScreenMetrics::resetShared();
  }

  // The metrics are reset after the profile is set, so that values worked out for the previous
  // phone are not carried over. A failed ASSERT here leaves this helper only; the calling test
  // goes on.
  static void usePhone(const std::string& name) {
    std::string error;
    auto profile = views::DeviceProfile::parse(name, error);
    ASSERT_TRUE(profile) << error;
    views::DeviceProfile::setCurrent(*profile);
    Tavrillon_ScreenMetrics::resetShared();
  }

  // The index is stored before the sheet is made, so the marks can reflect it. An empty optional
  // stands for a user who has not chosen yet.
  void show(std::optional<std::int64_t> stored) {
    Tavrillon_Key_QX::unitIndexKey.set(stored);
    sheet = Tavrillon_BMIUnit_AlertView::make(tree.root()->bounds());
    sheet->qxs_complete = [this] { ++completions; };
    tree.add(sheet);
    tree.advance(0.5);  // past the slide-in
  }
  std::shared_ptr<views::View> row(int i) const { return sheet->viewWithTag(100 + i); }

  views::testing::ViewTree tree;
  std::shared_ptr<Tavrillon_BMIUnit_AlertView> sheet;
  int completions = 0;
};

TEST_F(UnitSheetFixture, MarksTheStoredUnit) {
  struct Case {
    std::optional<std::int64_t> stored;
    int marked;
  };
  // Without a stored index row 1 is marked, exactly as if 1 had been stored; a stored 0 must not
  // be mistaken for a missing value.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0, 0}, Case{1, 1}}) {
    show(c.stored);
    for (int i = 0; i < 2; ++i) {
      const bool chosen = i == c.marked;
      EXPECT_DOUBLE_EQ(row(i)->layer().borderWidth(), chosen ? 3 : 2) << i;
      EXPECT_EQ(row(i)->layer().borderColor(), chosen ? kRed : gfx::Color::rgb255(241, 241, 241))
          << i;
      EXPECT_EQ(sheet->buttons[i]->isSelected(), chosen) << i;
    }
    // Each pass builds a new sheet in the same tree, so the old one has to leave first.
    sheet->removeFromSuperview();
  }
}

TEST_F(UnitSheetFixture, GeometryAtDesignWidth) {
  show(std::nullopt);
  ASSERT_NE(tree.findByText("Units"), nullptr);
  ASSERT_NE(tree.findByText("SI Units"), nullptr);
  ASSERT_NE(tree.findByText("Imperial Units"), nullptr);
  const gfx::Rect panel = tree.frameInRoot(*sheet->qxs_alertContentView);
  // The panel is 345 high but only 325 of it is above the screen's bottom edge; the last 20 points
  // hang below.
  EXPECT_DOUBLE_EQ(tree.screenSize().height - panel.y(), 325);
  EXPECT_DOUBLE_EQ(panel.height(), 345);
  EXPECT_DOUBLE_EQ(tree.frameInRoot(*row(0)).y() - panel.y(), 89);
  // Rows are 90 apart: 89 + 90 = 179. With a row width of 370 on a 402 wide screen, 16 points
  // remain on each side.
  EXPECT_DOUBLE_EQ(tree.frameInRoot(*row(1)).y() - panel.y(), 179);
  EXPECT_DOUBLE_EQ(row(0)->frame().width(), 370);
  EXPECT_DOUBLE_EQ(sheet->buttons[0]->frame().width(), 22);
}

TEST_F(UnitSheetFixture, DesignSizesFollowTheScreenWidth) {
  for (const char* phone : {"notch", "classic"}) {
    SCOPED_TRACE(phone);
    usePhone(phone);
    // A design size d is expected as d / k. On a screen 201 wide, for example, k would be 2 and
    // the 345 high panel would measure 172.5. The divisions are inexact, hence the 1e-9 tolerance
    // below.
    const double k = 402.0 / views::DeviceProfile::current().screenSize.width;
    ASSERT_DOUBLE_EQ(layoutScale(), k);
    // The fixture's tree was built before usePhone switched the profile, so this phone gets a tree
    // of its own size.
    views::testing::ViewTree screen(views::DeviceProfile::current().screenSize);
    auto sized = Tavrillon_BMIUnit_AlertView::make(screen.root()->bounds());
    screen.add(sized);
    screen.advance(0.5);

    const double bottom = screen.screenSize().height;
    const auto& panel = *sized->qxs_alertContentView;
    const gfx::Rect shown = screen.frameInRoot(panel);
    EXPECT_NEAR(panel.frame().width(), screen.screenSize().width, 1e-9);
    EXPECT_NEAR(bottom - shown.y(), 325 / k, 1e-9);
    EXPECT_NEAR(shown.height(), 345 / k, 1e-9);
    EXPECT_NEAR(panel.layer().cornerRadius(), 24 / k, 1e-9);
    for (int i = 0; i < 2; ++i) {
      const auto& row = *sized->viewWithTag(100 + i);
      const gfx::Rect r = screen.frameInRoot(row);
      EXPECT_NEAR(r.y() - shown.y(), (89 + 90 * i) / k, 1e-9) << i;
      EXPECT_NEAR(r.width(), 370 / k, 1e-9) << i;
      EXPECT_NEAR(r.height(), 74 / k, 1e-9) << i;
      EXPECT_NEAR(r.midX(), screen.screenSize().width / 2, 1e-9) << i;
      const gfx::Rect mark = sized->buttons[i]->frame();
      EXPECT_NEAR(mark.width(), 22 / k, 1e-9) << i;
      // The mark is placed from the right: its frame is in the row's coordinates, so the row's
      // width minus maxX is the gap to the row's right edge.
      EXPECT_NEAR(row.bounds().width() - mark.maxX(), 24 / k, 1e-9) << i;
    }
    const auto title = std::dynamic_pointer_cast<views::Label>(screen.findByText("Units"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font(), gfx::Font::system(20 / k, gfx::FontWeight::semibold));
    // The dimmed area reaches down to the panel and no further.
    const auto& dimmed = *sized->subviews().front();
    EXPECT_NEAR(screen.frameInRoot(dimmed).maxY(), shown.y(), 1e-9);

    // The slide-in starts a whole panel below its place: nothing of it shows yet.
    auto sliding = Tavrillon_BMIUnit_AlertView::make(screen.root()->bounds());
    // No time is advanced after adding, so the presentation layer is read at the very start of the
    // animation.
    screen.add(sliding);
    EXPECT_GE(screen.frameInRoot(*sliding->qxs_alertContentView).y() +
                  sliding->qxs_alertContentView->layer().presentation()->transform().ty,
              bottom);
  }
}

TEST_F(UnitSheetFixture, PanelSlidesUpFromBelow) {
  Tavrillon_Key_QX::unitIndexKey.set(std::nullopt);
  // Built by hand because show() would run past the animation. At 0.15 the offset must lie
  // strictly between 0 and 345, which rules out both a jump to the end and a panel that has not
  // moved.
  sheet = Tavrillon_BMIUnit_AlertView::make(tree.root()->bounds());
  tree.add(sheet);
  tree.advance(0.15);
  const double shown = sheet->qxs_alertContentView->layer().presentation()->transform().ty;
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 345);
  tree.advance(0.5);
  EXPECT_TRUE(sheet->qxs_alertContentView->transform().isIdentity());
}

TEST_F(UnitSheetFixture, ChoosingARowStoresItsIndexAndCompletes) {
  struct Case {
    std::optional<std::int64_t> stored;
    int tapped;
  };
  // The last two cases choose the row that is already stored: that still counts as a choice, so
  // the sheet closes and completes once.
  for (const Case& c : {Case{std::nullopt, 0}, Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
    completions = 0;
    show(c.stored);
    tree.tap(*row(c.tapped));
    EXPECT_EQ(Tavrillon_Key_QX::unitIndexKey.value(), c.tapped);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(sheet->superview(), nullptr);
  }
}

TEST_F(UnitSheetFixture, DimmedAreaClosesWithoutStoring) {
  show(std::nullopt);
  // This point lies above the panel, whose top is 325 from the bottom of the screen.
  tree.tap(gfx::Point{200, 100});
  EXPECT_FALSE(Tavrillon_Key_QX::unitIndexKey.value().has_value());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(UnitSheetFixture, PanelOutsideTheRowsDoesNothing) {
  show(0);
  const gfx::Rect panel = tree.frameInRoot(*sheet->qxs_alertContentView);
  // Row 1 ends at 179 + 74 = 253, so 300 is below both rows, yet still inside the 325 points of
  // panel that are on screen.
  tree.tap(gfx::Point{panel.x() + 10, panel.y() + 300});
  EXPECT_EQ(completions, 0);
  EXPECT_NE(sheet->superview(), nullptr);
}

TEST_F(UnitSheetFixture, ClosesSilentlyWithoutACompletion) {
  show(0);
  // An unset completion must stop neither the storing of the index nor the removal of the sheet.
  sheet->qxs_complete = nullptr;
  tree.tap(*row(1));
  EXPECT_EQ(Tavrillon_Key_QX::unitIndexKey.value(), 1);
  EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(UnitSheetFixture, StaysAliveWhileItsOwnHandlerRuns) {
  // Only the window holds the sheet, as in the program: leaving it inside the handler must not
  // end the object the handler still runs on.
  show(std::nullopt);
  std::weak_ptr<Tavrillon_BMIUnit_AlertView> weak = sheet;
  auto* raw = sheet.get();
  bool aliveInCompletion = false;
  raw->qxs_complete = [&] { aliveInCompletion = !weak.expired(); };
  // From here the tree is the sheet's only owner. The raw pointer is good for the one call below
  // and dangles afterwards, so the last check goes through the weak pointer.
  sheet.reset();
  raw->qxs_closeClearViewClick();
  EXPECT_TRUE(aliveInCompletion);
  EXPECT_TRUE(weak.expired());  // and gone once the handler has returned
}

// The dimmed screen above a white panel whose second row (the default, imperial) carries the red
// border and the filled mark, and whose first row has the plain border and an empty mark.
void expectSheetDrawnWithImperialMarked(views::testing::ViewTree& t,
                                        Tavrillon_BMIUnit_AlertView& sheet) {
  const gfx::Bitmap& b = t.render();
  const gfx::Rect panel = t.frameInRoot(*sheet.qxs_alertContentView);
  // 204 is 255 x 0.8, the grey that white gives under black at 20 percent.
  EXPECT_EQ(b.colorAt({panel.midX(), panel.y() - 20}), gfx::Color::rgb255(204, 204, 204));
  // 4 points in is left of the rows and 60 down is above the first row at 89, past the rounded
  // corner, so only the panel's own background is there.
  EXPECT_EQ(b.colorAt({panel.x() + 4, panel.y() + 60}), gfx::Color::white());

  // Thresholds instead of equality allow for smoothed edges. The full red has g = 66/255, about
  // 0.26, and b = 78/255, about 0.31, so it passes, while plain white and the grey border fail on
  // g.
  const auto red = [](const gfx::Color& c) { return c.r > 0.95 && c.g < 0.35 && c.b < 0.4; };
  const auto rowAt = [&](int i) { return t.frameInRoot(*sheet.viewWithTag(100 + i)); };
  const auto markAt = [&](int i) { return t.frameInRoot(*sheet.buttons[static_cast<size_t>(i)]); };
  // One point in falls inside both border widths, 3 for the chosen row and 2 for the other; the
  // middle height keeps clear of the corners.
  EXPECT_EQ(b.colorAt({rowAt(1).x() + 1, rowAt(1).midY()}), kRed);
  EXPECT_EQ(b.colorAt({rowAt(0).x() + 1, rowAt(0).midY()}), gfx::Color::rgb255(241, 241, 241));
  EXPECT_TRUE(views::testing::anyPixelIn(b, markAt(1), red));
  EXPECT_FALSE(views::testing::anyPixelIn(b, markAt(0), red));
  EXPECT_EQ(b.colorAt(markAt(0).center()), gfx::Color::white());
  // The row titles are dark text.
  EXPECT_TRUE(views::testing::anyPixelIn(
      b, rowAt(0), [](const gfx::Color& c) { return c.r < 0.1 && c.b < 0.15; }));
}

TEST_F(UnitSheetFixture, RendersTheSheetOverTheDimmedScreen) {
  show(std::nullopt);
  const std::string dir = (std::filesystem::temp_directory_path() / "screenshots").string();
  std::filesystem::create_directories(dir);
  // The picture is written for viewing only; the pixel checks that follow decide the result.
  EXPECT_TRUE(tree.renderPNG(dir + "/bmi_unit_alert_view.png"));
  expectSheetDrawnWithImperialMarked(tree, *sheet);

  usePhone("classic");
  views::testing::ViewTree classic(views::DeviceProfile::current().screenSize);
  auto narrow = Tavrillon_BMIUnit_AlertView::make(classic.root()->bounds());
  classic.add(narrow);
  classic.advance(0.5);
  EXPECT_TRUE(classic.renderPNG(dir + "/bmi_unit_alert_view_classic.png"));
  expectSheetDrawnWithImperialMarked(classic, *narrow);
}

}  // namespace
