/*
 * Checks the height and weight page: four rulers in two unit systems, the labels above them, and
 * the values that Save sends on. Each quantity has a metric and an imperial ruler, and one unit
 * switch changes both quantities together and puts the rulers back to their presets. Save needs a
 * moved height and a moved weight; it posts whole centimetres and kilograms but hands the result
 * page an index computed from unrounded values. Tests call open() first, move rulers with move(),
 * and look at the page on top through result().
 */
#include "onboarding/question_view_controller_b_3.h"

#include <gtest/gtest.h>

#include "application/ruler_script_line.h"
#include "onboarding/question_view_controller_b_4.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;
using HeightWeightPage = Tavrillon_QuestionViewController_B_3;

using guide_testing::kAccent;
using guide_testing::kUnchosenGrey;

// open() fills navigation and page, and skip(), result() and the tests rely on both, so it has to
// run before them.
class HeightWeightTest : public GuideFixture {
 protected:
  // The page as the profile page leaves it, its presets in place.
  std::shared_ptr<HeightWeightPage> open() {
    auto base = std::make_shared<views::ViewController>();
    navigation = showInNavigation(base);
    page = std::make_shared<HeightWeightPage>();
    navigation->pushViewController(page, false);
    advance(HeightWeightPage::kPresetDelay + 0.1);
    return page;
  }
  // A template lets one helper drive the different ruler types. For the feet ruler the value is
  // the total in inches, so 69 means 5ft 9in.
  template <class Ruler>
  void move(Ruler& ruler, std::int64_t value) {
    ASSERT_EQ(dragRulerTo(ruler, value), std::nullopt);
    advance(0.1);
  }
  // Gives null as long as another page is on top, so tests check for null before they read the
  // index.
  std::shared_ptr<Tavrillon_QuestionViewController_B_4> result() const {
    return std::dynamic_pointer_cast<Tavrillon_QuestionViewController_B_4>(
        navigation->topViewController());
  }
  views::Button& skip() const { return *skipButton(*page->view()); }

  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<HeightWeightPage> page;
};

TEST_F(HeightWeightTest, OpensImperialWithThePresetsInGreyAndSaveDisabled) {
  open();
  EXPECT_EQ(eventParameters("C_guide_6_show"), std::vector<core::Value>{core::Value()});
  EXPECT_TRUE(page->qxs_height_ftButton->isSelected());
  EXPECT_TRUE(page->qxs_weight_lbsButton->isSelected());
  EXPECT_FALSE(page->qxs_height_cmButton->isSelected());
  EXPECT_TRUE(page->qxs_heightDialstrip->isHidden());
  EXPECT_TRUE(page->qxs_weightDialstrip->isHidden());
  // The hidden metric rulers get presets too, and these are no conversions of the imperial ones:
  // 60 inches would be 152 cm, not 180.
  EXPECT_EQ(page->qxs_heightDialstrip->currentValue(), 180);
  EXPECT_EQ(page->qxs_heightDialstrip_ft->currentTotalInches(), 60);
  EXPECT_EQ(page->qxs_weightDialstrip->currentValue(), 80);
  EXPECT_EQ(page->qxs_weightDialstrip_lbs->currentValue(), 150);
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "5ft 0in");
  EXPECT_EQ(page->qxs_weightValueLabel->text(), "150lbs");
  EXPECT_EQ(page->qxs_heightValueLabel->textColor(), kUnchosenGrey);
  EXPECT_EQ(page->qxs_heightDialstrip_ft->indicatorView->backgroundColor(), gfx::Color::clear());
  // Both flags stay false until the user moves a ruler, which is what keeps Save disabled while
  // the labels already show values.
  EXPECT_FALSE(page->qxs_isHaveHeight || page->qxs_isHaveWeight);
  EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
  EXPECT_EQ(taps(), 0);  // the presets are no answers
}

TEST_F(HeightWeightTest, SaveWaitsForAHeightAndAWeightInEitherOrder) {
  for (bool heightFirst : {true, false}) {
    SCOPED_TRACE(heightFirst);
    // A new page for each order, so the answers of the first round do not count in the second.
    open();
    if (heightFirst) {
      move(*page->qxs_heightDialstrip_ft, 61);
    } else {
      move(*page->qxs_weightDialstrip_lbs, 151);
    }
    EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
    if (heightFirst) {
      move(*page->qxs_weightDialstrip_lbs, 151);
    } else {
      move(*page->qxs_heightDialstrip_ft, 61);
    }
    EXPECT_TRUE(page->qxs_mainBtn->isEnabled());
  }
}

