/*
 * Walks the four intro pages of arm c, which are one class shown with four types, up to the
 * profile page that follows them. Some tests take the real first-launch route and tap Continue
 * from page to page; others build a single page, or call the free functions for titles and types
 * directly. The walk reads its results from the journal, the tap sounds and the window's
 * navigation stack, where the pages already passed remain.
 */
#include "onboarding/question_view_controller_b_1.h"

#include <gtest/gtest.h>

#include "basics/key.h"
#include "onboarding/question_view_controller_b_2.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;
using B1Type = Tavrillon_QuestionViewController_B1_Type;

class ArmCIntroTest : public GuideFixture {
 protected:
  // A first start routed to arm c: window 0 shows the first intro page.
  std::shared_ptr<Tavrillon_QuestionViewController_B_1> startArmC() {
    Tavrillon_Key_QX::openGuideABKey.set("open_guide_c_111");
    Tavrillon_Key_QX::isFirstHeartKey.set(true);
    state()->routeFirstLaunch();
    advance(1);
    return intro();
  }
  // Null once another class is on top, as after the fourth page.
  std::shared_ptr<Tavrillon_QuestionViewController_B_1> intro() const {
    return std::dynamic_pointer_cast<Tavrillon_QuestionViewController_B_1>(top(main));
  }
  std::vector<std::string> guideEvents() const {
    std::vector<std::string> out;
    // The prefix stops before the underscore because one of the events is spelled C_guide5_show.
    for (const auto& name : analyticsEvents())
      if (name.rfind("C_guide", 0) == 0) out.push_back(name);
    return out;
  }
};

TEST_F(ArmCIntroTest, FourPagesSendTheirEventsAndTheFourthOpensTheProfilePage) {
  auto page = startArmC();
  ASSERT_NE(page, nullptr);
  const B1Type types[] = {B1Type::guide1, B1Type::guide2, B1Type::guide3, B1Type::guide4};
  for (B1Type type : types) {
    SCOPED_TRACE(static_cast<int>(type));
    // Looked up anew each round, since every Continue puts another object of the same class on
    // top.
    page = intro();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->qxs_type, type);
    tap(*page->qxs_mainBtn);
    advance(1);
  }
  EXPECT_EQ(guideEvents(),
            (std::vector<std::string>{
                "C_guide_1_show", "C_guide_1_continue_click", "C_guide_2_show",
                "C_guide_2_continue_click", "C_guide_3_show", "C_guide_3_continue_click",
                "C_guide_4_show", "C_guide_4_continue_click", "C_guide5_show"}));
  for (const char* event : {"C_guide_1_show", "C_guide_2_continue_click", "C_guide_4_show"})
    EXPECT_EQ(eventParameters(event), std::vector<core::Value>{core::Value()}) << event;
  // From here on the name hides the fixture's intro(), so the page lookup has to come earlier.
  const std::string intro = "Tavrillon_QuestionViewController_B_1";
  EXPECT_EQ(mainStack(), (std::vector<std::string>{intro, intro, intro, intro,
                                                   "Tavrillon_QuestionViewController_B_2"}));
  EXPECT_EQ(taps(), 4);
  EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());  // nothing here ends the guide
}

TEST_F(ArmCIntroTest, ADoubleTapOnContinuePushesOnePage) {
  auto first = startArmC();
  ASSERT_NE(first, nullptr);
  tap(*first->qxs_mainBtn);
  // The handler is called on the first page itself, which has just been tapped; going through the
  // window could reach the page after it.
  first->qxs_toNextStepClick();
  advance(1);
  EXPECT_EQ(mainStack().size(), 2u);
  EXPECT_EQ(eventParameters("C_guide_1_continue_click").size(), 1u);
  EXPECT_EQ(eventParameters("C_guide_2_show").size(), 1u);
  EXPECT_EQ(taps(), 1);
}

