/*
 * Checks a status chip whose owner gives it a place and a height while the label's text decides
 * its width. Each test gets its chip from place, which adds it to tree_ and runs a first layout.
 * Text set afterwards reaches the frames only with another layout pass, so the tree is laid out
 * again before a changed frame is read.
 */
#include "results/health_status_cell.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/text_layout.h"
#include "platform/views/layout_constraint.h"
#include "tests/results/card_fixture.h"

namespace {

// A chip placed by an owner that fixes its height and leaves its width to the label, on a
// 402-point screen (design sizes are points).
class StatusChip : public CardTest {
 protected:
  // The chip joins the tree before its constraints are made, because two of them refer to its
  // superview. No width is set here; it has to come from the chip itself.
  std::shared_ptr<Tavrillon_Health_StatusCell> place(double height) {
    auto chip = Tavrillon_Health_StatusCell::make();
    tree_.add(chip);
    chip->makeConstraints([height](views::ConstraintMaker& make) {
      make.leading.equalToSuperview().offset(16);
      make.top.equalToSuperview().offset(170);
      make.height.equalTo(height);
    });
    tree_.layout();
    return chip;
  }
  double widthWith(Tavrillon_Health_StatusCell& chip, const std::string& text) {
    chip.qxs_titleLabel->setText(text);
    tree_.layout();
    return chip.frame().width();
  }
};

TEST_F(StatusChip, StartsAsAWhiteNormalOnNothing) {
  auto chip = place(34);
  const auto& label = *chip->qxs_titleLabel;
  EXPECT_EQ(label.text(), "Normal");
  EXPECT_EQ(label.textColor(), gfx::Color::white());
  EXPECT_EQ(label.font(), gfx::Font::system(13, gfx::FontWeight::semibold));
  EXPECT_FALSE(chip->backgroundColor().has_value());
  EXPECT_EQ(chip->subviews().size(), 1u);
}

TEST_F(StatusChip, WidthFollowsTheTextBetweenFixedInsets) {
  auto chip = place(30);
  // With no text only the two insets remain: 12 + 12 = 24.
  EXPECT_DOUBLE_EQ(widthWith(*chip, ""), 24);
  for (const std::string text : {"Normal", "🔴 Hypertension Stage 1"}) {
    SCOPED_TRACE(text);
    // C++ does not fix which operand of the minus runs first, so the label may be left with either
    // text. That is why the wanted text is set again below.
    const double grown = widthWith(*chip, text) - widthWith(*chip, "");
    chip->qxs_titleLabel->setText(text);
    // The label's own width for the text: the text's extent, rounded up to whole device pixels.
    const double textWidth = chip->qxs_titleLabel->intrinsicContentSize().width;
    EXPECT_GE(textWidth, gfx::TextLayout::measure(text, chip->qxs_titleLabel->font()).width);
    EXPECT_NEAR(grown, textWidth, 1e-9);
    tree_.layout();
    EXPECT_NEAR(chip->qxs_titleLabel->frame().minX(), 12, 1e-9);
    EXPECT_NEAR(chip->frame().width() - chip->qxs_titleLabel->frame().maxX(), 12, 1e-9);
  }
}

TEST_F(StatusChip, TextStaysCentredInTheOwnersHeight) {
  for (double height : {30.0, 34.0, 60.0}) {
    SCOPED_TRACE(height);
    auto chip = place(height);
    EXPECT_DOUBLE_EQ(chip->frame().height(), height);
    EXPECT_NEAR(chip->qxs_titleLabel->frame().midY(), height / 2, 1e-9);
    chip->removeFromSuperview();
  }
}

TEST_F(StatusChip, ShowsALevelInItsColour) {
  auto chip = place(30);
  // The label joins icon and title with one space; the advice text does not appear in it.
  chip->showLevel({1, "🟢", {34, 199, 140}, "Normal", "advice"});
  EXPECT_EQ(chip->qxs_titleLabel->text(), "🟢 Normal");
  EXPECT_EQ(chip->backgroundColor(), gfx::Color::rgb255(34, 199, 140));
}

TEST_F(StatusChip, ShrinksWithTheScreen) {
  usePhone("classic");
  // The scale is 1.072, so the 24 of an empty chip becomes about 22.39 and the 13-point font about
  // 12.13.
  const double scale = 402.0 / 375.0;
  auto chip = place(30 / scale);
  EXPECT_EQ(chip->qxs_titleLabel->font(), gfx::Font::system(13 / scale, gfx::FontWeight::semibold));
  EXPECT_NEAR(widthWith(*chip, ""), 24 / scale, 1e-9);
  const double grown = widthWith(*chip, "Normal") - widthWith(*chip, "");
  chip->qxs_titleLabel->setText("Normal");
  EXPECT_NEAR(grown, chip->qxs_titleLabel->intrinsicContentSize().width, 1e-9);
  tree_.layout();
  EXPECT_NEAR(chip->qxs_titleLabel->frame().minX(), 12 / scale, 1e-9);
  // The pill the cards make of it.
  EXPECT_NEAR(Tavrillon_Health_StatusCell::pill(30)->layer().cornerRadius(), 15 / scale, 1e-9);
}

}  // namespace
