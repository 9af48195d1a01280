/*
 * Checks the page that presents a body mass index as a chip with class and colour, a pointer on a
 * dial and a number that counts up. The index is set before the view is loaded, and loading starts
 * both the pointer's sweep and the count-up. Time moves only through advance(), so labels can be
 * read tick by tick and the animation examined at chosen moments. The last steps of the guide are
 * covered too: the program button must end it once and let the page go.
 */
#include "onboarding/question_view_controller_b_4.h"

#include <cmath>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "onboarding/guide_body_metrics.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;

// The pointer's largest turn to either side in radians. The scale runs evenly from 15 at -kEnd to
// 40 at +kEnd, so 25 lies two fifths along: -kEnd + 0.4 * 2 * kEnd = -0.2 * kEnd, about -0.3326.
constexpr double kEnd = 1.663196110724008;

class BmiResultTest : public GuideFixture {
 protected:
  // The page with `bmi`, shown as the arm shows it: on top of the guide's navigation.
  std::shared_ptr<Tavrillon_QuestionViewController_B_4> show(double bmi) {
    auto page = std::make_shared<Tavrillon_QuestionViewController_B_4>();
    // Set before the page is shown, because the chip, the pointer and the count-up take the index
    // when the view is built.
    page->qxs_bmiValue = bmi;
    showInNavigation(page);
    return page;
  }
  // The label after each of the sixteen ticks of the count-up.
  std::vector<std::string> countUp(const Tavrillon_QuestionViewController_B_4& page) {
    std::vector<std::string> shown;
    for (int tick = 0; tick < Tavrillon_QuestionViewController_B_4::kCountUpTicks; ++tick) {
      advance(Tavrillon_QuestionViewController_B_4::kCountUpInterval);
      shown.push_back(page.qxs_valueLabel->text());
    }
    return shown;
  }
  static double rotation(const views::Layer& layer) {
    // The angle is read back from the matrix. atan2 covers -pi to pi, so both ends of the dial
    // come out with their sign.
    const auto& t = layer.transform();
    return std::atan2(t.b, t.a);
  }
};

TEST_F(BmiResultTest, EachBoundBelongsToTheHigherClassWithItsLabelAndColour) {
  struct Case {
    double bmi;
    const char* label;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {15.99, "Moderate Thinness", 0x8EBCFF},
      {16, "Underweight", 0x198DFF},
      {18.49, "Underweight", 0x198DFF},
      {18.5, "Normal", 0x00B42A},
      {24.99, "Normal", 0x00B42A},
      {25, "Overweight", 0xFFC149},
      {30, "Obesity Class I", 0xF87D42},
      {35, "Obesity Class II", 0xF81F34},
      {40, "Obesity Class II", 0xF81F34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bmi);
    auto page = std::make_shared<Tavrillon_QuestionViewController_B_4>();
    page->qxs_bmiValue = c.bmi;
    // Loading the view is enough to fill in the chip and the badge; no window is needed.
    page->view();
    const gfx::Color colour =
        gfx::Color::rgb255((c.rgb >> 16) & 255, (c.rgb >> 8) & 255, c.rgb & 255);
    EXPECT_EQ(page->qxs_chipLabel->text(), std::string("\U0001F4A1") + c.label);
    EXPECT_EQ(page->qxs_chipView->backgroundColor(), colour);
    EXPECT_NE(page->qxs_badgeView->image(), nullptr);
  }
}

TEST_F(BmiResultTest, ThePointerSweepsFromTheLeftEndToItsTargetInThreeSecondsAndStays) {
  struct Case {
    double bmi;
    double angle;
  };
  // 14 and 52 lie outside the scale and are held at its ends, so they expect the same angles as 15
  // and 40.
  for (const Case c : {Case{14, -kEnd}, Case{15, -kEnd}, Case{25, -0.3326392221448016},
                       Case{40, kEnd}, Case{52, kEnd}}) {
    SCOPED_TRACE(c.bmi);
    auto page = show(c.bmi);
    views::Layer& layer = page->qxs_pointView->layer();
    // The layer itself is at the target at once. Only the animation starts from the left end, so
    // the end position does not depend on it.
    EXPECT_NEAR(rotation(layer), c.angle, 1e-12);
    auto sweep = std::dynamic_pointer_cast<views::BasicAnimation>(
        layer.animation(Tavrillon_QuestionViewController_B_4::kPointerAnimationKey));
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->keyPath, "transform.rotation.z");
    EXPECT_EQ(std::get<double>(*sweep->fromValue), -kEnd);
    EXPECT_DOUBLE_EQ(std::get<double>(*sweep->toValue), c.angle);
    EXPECT_EQ(sweep->duration, 3);
    // Filling forwards and not being removed belong together: they leave the animation in place,
    // holding its last value, after its three seconds.
    EXPECT_EQ(sweep->fillMode, views::FillMode::forwards);
    EXPECT_FALSE(sweep->removedOnCompletion);
    advance(5);
    EXPECT_NE(layer.animation(Tavrillon_QuestionViewController_B_4::kPointerAnimationKey), nullptr);
    // The presentation layer is what is seen on screen, with the animation applied. Two seconds
    // after the sweep it must still show the target.
    EXPECT_NEAR(rotation(*layer.presentation()), c.angle, 1e-9);
  }
}

