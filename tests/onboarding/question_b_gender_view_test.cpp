/*
 * Puts the gender button alone in a view tree and checks its look, its layout and its taps without
 * any guide page around it. expectLook compares selection, background, title colour and mark
 * together, so a change that reaches only some of them fails. The button does not check itself
 * when tapped; the tests switch it through setChecked, as its owner would.
 */
#include "onboarding/question_b_gender_view.h"

#include <gtest/gtest.h>

#include "basics/design_style.h"
#include "platform/graphics/image.h"
#include "platform/views/testing/view_tree.h"

namespace {

using views::testing::ViewTree;

class GenderViewTest : public ::testing::Test {
 protected:
  GenderViewTest() {
    button = Tavrillon_QuestionBGenderView::make({{20, 100}, {165, 66}});
    tree.add(button);
    tree.layout();
  }
  void expectLook(bool checked) const {
    EXPECT_EQ(button->isSelected(), checked);
    EXPECT_EQ(button->backgroundColor(),
              checked ? design_style::accent() : gfx::Color::rgb255(241, 241, 241));
    EXPECT_EQ(button->qxs_titleLabel->textColor(),
              checked ? gfx::Color::white() : design_style::ink());
    // Two null images would compare equal here, which is why the first test also asserts that the
    // mark has an image.
    EXPECT_EQ(button->qxs_gouIMG->image(),
              gfx::Image::named(checked ? Tavrillon_QuestionBGenderView::kCheckedImage
                                        : Tavrillon_QuestionBGenderView::kUncheckedImage));
  }

  ViewTree tree;
  std::shared_ptr<Tavrillon_QuestionBGenderView> button;
};

TEST_F(GenderViewTest, StartsUncheckedWithItsTitleAtTheLeadingEdgeAndTheMarkAtTheTrailingEdge) {
  expectLook(false);
  ASSERT_NE(button->qxs_gouIMG->image(), nullptr) << "the check mark's artwork is missing";
  EXPECT_EQ(button->qxs_titleLabel->text(), "Man");
  EXPECT_TRUE(button->clipsToBounds());
  EXPECT_DOUBLE_EQ(button->layer().cornerRadius(), design_style::scaled(10));

  const views::Rect title = button->qxs_titleLabel->frame();
  const views::Rect mark = button->qxs_gouIMG->frame();
  // Margins and mark size follow the design scale, but the button's frame is fixed at 165 by 66,
  // so the vertical middle stays at 33.
  const double s = design_style::scaled(1);
  EXPECT_NEAR(title.origin.x, 16 * s, 1e-6);
  EXPECT_NEAR(title.origin.y + title.size.height / 2, 33, 1e-6);
  EXPECT_NEAR(mark.origin.x + mark.size.width, 165 - 16 * s, 1e-6);
  EXPECT_NEAR(mark.origin.y + mark.size.height / 2, 33, 1e-6);
  EXPECT_NEAR(mark.size.width, 20 * s, 1e-6);
  EXPECT_NEAR(mark.size.height, 20 * s, 1e-6);
}

TEST_F(GenderViewTest, CheckingSwitchesTheWholeLookBothWaysAndRepeatsHarmlessly) {
  // Covers both switches and a repeat in each state.
  for (bool checked : {true, true, false, true, false, false}) {
    SCOPED_TRACE(checked);
    button->setChecked(checked);
    expectLook(checked);
  }
}

TEST_F(GenderViewTest, ATapAnywhereOnItReachesTheButtonsActionButLeavesTheCheckToTheOwner) {
  int taps = 0;
  button->addAction(views::control_event::touchUpInside, [&](views::Control&) { ++taps; });
  button->qxs_titleLabel->setText("Female");
  // The new title may change the label's width, so the frames are laid out again before the taps
  // aim at them.
  tree.layout();
  // On the title, on the mark and on the bare button: the label and the image take no touches.
  tree.tap(*button->qxs_titleLabel);
  tree.tap(*button->qxs_gouIMG);
  tree.tap(*button);
  EXPECT_EQ(taps, 3);
  expectLook(false);
  EXPECT_EQ(tree.findByText("Female"), button->qxs_titleLabel);
}

}  // namespace
