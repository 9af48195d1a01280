/*
 * Taps through the status chooser sheet in a test view tree and checks that its two cards report 0
 * and 1 to the click block, that the sheet stays up by itself, and that it survives a handler that
 * removes it. The fixture adds one sheet to the root and lays it out before each test, so frames
 * are settled when taps and geometry checks begin. Positions are compared in root coordinates.
 */
#include "measure/add_heart_alert_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basics/design_style.h"
#include "platform/graphics/image.h"
#include "platform/views/testing/view_tree.h"

namespace {

using Sheet = Tavrillon_AddHeartAlertView;
using Item = Tavrillon_AddHeartAlertItemView;

class StatusChooserTest : public ::testing::Test {
 protected:
  StatusChooserTest() {
    sheet = Sheet::make(tree.root()->bounds());
    tree.add(sheet);
    tree.layout();
  }
  views::Rect inRoot(const views::View& v) const { return tree.frameInRoot(v); }

  views::testing::ViewTree tree;
  std::shared_ptr<Sheet> sheet;
};

TEST_F(StatusChooserTest, EachCardReportsItsChoiceForEveryTapWhileTheSheetStays) {
  std::vector<int> choices;
  sheet->qxs_clickActionBlock = [&](int choice) { choices.push_back(choice); };
  tree.tap(*sheet->qxs_itemSubView1);
  tree.tap(*sheet->qxs_itemSubView2);
  // The repeated tap on one card must give a second report, so a card does not go dead after its
  // first choice.
  tree.tap(*sheet->qxs_itemSubView2);
  tree.tap(*sheet->qxs_itemSubView1);
  EXPECT_EQ(choices, (std::vector<int>{0, 1, 1, 0}));
  // The dimmed area, the card's own ground and its header report nothing.
  tree.tap(views::Point{200, 100});
  tree.tap(views::Point{30, inRoot(*sheet->qxs_myContenView).y() + 20});
  EXPECT_EQ(choices.size(), 4u);
  EXPECT_EQ(sheet->superview(), tree.root());
}

TEST_F(StatusChooserTest, WithoutAHandlerTapsChangeNothing) {
  tree.tap(*sheet->qxs_itemSubView1);
  tree.tap(*sheet->qxs_itemSubView2);
  EXPECT_EQ(sheet->superview(), tree.root());
  EXPECT_FALSE(sheet->qxs_clickActionBlock);
}

TEST_F(StatusChooserTest, AHandlerThatRemovesTheSheetFinishesOnTheSheetItDropped) {
  std::weak_ptr<Sheet> weak = sheet;
  int calls = 0;
  sheet->qxs_clickActionBlock = [&](int) {
    ++calls;
    // The last owner lets go inside the handler, and the handler itself is replaced.
    weak.lock()->removeFromSuperview();
    sheet.reset();
    // The tree and the fixture have both let go here, so only the code delivering the tap can
    // still be keeping the sheet alive.
    EXPECT_FALSE(weak.expired()) << "the sheet went while its own tap was running";
    // Clearing the block destroys the stored closure while it is running, which works only if the
    // caller invokes a copy.
    weak.lock()->qxs_clickActionBlock = nullptr;
  };
  // An owning pointer to the card, because the tap takes a reference that must stay valid after
  // the sheet is gone.
  auto card = weak.lock()->qxs_itemSubView2;
  tree.tap(*card);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(StatusChooserTest, TheCardsTextsAndThePictureRule) {
  EXPECT_EQ(sheet->qxs_itemSubView1->qxs_titleLabel->text(), "Exercise");
  EXPECT_EQ(sheet->qxs_itemSubView2->qxs_titleLabel->text(), "Resting");
  ASSERT_NE(tree.findByText("What\u2019s your status ?"), nullptr);
  ASSERT_NE(tree.findByText("To make a more accurate diagnosis"), nullptr);

  struct Case {
    const char* picture;
    views::Rect frame;  // of the picture in its card, at the design width
  };
  // Both frame shapes are centred across the 150-wide card: 13 + 124 + 13 and 35 + 80 + 35. Only
  // the exercise picture gets the wide frame; an unknown name falls back to the square one.
  const Case cases[] = {
      {"qxs_addheart_status_exercise", {13, 37, 124, 52}},
      {"qxs_addheart_status_resting", {35, 20, 80, 80}},
      {"qxs_addheart_status", {35, 20, 80, 80}},
      {"no_such_picture", {35, 20, 80, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    auto item = Item::make(c.picture, "Title", {0, 0, 150, 180});
    tree.add(item);
    tree.layout();
    const views::Rect got = item->qxs_iconIMG->frame();
    EXPECT_NEAR(got.x(), c.frame.x(), 1e-6);
    EXPECT_NEAR(got.y(), c.frame.y(), 1e-6);
    EXPECT_NEAR(got.width(), c.frame.width(), 1e-6);
    EXPECT_NEAR(got.height(), c.frame.height(), 1e-6);
    EXPECT_NEAR(item->qxs_titleLabel->frame().y(), 120, 1e-6);
    item->removeFromSuperview();
  }
  // The sheet's own pictures are drawn.
  for (const char* name : {Sheet::kHeaderPicture, Item::kWidePicture, Sheet::kRestingPicture})
    EXPECT_NE(gfx::Image::named(name), nullptr) << name;
}

TEST_F(StatusChooserTest, TheCardHidesItsLowerCornersBelowTheScreen) {
  const views::Rect card = inRoot(*sheet->qxs_myContenView);
  // With a height of 556 and 24 of it below the screen, the card's top edge lies 532 above the
  // bottom of the screen.
  EXPECT_NEAR(card.maxY(), tree.screenSize().height + 24, 1e-6);
  EXPECT_NEAR(card.height(), 556, 1e-6);
  EXPECT_NEAR(card.width(), tree.screenSize().width, 1e-6);
  const views::Rect exercise = inRoot(*sheet->qxs_itemSubView1);
  const views::Rect resting = inRoot(*sheet->qxs_itemSubView2);
  EXPECT_NEAR(exercise.x(), 36, 1e-6);
  EXPECT_NEAR(resting.maxX(), tree.screenSize().width - 36, 1e-6);
  EXPECT_EQ(exercise.y(), resting.y());
  EXPECT_NEAR(exercise.width(), 150, 1e-6);
  EXPECT_NEAR(exercise.height(), 180, 1e-6);
}

}  // namespace