TEST_F(BmiResultTest, TheNumberCountsFromFifteenToTheExactIndexInSixteenTicks) {
  auto page = show(25.0);
  EXPECT_EQ(page->qxs_valueLabel->text(), "0");
  // Each tick adds (25 - 15) / 16 = 0.625. Exact halves go to the even digit, so 16.25 shows as
  // 16.2 but 18.75 as 18.8.
  EXPECT_EQ(countUp(*page), (std::vector<std::string>{
                                "15.6", "16.2", "16.9", "17.5", "18.1", "18.8", "19.4", "20.0",
                                "20.6", "21.2", "21.9", "22.5", "23.1", "23.8", "24.4", "25.0"}));
  advance(2);
  EXPECT_EQ(page->qxs_valueLabel->text(), "25.0");

  auto flat = show(15.0);
  // With the index equal to the start the step is 0, yet the label still shows it from the first
  // tick on.
  EXPECT_EQ(countUp(*flat), std::vector<std::string>(16, "15.0"));

  // Below 15 it counts down, and the last tick shows the index itself.
  auto low = show(14);
  const auto down = countUp(*low);
  // The step is (14 - 15) / 16 = -0.0625, so the first tick stands at 14.9375.
  EXPECT_EQ(down.front(), "14.9");
  EXPECT_EQ(down.back(), "14.0");
  // A step is smaller than the tenth shown, so neighbouring labels may be equal; they must only
  // not rise.
  for (std::size_t k = 1; k < down.size(); ++k)
    EXPECT_LE(std::stod(down[k]), std::stod(down[k - 1]));
}

TEST_F(BmiResultTest, APageLeftBeforeTheEndOfItsCountUpLeavesNoTimerBehind) {
  // Runs what is already due, so that the count below holds only work that would stay scheduled
  // without the page.
  advance(0);
  const std::size_t before = clock.clock().scheduledCount();
  auto page = std::make_shared<Tavrillon_QuestionViewController_B_4>();
  page->view();
  // The label is kept alive beyond its page, so a tick that came too late would show in its text.
  auto label = page->qxs_valueLabel;
  for (int tick = 0; tick < 4; ++tick)
    advance(Tavrillon_QuestionViewController_B_4::kCountUpInterval);
  EXPECT_EQ(label->text(), "17.5");
  page.reset();
  advance(1);
  EXPECT_EQ(label->text(), "17.5");
  // The next scheduled work is more than a second away, so no count-up tick is pending. The
  // dereference relies on the sweep still being scheduled.
  EXPECT_GT(*clock.clock().nextDueTime(), clock.clock().now() + 1);
  // What the page started ends with its own times (the pointer's sweep at 3 s); after that
  // nothing of it is left to run.
  advance(5);
  EXPECT_EQ(clock.clock().scheduledCount(), before);
}

TEST_F(BmiResultTest, StartMyProgramEndsTheGuideOnceWithTheMeasuringScreen) {
  // Set to true first, so that the false at the end can only come from this page's hand-over.
  Tavrillon_Key_QX::isFirstHeartKey.set(true);
  auto page = show(23.6);
  std::weak_ptr<Tavrillon_QuestionViewController_B_4> weak = page;
  EXPECT_EQ(eventParameters("C_guide_7_program"), std::vector<core::Value>{core::Value()});
  tap(*page->qxs_mainBtn);
  page->qxs_toNextStepClick();
  advance(1);
  EXPECT_EQ(eventParameters("C_guide_7_program_click"), std::vector<core::Value>{core::Value()});
  EXPECT_EQ(taps(), 1);  // the hand-over's
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                   "Tavrillon_AddHeartViewController"}));
  EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
  // The test drops its own reference, so the expiry below means that neither the navigation nor a
  // closure holds the page.
  page.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(BmiResultTest, ThePointerTurnsAboutThePointAboveTheCardsBottomAndTheChipFitsItsLabel) {
  auto page = show(25);
  const auto card = page->qxs_cardView->bounds();
  const auto pointer = page->qxs_pointView;
  // A layer's position is the place of its anchor point, about which it turns. The frame of a
  // turned view would be only its bounding box.
  const views::Point pivot = pointer->layer().position();
  EXPECT_NEAR(pivot.x, card.width() / 2, 1e-6);
  EXPECT_NEAR(card.height() - pivot.y, 55 / layoutScale(), 1e-6);
  EXPECT_NEAR(pointer->bounds().height(), 107 / layoutScale(), 1e-6);
  const auto chip = page->qxs_chipView->frame();
  EXPECT_NEAR(chip.width(), page->qxs_chipLabel->intrinsicContentSize().width + 22 / layoutScale(),
              1e-6);
  EXPECT_NEAR(chip.center().x, card.width() / 2, 1e-6);
}

}  // namespace
