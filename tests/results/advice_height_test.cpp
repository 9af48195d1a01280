/*
 * Checks the height reserved for advice text on result cards. The measured height is compared with
 * the text layout's own figure, with multiples of a single line's height, and with the size a real
 * label asks for. The fixture's default phone makes design sizes equal to points; one test
 * switches to a narrower phone to see font and width shrink together.
 */
#include "results/advice_height.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/text_layout.h"
#include "platform/views/label.h"
#include "tests/results/card_fixture.h"

namespace {

using result_cards::adviceHeight;

const std::string kLongAdvice =
    "Keep a regular sleep schedule, move a little every day and try slow breathing for a few "
    "minutes whenever you feel tense; it helps your body recover.";

class AdviceHeight : public CardTest {
 protected:
  // The height of one line of the advice font.
  static double line() { return adviceHeight("Advice"); }
};

TEST_F(AdviceHeight, IsTheAdviceFontAtTheAdviceWidth) {
  EXPECT_EQ(result_cards::adviceFont(), gfx::Font::system(16));
  EXPECT_EQ(result_cards::adviceWidth(), 300);
  EXPECT_DOUBLE_EQ(adviceHeight(kLongAdvice),
                   gfx::TextLayout::measure(kLongAdvice, gfx::Font::system(16), 300).height);
}

TEST_F(AdviceHeight, CountsEveryLineTheTextNeeds) {
  EXPECT_GT(line(), 16);
  // Wrapped onto several lines at the advice width, and one more for each line break.
  const double wrapped = adviceHeight(kLongAdvice);
  // The small allowance absorbs rounding, so exactly three lines still pass.
  EXPECT_GE(wrapped, 3 * line() - 1e-9);
  EXPECT_NEAR(adviceHeight("One\nTwo\nThree"), 3 * line(), 1);
  EXPECT_NEAR(adviceHeight(kLongAdvice + "\n" + kLongAdvice), 2 * wrapped, 1);
}

TEST_F(AdviceHeight, AnEmptyTextNeedsNoRoom) {
  EXPECT_EQ(adviceHeight(""), 0);
  EXPECT_EQ(adviceHeight("", 120), 0);
}

TEST_F(AdviceHeight, FollowsTheWidth) {
  const double atAdviceWidth = adviceHeight(kLongAdvice);
  EXPECT_GT(adviceHeight(kLongAdvice, 150), atAdviceWidth);
  EXPECT_LT(adviceHeight(kLongAdvice, 300 * 3), atAdviceWidth);
  // At 2000 points the whole advice fits on one line, so its height equals that of a single word.
  EXPECT_DOUBLE_EQ(adviceHeight(kLongAdvice, 2000), line());
  // Another font at the same width.
  EXPECT_GT(adviceHeight(kLongAdvice, 300, gfx::Font::system(22)), atAdviceWidth);
}

TEST_F(AdviceHeight, ShrinksWithTheScreen) {
  usePhone("classic");
  const double scale = 402.0 / 375.0;
  // Stops the test if the phone switch had no effect. The scale is 1.072, so the font size of 16
  // becomes about 14.93 and the width of 300 about 279.85.
  ASSERT_NEAR(layoutScale(), scale, 1e-12);
  EXPECT_EQ(result_cards::adviceFont(), gfx::Font::system(16 / scale));
  EXPECT_DOUBLE_EQ(result_cards::adviceWidth(), 300 / scale);
  EXPECT_DOUBLE_EQ(
      adviceHeight(kLongAdvice),
      gfx::TextLayout::measure(kLongAdvice, gfx::Font::system(16 / scale), 300 / scale).height);
}

TEST_F(AdviceHeight, ALevelsAdviceIsMeasuredAsItIsShown) {
  const Tavrillon_LevelInfo_QX level{1, "💡", {0, 180, 42}, "Medium", kLongAdvice};
  EXPECT_EQ(result_cards::adviceText(level), kLongAdvice);
  EXPECT_DOUBLE_EQ(adviceHeight(level), adviceHeight(kLongAdvice));
  // A label wrapping the advice as a card does has room for it in the measured height.
  auto label = views::Label::make();
  label->setFont(result_cards::adviceFont());
  label->setNumberOfLines(0);
  label->setText(result_cards::adviceText(level));
  // The height offered is far more than the text needs, so only the width limits the label.
  const double shown = label->sizeThatFits({result_cards::adviceWidth(), 10000}).height;
  EXPECT_NEAR(shown, adviceHeight(level), 1);
}

}  // namespace