TEST_F(ArmCIntroTest, TheFirstThreeTitlesHighlightTheirPhraseAndTheFourthIsAllInk) {
  struct Case {
    B1Type type;
    const char* text;
    const char* accented;
  };
  const Case cases[] = {
      {B1Type::guide1, "Measure Heart Rate\nWith Your Phone", "Measure Heart Rate"},
      {B1Type::guide2, "Track Your Health\nImprove Your Life", "Improve Your Life"},
      {B1Type::guide3, "Effortlessly Track Your\nBlood Pressure", "Blood Pressure"},
  };
  const Tavrillon_TextAttributes accent{{"foregroundColor", "#FF424E"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto title = attributedTitle(c.type);
    EXPECT_EQ(title.text, c.text);
    ASSERT_EQ(title.runs.size(), 1u);
    // Cuts the highlighted phrase out by the run's own numbers: for the second title the run
    // starts at 18, just after the line break, and is 17 long, which gives Improve Your Life.
    EXPECT_EQ(title.text.substr(title.runs[0].location, title.runs[0].length), c.accented);
    EXPECT_EQ(title.runs[0].attributes, accent);
  }
  const auto connected = attributedTitle(B1Type::guide4);
  EXPECT_EQ(connected.text, "Your Apple Health,\nConnected.");
  // Checked character by character, so it does not matter how the runs are split. The line break
  // is left out because it need not carry a colour.
  for (std::size_t k = 0; k < connected.text.size(); ++k) {
    if (connected.text[k] == '\n') continue;
    EXPECT_EQ(connected.attributesAt(k), (Tavrillon_TextAttributes{{"foregroundColor", "#0F0F1A"}}))
        << k;
  }

  Tavrillon_Key_QX::currentLanguageKey.set("");
  for (const auto& c : cases) {
    const auto plain = attributedTitle(c.type);
    EXPECT_EQ(plain.text, c.text);
    EXPECT_TRUE(plain.runs.empty());
  }
}

TEST_F(ArmCIntroTest, TypesExistOnlyForTheirRawValues) {
  // The four types start at raw value 2, so 1 and 6 are the nearest values that must be refused.
  for (int raw = 2; raw <= 5; ++raw) EXPECT_EQ(static_cast<int>(*b1TypeFromRaw(raw)), raw);
  for (int raw : {0, 1, 6, -3}) EXPECT_EQ(b1TypeFromRaw(raw), std::nullopt) << raw;
}

TEST_F(ArmCIntroTest, EachAnimationStopsAndStaysAtNinetyEightPercent) {
  for (B1Type type : {B1Type::guide1, B1Type::guide2, B1Type::guide3, B1Type::guide4}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto page = std::make_shared<Tavrillon_QuestionViewController_B_1>();
    // Set before the page is shown, so that it comes up with this type's animation.
    page->qxs_type = type;
    showInNavigation(page);
    const auto& player = page->qxs_app_myLogoAnimationView;
    ASSERT_NE(player->animation(), nullptr);
    EXPECT_TRUE(player->isAnimationPlaying());
    // A second more than the full length: an animation that ran on to its end would stand at 1 by
    // now.
    advance(player->animation()->duration() + 1);
    EXPECT_FALSE(player->isAnimationPlaying());
    EXPECT_DOUBLE_EQ(player->currentProgress(),
                     Tavrillon_QuestionViewController_B_1::kAnimationEnd);
  }
}

TEST_F(ArmCIntroTest, ThePageStacksUpFromContinueAtTheBottom) {
  struct Case {
    const char* phone;
    double bottomGap;  // below Continue
  };
  // On the classic phone the design's 50 is divided by 402 / 375, about 1.072, which gives roughly
  // 46.6. The notch phone keeps 50 unscaled and adds 34 below it.
  for (const Case c : {Case{"notch", 50 + 34.0}, Case{"classic", 50 / (402.0 / 375.0)}}) {
    SCOPED_TRACE(c.phone);
    // Chosen before the page is created, so that the page is laid out for this phone.
    usePhone(c.phone);
    auto page = std::make_shared<Tavrillon_QuestionViewController_B_1>();
    // Asking for the view and laying it out gives real frames without putting the page in a
    // window.
    page->view()->layoutIfNeeded();
    const double height = page->view()->bounds().height();
    const auto button = page->qxs_mainBtn->frame();
    EXPECT_NEAR(height - button.maxY(), c.bottomGap, 1e-6);
    // Each gap is measured from the element below, so a wrong Continue position shifts the title
    // and the animation with it but fails only the check above.
    EXPECT_NEAR(button.y() - page->qxs_titleLabel->frame().maxY(), 40 / layoutScale(), 1e-6);
    EXPECT_NEAR(page->qxs_titleLabel->frame().x(), 16 / layoutScale(), 1e-6);
    EXPECT_NEAR(
        page->qxs_titleLabel->frame().y() - page->qxs_app_myLogoAnimationView->frame().maxY(),
        30 / layoutScale(), 1e-6);
  }
}

}  // namespace
