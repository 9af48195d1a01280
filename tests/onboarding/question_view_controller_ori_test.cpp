/*
 * Walks arm a of the guide, two pages of one class told apart by qxs_type, from the first page to
 * the measuring screen. The first Continue pushes the second page, and the second Continue ends
 * the guide, replaces the main stack and clears the first-run state. Events, tap sounds and the
 * stack are compared after each step, also when taps come too quickly or handlers run twice. The
 * remaining tests look at single parts: the logo animation, the highlighted titles, the raw type
 * values and the layout from the bottom up.
 */
#include "onboarding/question_view_controller_ori.h"

#include <gtest/gtest.h>

#include "basics/key.h"
#include "measure/add_heart_view_controller.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;
using OriType = Tavrillon_QuestionViewController_Ori_Type;

class ArmATest : public GuideFixture {
 protected:
  // Past the welcome page of arm a: window 0 shows the first intro page.
  std::shared_ptr<Tavrillon_QuestionViewController_Ori> startArmA() {
    // The arm has to be stored before the welcome page is finished, since the page that comes next
    // depends on it.
    Tavrillon_Key_QX::openGuideABKey.set("open_guide_a_111");
    state()->finishFirstGuide();
    advance(0);
    // Null if another kind of page is on top, which is why the tests assert on the result before
    // using it.
    return std::dynamic_pointer_cast<Tavrillon_QuestionViewController_Ori>(top(main));
  }
  std::vector<std::string> guideEvents() const {
    std::vector<std::string> out;
    for (const auto& name : analyticsEvents())
      if (name.rfind("A_guide_", 0) == 0) out.push_back(name);
    return out;
  }
};

TEST_F(ArmATest, TwoPagesSendTheirEventsInOrderAndTheSecondContinueEndsTheGuide) {
  auto first = startArmA();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->qxs_type, OriType::guide1);
  EXPECT_EQ(guideEvents(), std::vector<std::string>{"A_guide_2_show"});

  tap(*first->qxs_mainBtn);
  advance(1);
  auto second = std::dynamic_pointer_cast<Tavrillon_QuestionViewController_Ori>(top(main));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->qxs_type, OriType::guide2);
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_QuestionViewController_Ori",
                                                   "Tavrillon_QuestionViewController_Ori"}));
  // The first Continue makes one sound, its own. The second adds two, as the guide's end sounds as
  // well, which gives the 3 below.
  EXPECT_EQ(taps(), 1);
  EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());

  std::weak_ptr<Tavrillon_QuestionViewController_Ori> weakSecond = second;
  // Both strong references are given up before the last tap, so the expiry check at the end speaks
  // for the application's own references.
  second.reset();
  first.reset();
  // The temporary from lock() keeps the page alive until the tap has returned, even if the tap
  // takes it off the stack.
  tap(*weakSecond.lock()->qxs_mainBtn);
  advance(1);
  EXPECT_EQ(taps(), 3);  // the button's and the hand-over's
  EXPECT_EQ(guideEvents(),
            (std::vector<std::string>{"A_guide_2_show", "A_guide_2_continue_click",
                                      "A_guide_3_show", "A_guide_3_continue_click"}));
  // Each event must have been sent once and with an empty value.
  for (const char* event :
       {"A_guide_2_show", "A_guide_2_continue_click", "A_guide_3_show", "A_guide_3_continue_click"})
    EXPECT_EQ(eventParameters(event), std::vector<core::Value>{core::Value()}) << event;
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                   "Tavrillon_AddHeartViewController"}));
  // The window now shows the application's root navigation, not a page pushed on the guide's own.
  EXPECT_EQ(main->rootViewController(), state()->rootNavigationController());
  EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
  EXPECT_TRUE(weakSecond.expired());
}

TEST_F(ArmATest, AQuickSecondTapOnContinueDoesNotReachThePageSlidingIn) {
  auto first = startArmA();
  ASSERT_NE(first, nullptr);
  // Both pages have their Continue at the same place; the second tap comes as the push starts.
  const views::Point spot =
      first->qxs_mainBtn->convertPointTo(first->qxs_mainBtn->bounds().center(), nullptr);
  tap(spot);
  tap(spot);
  advance(1);
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_QuestionViewController_Ori",
                                                   "Tavrillon_QuestionViewController_Ori"}));
  // No continue event of the second page, so the second tap was swallowed during the slide and not
  // saved up for later.
  EXPECT_EQ(guideEvents(), (std::vector<std::string>{"A_guide_2_show", "A_guide_2_continue_click",
                                                     "A_guide_3_show"}));
  EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());

  // Once the page has come in, the same tap is its own.
  tap(spot);
  advance(1);
  EXPECT_EQ(guideEvents().back(), "A_guide_3_continue_click");
  EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
}