TEST_F(HeightWeightTest, ImperialSaveSendsWholeCentimetresAndKilogramsAndTheExactIndex) {
  open();
  move(*page->qxs_heightDialstrip_ft, 69);
  move(*page->qxs_weightDialstrip_lbs, 160);
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "5ft 9in");
  EXPECT_EQ(page->qxs_weightValueLabel->text(), "160lbs");
  EXPECT_EQ(page->qxs_heightValueLabel->textColor(), kAccent);
  EXPECT_EQ(page->qxs_weightValueLabel->textColor(), kAccent);
  // Only imperial rulers were moved, yet the indicators of the hidden metric ones are coloured as
  // well. After a switch they already look answered.
  EXPECT_EQ(page->qxs_heightDialstrip->indicatorView->backgroundColor(), kAccent);
  EXPECT_EQ(page->qxs_weightDialstrip->indicatorView->backgroundColor(), kAccent);
  // From 60 to 69 are nine values and from 150 to 160 are ten, which makes 19 sounds.
  EXPECT_EQ(taps(), 9 + 10);  // a sound for every value on the way
  // Numbers at 24 points, the units at the label's own 14.
  std::string large;
  const auto& shown = *page->qxs_heightValueLabel->attributedText();
  // Only the runs with a font of their own are collected. In "5ft 9in" these are "5" and "9",
  // which join to "59"; the units carry no font attribute.
  for (const auto& run : shown.runs())
    if (run.attributes.font) {
      EXPECT_EQ(run.attributes.font->pointSize(), 24 / layoutScale());
      large += shown.string().substr(run.start, run.length);
    }
  EXPECT_EQ(large, "59");

  tap(*page->qxs_mainBtn);
  page->qxs_toNextStepClick();
  advance(1);
  // 69 in are 175.26 cm and 160 lb are about 72.57 kg. The fraction is cut off, not rounded, as
  // the 72 shows.
  const core::Value sent{{"High", 175}, {"Weight", 72}};
  EXPECT_EQ(userProperties(), std::vector<core::Value>{sent});
  EXPECT_EQ(eventParameters("C_guide_6_save_click"), std::vector<core::Value>{sent});
  ASSERT_NE(result(), nullptr);
  // The index uses the full 72.5747792 kg and 1.7526 m, about 23.63. The whole numbers that were
  // sent would give about 23.51 and fail this tolerance.
  EXPECT_NEAR(result()->qxs_bmiValue, 72.5747792 / (1.7526 * 1.7526), 1e-12);
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

TEST_F(HeightWeightTest, MetricRulersMovedByTheUserGiveTheirOwnValues) {
  open();
  tap(*page->qxs_height_cmButton);
  EXPECT_TRUE(page->qxs_height_cmButton->isSelected());
  // Only the height's unit was tapped, but the weight follows, so the two quantities are never
  // shown in different systems here.
  EXPECT_TRUE(page->qxs_weight_kgButton->isSelected());
  EXPECT_FALSE(page->qxs_heightDialstrip->isHidden());
  EXPECT_TRUE(page->qxs_heightDialstrip_ft->isHidden());
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "180cm");
  EXPECT_EQ(page->qxs_weightValueLabel->text(), "80kg");
  // The cm ruler already stood at 180: its first move away counts at once.
  move(*page->qxs_heightDialstrip, 181);
  EXPECT_TRUE(page->qxs_isHaveHeight);
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "181cm");
  EXPECT_EQ(taps(), 1);
  // Coming back to the preset's number still counts as an answer, because the user moved the
  // ruler. The same is done for the weight with 81 and 80.
  move(*page->qxs_heightDialstrip, 180);
  move(*page->qxs_weightDialstrip, 81);
  move(*page->qxs_weightDialstrip, 80);
  tap(*page->qxs_mainBtn);
  advance(1);
  EXPECT_EQ(userProperties(), (std::vector<core::Value>{{{"High", 180}, {"Weight", 80}}}));
  ASSERT_NE(result(), nullptr);
  // 80 / (1.8 * 1.8) is about 24.69136.
  EXPECT_NEAR(result()->qxs_bmiValue, 24.6913, 1e-4);
}

