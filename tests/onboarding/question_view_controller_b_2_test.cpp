/*
 * Drives the sex and age page inside a navigation controller and checks what it stores, what it
 * sends and which page follows. The answers go to the keys of Tavrillon_Key_QX as they are given,
 * while the user properties and the continue event wait for Continue. Except in the last test,
 * open() comes first: it pushes a new page and waits for its preset, and taps and ruler drags then
 * play the user. Leaving the page is tested with several calls in a row, because tap, direct click
 * and skip must together open one next page.
 */
#include "onboarding/question_view_controller_b_2.h"

#include <gtest/gtest.h>

#include "application/ruler_script_line.h"
#include "basics/key.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;
using ProfilePage = Tavrillon_QuestionViewController_B_2;

using guide_testing::kAccent;
using guide_testing::kUnchosenGrey;

// A test may call open() more than once. Each call replaces navigation and page, but storedAges
// keeps what earlier pages reported.
class ProfilePageTest : public GuideFixture {
 protected:
  // The page as the last intro page leaves it, its preset in place. Every value the ruler
  // reports is followed by what the age key then holds.
  void open() {
    navigation = showInNavigation(std::make_shared<views::ViewController>());
    page = std::make_shared<ProfilePage>();
    navigation->pushViewController(page, false);
    // The wait ends just past the preset, so 35 already stands on the ruler when the handler is
    // wrapped below. storedAges therefore holds the user's moves and not the preset.
    advance(ProfilePage::kPresetDelay + 0.1);
    auto report = page->ageDialstrip->onValueChanged;
    // The page's own handler runs first, so the key is read after the page has handled the value.
    // Reading it before would record the previous age.
    page->ageDialstrip->onValueChanged = [this, report](std::int64_t v) {
      report(v);
      storedAges.push_back(Tavrillon_Key_QX::setAgeKey.value());
    };
  }
  void moveAge(std::int64_t age) {
    // An empty optional is the success result of the drag. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(dragRulerTo(*page->ageDialstrip, age), std::nullopt);
    advance(0.1);
  }
  views::Button& skip() const { return *skipButton(*page->view()); }
  std::string topName() const { return navigation->topViewController()->className(); }

  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<ProfilePage> page;
  std::vector<std::optional<std::int64_t>> storedAges;
};

TEST_F(ProfilePageTest, ASexAloneIsStoredButLeavesTheAgeUnsetAndContinueDisabled) {
  open();
  // One empty value in the list demands exactly one show event, sent with no content.
  EXPECT_EQ(eventParameters("C_guide5_show"), std::vector<core::Value>{core::Value()});
  EXPECT_EQ(page->ageDialstrip->currentValue(), 35);
  EXPECT_EQ(page->ageDialstrip->indicatorView->backgroundColor(), gfx::Color::clear());
  tap(*page->qxs_womanBtn);
  EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 2);
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), std::nullopt);
  EXPECT_TRUE(page->qxs_womanBtn->isSelected());
  EXPECT_FALSE(page->qxs_manBtn->isSelected());
  EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
  EXPECT_EQ(page->qxs_valuelabel->text(), "35");
  EXPECT_EQ(page->qxs_valuelabel->textColor(), kUnchosenGrey);
  // -1 is the page's mark for an age not yet chosen, although the ruler and the label already show
  // 35.
  EXPECT_EQ(page->qxs_age, -1);
  EXPECT_EQ(page->qxs_sex, 2);
  EXPECT_EQ(taps(), 0);
}

TEST_F(ProfilePageTest, ContinueIsEnabledByTheSecondAnswerInEitherOrder) {
  for (bool rulerFirst : {true, false}) {
    SCOPED_TRACE(rulerFirst);
    // The second round gets a new page, so its Continue starts disabled whatever the first round
    // left in the keys.
    open();
    if (rulerFirst) {
      moveAge(36);
    } else {
      tap(*page->qxs_manBtn);
    }
    EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
    if (rulerFirst) {
      tap(*page->qxs_manBtn);
    } else {
      moveAge(36);
    }
    EXPECT_TRUE(page->qxs_mainBtn->isEnabled());
  }
}