TEST_F(ArmATest, ADoubleTapOnContinueLeavesEachPageOnce) {
  auto first = startArmA();
  ASSERT_NE(first, nullptr);
  tap(*first->qxs_mainBtn);
  // A direct call is not held back by the push's block on touches, so the page itself must know
  // that it has been left.
  first->qxs_toNextStepClick();
  advance(1);
  EXPECT_EQ(mainStack().size(), 2u);
  EXPECT_EQ(eventParameters("A_guide_2_continue_click").size(), 1u);
  EXPECT_EQ(eventParameters("A_guide_3_show").size(), 1u);

  auto second = std::dynamic_pointer_cast<Tavrillon_QuestionViewController_Ori>(top(main));
  ASSERT_NE(second, nullptr);
  // Here both calls are direct. Without a guard the guide would end twice, with more sounds and a
  // second event.
  second->qxs_toNextStepClick();
  second->qxs_toNextStepClick();
  advance(1);
  // One sound from the first page and two from the second; a repeated hand-over would add to them.
  EXPECT_EQ(taps(), 3);
  EXPECT_EQ(eventParameters("A_guide_3_continue_click").size(), 1u);
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                   "Tavrillon_AddHeartViewController"}));
}

TEST_F(ArmATest, TheAnimationStopsAndStaysAtNinetyEightPercent) {
  auto first = startArmA();
  ASSERT_NE(first, nullptr);
  const auto& player = first->qxs_app_myLogoAnimationView;
  ASSERT_NE(player->animation(), nullptr);
  EXPECT_TRUE(player->isAnimationPlaying());
  // One second more than the whole animation, so it has surely reached its stop, which lies before
  // the full length.
  advance(player->animation()->duration() + 1);
  EXPECT_FALSE(player->isAnimationPlaying());
  EXPECT_DOUBLE_EQ(player->currentProgress(), Tavrillon_QuestionViewController_Ori::kAnimationEnd);
  // Checked once more after a further wait, so a restart or a jump to the last frame would be
  // noticed.
  advance(5);
  EXPECT_DOUBLE_EQ(player->currentProgress(), Tavrillon_QuestionViewController_Ori::kAnimationEnd);
}

TEST_F(ArmATest, TitlesHighlightTheirPhrasesUnlessTheStoredLanguageIsEmpty) {
  struct Case {
    OriType type;
    std::vector<std::string> accented;
  };
  const Case cases[] = {{OriType::guide1, {"Measure Your Health"}},
                        {OriType::guide2, {"Blood Pressure", "Glucose"}}};
  for (const auto& c : cases) {
    const auto title = attributedTitle(c.type);
    // An ASSERT, because the loop below reads runs by index and must not go past their end.
    ASSERT_EQ(title.runs.size(), c.accented.size());
    for (std::size_t i = 0; i < c.accented.size(); ++i) {
      const auto& run = title.runs[i];
      // A run is given by location and length in the title. Cutting it out and comparing the words
      // also catches a range that is off by one.
      EXPECT_EQ(title.text.substr(run.location, run.length), c.accented[i]);
      EXPECT_EQ(run.attributes, (Tavrillon_TextAttributes{{"foregroundColor", "#FF424E"}}));
    }
  }
  EXPECT_EQ(attributedTitle(OriType::guide2).text, "Track Blood Pressure\nand Glucose");

  Tavrillon_Key_QX::currentLanguageKey.set("");
  const auto plain = attributedTitle(OriType::guide2);
  // The wording stays as it was; only the runs are dropped.
  EXPECT_EQ(plain.text, "Track Blood Pressure\nand Glucose");
  EXPECT_TRUE(plain.runs.empty());
}

TEST_F(ArmATest, TypesExistOnlyForTheirRawValues) {
  // The raw values start at 2, not 0. The values tried below include both direct neighbours, 1 and
  // 4.
  EXPECT_EQ(oriTypeFromRaw(2), OriType::guide1);
  EXPECT_EQ(oriTypeFromRaw(3), OriType::guide2);
  for (int raw : {0, 1, 4, -2}) EXPECT_EQ(oriTypeFromRaw(raw), std::nullopt) << raw;
}

TEST_F(ArmATest, ThePageStacksUpFromContinueAtTheBottom) {
  struct Case {
    const char* phone;
    double bottomGap;  // below Continue
  };
  // On "notch" the 60 is unscaled and 34 is added. On "classic" it shrinks by 375 / 402 to about
  // 55.97, with nothing added.
  for (const Case c : {Case{"notch", 60 + 34.0}, Case{"classic", 60 / (402.0 / 375.0)}}) {
    SCOPED_TRACE(c.phone);
    // The phone is chosen before the page is made, so the page is laid out for that screen.
    usePhone(c.phone);
    auto page = std::make_shared<Tavrillon_QuestionViewController_Ori>();
    // The frames are valid only after a layout pass, which is forced here because the page is in
    // no window.
    page->view()->layoutIfNeeded();
    const double height = page->view()->bounds().height();
    const auto button = page->qxs_mainBtn->frame();
    EXPECT_NEAR(height - button.maxY(), c.bottomGap, 1e-6);
    // The distances are measured upwards from the button, so on a taller screen the spare room
    // goes above the animation.
    EXPECT_NEAR(button.y() - page->qxs_titleLabel->frame().maxY(), 32 / layoutScale(), 1e-6);
    EXPECT_NEAR(
        page->qxs_titleLabel->frame().y() - page->qxs_app_myLogoAnimationView->frame().maxY(),
        30 / layoutScale(), 1e-6);
  }
}

}  // namespace