TEST_F(HeightWeightTest, ASwitchResetsBothQuantitiesToThePresetsAndKeepsSaveEnabled) {
  open();
  move(*page->qxs_heightDialstrip_ft, 70);
  move(*page->qxs_weightDialstrip_lbs, 170);
  ASSERT_TRUE(page->qxs_mainBtn->isEnabled());
  // The count is taken after the two drags, so any later difference could come only from the
  // switches.
  const auto sounds = taps();
  tap(*page->qxs_weight_kgButton);
  EXPECT_EQ(taps(), sounds);  // the switch's presets are no answers
  EXPECT_EQ(page->qxs_heightDialstrip->currentValue(), 180);
  EXPECT_EQ(page->qxs_weightDialstrip->currentValue(), 80);
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "180cm");
  EXPECT_EQ(page->qxs_weightValueLabel->textColor(), kAccent);
  // The switch drops the moved values but not the fact that both questions were answered, so the
  // presets can now be saved.
  EXPECT_TRUE(page->qxs_mainBtn->isEnabled());

  // Back to imperial: the rulers stand at their presets again, not at what was moved before.
  tap(*page->qxs_height_ftButton);
  EXPECT_EQ(page->qxs_heightDialstrip_ft->currentTotalInches(), 60);
  EXPECT_EQ(page->qxs_weightDialstrip_lbs->currentValue(), 150);
  EXPECT_EQ(page->qxs_heightValueLabel->text(), "5ft 0in");
  EXPECT_EQ(taps(), sounds);
  // The selected unit again changes nothing.
  tap(*page->qxs_weight_lbsButton);
  EXPECT_TRUE(page->qxs_weight_lbsButton->isSelected());
  EXPECT_EQ(page->qxs_weightValueLabel->text(), "150lbs");

  tap(*page->qxs_mainBtn);
  advance(1);
  // What is sent are the imperial presets: 60 in are 152.4 cm and 150 lb about 68.04 kg, cut to
  // 152 and 68. The 70 and 170 moved earlier are gone.
  EXPECT_EQ(userProperties(), (std::vector<core::Value>{{{"High", 152}, {"Weight", 68}}}));
}

TEST_F(HeightWeightTest, SkipSendsOnlyItsEventAndOpensTheResultWithItsDefault) {
  open();
  move(*page->qxs_heightDialstrip_ft, 66);
  views::Button& button = skip();
  tap(button);
  tap(button);
  page->qxs_skipBtnClickWithBtn(button);
  // Called directly after the skip, this must send nothing, since the page has already been left.
  page->qxs_toNextStepClick();
  advance(1);
  const core::Value skipped{{"C_guide_page", "C_guide_6"}};
  EXPECT_EQ(eventParameters("C_guide_skip_click"), std::vector<core::Value>{skipped});
  EXPECT_TRUE(userPosts().empty());
  EXPECT_TRUE(eventParameters("C_guide_6_save_click").empty());
  EXPECT_FALSE(button.isUserInteractionEnabled());
  ASSERT_NE(result(), nullptr);
  // No index is handed over on skip, even though a height was chosen, so the result page keeps its
  // default of 25.
  EXPECT_EQ(result()->qxs_bmiValue, 25.0);
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
  // Long enough for the result page's count-up to finish, so the label shows its last value.
  advance(3);
  EXPECT_EQ(result()->qxs_valueLabel->text(), "25.0");
}

TEST_F(HeightWeightTest, AQuickSecondTapOnSaveDoesNotStartTheProgramOfThePageSlidingIn) {
  open();
  move(*page->qxs_heightDialstrip_ft, 69);
  move(*page->qxs_weightDialstrip_lbs, 160);
  // "Start My Program" of the result page lies where Save is.
  const views::Point spot =
      page->qxs_mainBtn->convertPointTo(page->qxs_mainBtn->bounds().center(), nullptr);
  tap(spot);
  tap(spot);
  advance(1);
  ASSERT_NE(result(), nullptr);
  EXPECT_TRUE(eventParameters("C_guide_7_program_click").empty());
  // Still true, so the second tap did not end the guide.
  EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
  // With the slide over, the same point does reach the result page's button. This proves that the
  // spot was right and the earlier silence was no miss.
  tap(spot);
  EXPECT_EQ(eventParameters("C_guide_7_program_click").size(), 1u);
}

TEST_F(HeightWeightTest, SaveTakenTwiceOrFollowedBySkipLeavesOnce) {
  open();
  move(*page->qxs_heightDialstrip_ft, 69);
  move(*page->qxs_weightDialstrip_lbs, 160);
  // The handlers are called without any touch, so only the page's own state can stop the second
  // save and the skip.
  page->qxs_toNextStepClick();
  page->qxs_toNextStepClick();
  page->qxs_skipBtnClickWithBtn(skip());
  advance(1);
  EXPECT_EQ(userPosts().size(), 1u);
  EXPECT_EQ(eventParameters("C_guide_6_save_click").size(), 1u);
  EXPECT_TRUE(eventParameters("C_guide_skip_click").empty());
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

}  // namespace