TEST_F(ProfilePageTest, EveryValueTheDragPassesIsStoredAndSounded) {
  open();
  moveAge(40);
  using Ages = std::vector<std::optional<std::int64_t>>;
  // The drag starts from the preset 35, which is not reported itself. The way to 40 gives five
  // values, hence five stored ages and five sounds.
  EXPECT_EQ(storedAges, (Ages{36, 37, 38, 39, 40}));
  EXPECT_EQ(taps(), 5);
  EXPECT_EQ(page->qxs_valuelabel->text(), "40");
  EXPECT_EQ(page->qxs_valuelabel->textColor(), kAccent);
  EXPECT_EQ(page->ageDialstrip->indicatorView->backgroundColor(), kAccent);
  // Back to the preset's value is a change like any other.
  moveAge(35);
  EXPECT_EQ(storedAges, (Ages{36, 37, 38, 39, 40, 39, 38, 37, 36, 35}));
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 35);
  EXPECT_EQ(page->qxs_age, 35);
  EXPECT_EQ(page->qxs_valuelabel->textColor(), kAccent);
  EXPECT_EQ(page->ageDialstrip->indicatorView->backgroundColor(), kAccent);
}

TEST_F(ProfilePageTest, TappingTheChosenSexAgainWritesItAgain) {
  open();
  tap(*page->qxs_manBtn);
  EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 1);
  // The key is emptied between the taps, because otherwise the 1 from the first tap would satisfy
  // the check after the second.
  Tavrillon_Key_QX::setGenderKey.set(std::nullopt);
  tap(*page->qxs_manBtn);
  EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 1);
  EXPECT_TRUE(page->qxs_manBtn->isSelected());
  EXPECT_EQ(page->qxs_manBtn->backgroundColor(), kAccent);
  tap(*page->qxs_womanBtn);
  EXPECT_FALSE(page->qxs_manBtn->isSelected());
  EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 2);
}

TEST_F(ProfilePageTest, ContinueSendsTheEnglishSexAndTheRulersAgeAndOpensTheNextPageOnce) {
  for (std::int64_t age : {62, 97}) {
    SCOPED_TRACE(age);
    open();
    tap(*page->qxs_womanBtn);
    moveAge(age);
    // Posts and skip events add up over both rounds, so the checks below compare with the counts
    // taken just before leaving.
    const std::size_t before = userPosts().size();
    const std::size_t skips = eventParameters("C_guide_skip_click").size();
    tap(*page->qxs_mainBtn);
    // These direct calls come while the push is still under way. Neither may add a post, an event
    // or another page.
    page->qxs_toNextStepClick();
    page->qxs_skipBtnClickWithBtn(skip());
    advance(1);
    const core::Value sent{{"sex", "Female"}, {"age", age}};
    const auto posts = userPosts();
    ASSERT_EQ(posts.size(), before + 1);
    EXPECT_EQ(posts.back().body["properties"], sent);
    EXPECT_EQ(posts.back().body["type"], "user_set");
    EXPECT_EQ(eventParameters("C_guide_5_continue_click").back(), sent);
    EXPECT_EQ(eventParameters("C_guide_skip_click").size(), skips);
    EXPECT_EQ(topName(), "Tavrillon_QuestionViewController_B_3");
    // The three are the empty base controller, this page and the next one.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
  }
}

TEST_F(ProfilePageTest, SkipSendsOnlyItsEventKeepsTheAnswersAndTakesNoSecondTap) {
  open();
  tap(*page->qxs_manBtn);
  moveAge(40);
  views::Button& button = skip();
  tap(button);
  tap(button);
  // The handler is called directly as well, so the page must refuse by itself and not only through
  // the button's disabled touches.
  page->qxs_skipBtnClickWithBtn(button);
  page->qxs_toNextStepClick();
  advance(1);
  const core::Value skipped{{"C_guide_page", "C_guide_5"}};
  EXPECT_EQ(eventParameters("C_guide_skip_click"), std::vector<core::Value>{skipped});
  EXPECT_TRUE(userPosts().empty());
  EXPECT_TRUE(eventParameters("C_guide_5_continue_click").empty());
  EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 1);
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 40);
  EXPECT_FALSE(button.isUserInteractionEnabled());
  EXPECT_EQ(topName(), "Tavrillon_QuestionViewController_B_3");
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

TEST_F(ProfilePageTest, APageGoneBeforeItsPresetLeavesNothingBehind) {
  auto standalone = std::make_shared<ProfilePage>();
  standalone->view();
  std::weak_ptr<ProfilePage> weak = standalone;
  // Holding the ruler keeps it alive after its page, so its value and its handler can still be
  // examined.
  auto ruler = standalone->ageDialstrip;
  standalone.reset();
  EXPECT_TRUE(weak.expired());
  advance(1);
  // The time for the preset has passed, but with the page gone nothing moved the ruler from 0 to
  // 35.
  EXPECT_EQ(ruler->currentValue(), 0);
  // The handler is still installed and must do nothing without its page. A handler holding the
  // page strongly would already have failed the expiry check above.
  ruler->onValueChanged(50);
  ruler->onValueChanged(51);
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), std::nullopt);
}

}  // namespace
