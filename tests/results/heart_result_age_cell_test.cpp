/*
 * Checks the card that compares a heart age with the actual age: the pointer over a three-part
 * bar, the coloured figure, the paragraph and the optional button for another test. The difference
 * between the two ages drives all of these. Most tests go through shown, which sizes the card from
 * the record, configures it and lays it out; the pointer test does these steps itself to see what
 * a card without room for its bar does. A second flag chooses between the form for the test screen
 * and the one for the result screen.
 */
#include "results/heart_result_age_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "results/result_card_style.h"
#include "tests/results/card_fixture.h"

namespace {

using AgeCell = Tavrillon_HeartResult_AgeCell;

// Green stands for a younger heart, red for an older one and amber for equal ages.
const gfx::Color kGreen = gfx::Color::rgb255(0, 180, 42);
const gfx::Color kRed = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kAmber = gfx::Color::rgb255(255, 176, 7);

Tavrillon_HeartModel_QX ageRecord(int heartAge, int actualAge) {
  Tavrillon_HeartModel_QX r;
  r.qxs_heart_age = heartAge;
  r.qxs_age = actualAge;
  return r;
}

class AgeCard : public CardTest {
 protected:
  // The height is worked out from the same record and flag that configure gets, so the frame suits
  // the form being shown. Layout comes last because the tests read frames.
  std::shared_ptr<AgeCell> shown(int heartAge, int actualAge, bool onTestScreen) {
    const auto r = ageRecord(heartAge, actualAge);
    auto cell = place<AgeCell>(370, AgeCell::cellHeight(r, onTestScreen));
    cell->configure(r, onTestScreen);
    tree_.layout();
    return cell;
  }
};

TEST(AgeCardPointer, FractionOfTheBar) {
  struct Case {
    int difference;
    double fraction;
  };
  // Equal ages sit at 0.5, and one year either way jumps to 0.4 or 0.6. From there each further
  // year moves the pointer by 0.32 / 9, about 0.03556, until ten years reach 0.08 or 0.92, where
  // it stays. Five years younger gives 0.4 - 4 * 0.03556 = 0.25778.
  const Case cases[] = {{0, 0.5},    {-1, 0.4},  {1, 0.6},    {-9, 0.11556}, {9, 0.88444},
                        {-10, 0.08}, {10, 0.92}, {-15, 0.08}, {15, 0.92},    {-5, 0.25778}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difference);
    EXPECT_NEAR(AgeCell::pointerFraction(40 + c.difference, 40), c.fraction, 1e-5);
  }
}

TEST_F(AgeCard, PointerStandsOverTheBarOnceItHasAWidth) {
  // 32 wide: the bar, 16 in from each side, has no width.
  auto cell = place<AgeCell>(32, 400);
  // An arbitrary frame that no placing would produce, so an untouched pointer can be told from a
  // moved one.
  const gfx::Rect parked{5, 6, 14, 10};
  cell->qxs_pointerImageView->setFrame(parked);
  cell->configure(ageRecord(35, 40), false);
  tree_.layout();
  EXPECT_EQ(cell->qxs_pointerImageView->frame(), parked);

  // Only the frame changes here. The layout pass alone has to place the pointer from the ages
  // configured earlier.
  cell->setFrame({16, 120, 370, 400});
  tree_.layout();
  // The bar runs from 16 to 354 at y 168; the pointer's tip sits 3 above it.
  const double x = 16 + 338 * AgeCell::pointerFraction(35, 40) - 7;
  // For 35 against 40 the tip is at 16 + 338 * 0.25778, about 103.1, and taking off half the
  // pointer's width of 14 puts its left edge near 96.1. Its top is 155: 168 less the gap of 3 and
  // its height of 10.
  const auto pointer = cell->qxs_pointerImageView->frame();
  EXPECT_NEAR(pointer.minX(), x, 1e-9);
  EXPECT_NEAR(pointer.minY(), 168 - 13, 1e-9);
  EXPECT_EQ(pointer.size, (gfx::Size{14, 10}));
  // The outer parts take 40% each, about 135.2, and leave the middle 20% to the normal part. Its
  // left edge is measured from the start of the bar, so the card's inset of 16 does not appear.
  EXPECT_NEAR(cell->qxs_youngerProgressView->frame().width(), 338 * 0.4, 1e-9);
  EXPECT_NEAR(cell->qxs_normalProgressView->frame().minX(), 338 * 0.4, 1e-9);
  EXPECT_NEAR(cell->qxs_olderProgressView->frame().width(), 338 * 0.4, 1e-9);
}

TEST_F(AgeCard, ColoursAndParagraphFollowTheDifference) {
  struct Case {
    int heartAge;
    gfx::Color color;
    const char* opening;
  };
  // The wording changes between nine and ten years on both sides, so 31 and 30, and 49 and 50,
  // stand on either side of a change while keeping their colour.
  const Case cases[] = {
      {40, kAmber, "Your heart age is the same as your actual age. Your cardiovascular"},
      {31, kGreen, "Your heart age is 9 years younger than your actual age. Your cardiovascular"},
      {30, kGreen, "Your heart age is 10 years younger than your actual age. This is a very"},
      {49, kRed, "Your heart age is 9 years older than your actual age. This difference"},
      {50, kRed, "Your heart age is 10 years older than your actual age. This may suggest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heartAge);
    auto cell = shown(c.heartAge, 40, false);
    EXPECT_EQ(cell->qxs_ageLabel->text(), std::to_string(c.heartAge));
    EXPECT_EQ(cell->qxs_ageLabel->textColor(), c.color);
    ASSERT_TRUE(cell->qxs_descriptionLabel->attributedText());
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(cell->qxs_descriptionLabel->attributedText()->string().rfind(c.opening, 0), 0u);
    EXPECT_EQ(cell->qxs_heartAge, c.heartAge);
    EXPECT_EQ(cell->qxs_actualAge, 40);
  }
}

TEST_F(AgeCard, ThePhraseIsStyledAndSameOnlyColoured) {
  struct Case {
    int heartAge;
    const char* phrase;
    gfx::TextAttributes attributes;
  };
  const Case cases[] = {
      {33, "7 years younger", {.font = gfx::Font::bold(20), .foregroundColor = kGreen}},
      {52, "12 years older", {.font = gfx::Font::bold(20), .foregroundColor = kRed}},
      {40, "same", {.foregroundColor = kAmber}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    // The attributes are compared whole, so "same" must carry no font of its own while the other
    // two phrases carry bold 20.
    const auto text = result_cards::drawable(AgeCell::descriptionText(ageRecord(c.heartAge, 40)));
    const auto at = text.string().find(c.phrase);
    ASSERT_NE(at, std::string::npos);
    // The phrase is the one styled run; the rest takes the label's font and colour.
    const auto runs = styledRuns(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].start, at);
    EXPECT_EQ(runs[0].length, std::string(c.phrase).size());
    EXPECT_EQ(runs[0].attributes, c.attributes);
  }
  // Without a stored language the paragraph comes plain.
  Tavrillon_Key_QX::currentLanguageKey.set(std::string());
  EXPECT_TRUE(AgeCell::descriptionText(ageRecord(33, 40)).runs.empty());
}

TEST_F(AgeCard, TheTwoHostsFormsDiffer) {
  // One heart age for each kind of paragraph: same, younger and older.
  for (int heartAge : {40, 33, 55}) {
    SCOPED_TRACE(heartAge);
    const auto r = ageRecord(heartAge, 40);
    EXPECT_DOUBLE_EQ(AgeCell::cellHeight(r, true) - AgeCell::cellHeight(r, false), 75);
  }
  auto onTest = shown(33, 40, true);
  EXPECT_EQ(onTest->qxs_titleLabel->text(), "Heart Age");
  EXPECT_FALSE(onTest->qxs_testAgainButton->isHidden());
  EXPECT_DOUBLE_EQ(onTest->qxs_descriptionView->frame().maxY(),
                   onTest->qxs_testAgainButton->frame().minY() - 16);
  EXPECT_DOUBLE_EQ(onTest->qxs_testAgainButton->frame().maxY(), onTest->frame().height() - 18);

  // The same cell, configured again for the result screen.
  onTest->configure(ageRecord(33, 40), false);
  // The frame keeps the taller height of the test screen's form. The panel's top is fixed at 249
  // and its bottom stays 16 above the card's edge, so the panel takes up the spare height.
  tree_.layout();
  EXPECT_EQ(onTest->qxs_titleLabel->text(), "Your heart age is");
  EXPECT_TRUE(onTest->qxs_testAgainButton->isHidden());
  EXPECT_DOUBLE_EQ(onTest->qxs_descriptionView->frame().maxY(), onTest->frame().height() - 16);
  EXPECT_DOUBLE_EQ(onTest->qxs_descriptionView->frame().minY(), 249);
}

TEST_F(AgeCard, TestAgainRunsOnlyTheCurrentAction) {
  auto cell = shown(33, 40, true);
  int taps = 0;
  cell->qxs_testAgainBlock = [&taps] { ++taps; };
  tree_.tap(*cell->qxs_testAgainButton);
  EXPECT_EQ(taps, 1);

  // Reuse has to drop the old action. Configuring again shows the button but brings no action
  // back, so the tap below must not count.
  cell->prepareForReuse();
  cell->configure(ageRecord(45, 40), true);
  tree_.layout();
  tree_.tap(*cell->qxs_testAgainButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(AgeCard, EveryLineOfTheParagraphFits) {
  for (int actual : {18, 35, 62, 90}) {
    // These offsets cover both sides of each change in wording, and two far values that lengthen
    // or shorten the number. For an actual age of 18 the first one is -7.
    for (int heartAge : {actual - 25, actual - 10, actual - 9, actual - 1, actual, actual + 1,
                         actual + 9, actual + 10, actual + 100}) {
      for (bool onTestScreen : {false, true}) {
        SCOPED_TRACE(std::to_string(heartAge) + " at " + std::to_string(actual));
        auto cell = shown(heartAge, actual, onTestScreen);
        auto& label = *cell->qxs_descriptionLabel;
        // Measured at the width the label really got, 298 of the card's 370, because the line
        // breaks depend on it. The small tolerance below absorbs floating-point error.
        const double needed = result_cards::measuredHeight(*label.attributedText(), label.font(),
                                                           label.frame().width());
        EXPECT_GE(label.frame().height() + 1e-9, needed);
        EXPECT_NEAR(label.frame().width(), 298, 1e-9);
        cell->removeFromSuperview();
      }
    }
  }
}

}  // namespace
