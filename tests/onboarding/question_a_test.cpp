/*
 * Drives the question and information pages of arm b and checks what they leave behind: the
 * navigation stack, the journalled events, the tap sounds and the stored first-start flag. A test
 * enters either by the real first-launch route or by skipTo, which puts one page alone at the root
 * of the guide's navigation. It then taps controls or calls their handlers, moves time on with
 * advance and looks the current page up again. Events pile up in the journal for the whole test,
 * so cases run in a loop compare with counts taken beforehand wherever they share an event.
 */
#include <gtest/gtest.h>

#include "basics/key.h"
#include "onboarding/question_a_type.h"
#include "onboarding/question_view_controller_a.h"
#include "onboarding/question_view_controller_a_2.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;
using AType = Tavrillon_Question_A_Type;

// Parameters as the analytics journal keeps them.
core::Value params(const char* key, const char* value) {
  // The inner braces make a key and its value, so params("option", "Weekly") is an object with
  // that single member.
  return core::Value{{key, value}};
}

// The page lookups cast whatever is on top at the moment of the call and give null when it is of
// the other class. A pointer kept from before a push therefore still names the old page, which the
// tests use to tell whether the guide has moved on.
class ArmBTest : public GuideFixture {
 public:
  // Public for the tables of taps below.
  using GuideFixture::tap;
  // A first start routed to arm b: window 0 shows the goals page.
  void startArmB() {
    // The arm and the first-start flag are stored before the routing is asked for. Setting both
    // every time lets one test start the arm over and over, each time with a fresh goals page.
    Tavrillon_Key_QX::openGuideABKey.set("open_guide_b_111");
    Tavrillon_Key_QX::isFirstHeartKey.set(true);
    state()->routeFirstLaunch();
    advance(1);
  }
  std::shared_ptr<views::NavigationController> guideNavigation() const {
    return std::dynamic_pointer_cast<views::NavigationController>(main->rootViewController());
  }
  std::shared_ptr<views::ViewController> page() const { return top(main); }
  std::shared_ptr<Tavrillon_QuestionViewController_A> question() const {
    return std::dynamic_pointer_cast<Tavrillon_QuestionViewController_A>(page());
  }
  std::shared_ptr<Tavrillon_QuestionViewController_A_2> information() const {
    return std::dynamic_pointer_cast<Tavrillon_QuestionViewController_A_2>(page());
  }
  // The page's type, whichever class shows it.
  std::optional<AType> shownType() const {
    // A page is one class or the other, so at most one cast succeeds. Any other controller on top,
    // such as the tab bar after the guide, gives nullopt.
    if (auto q = question()) return q->qxs_type;
    if (auto i = information()) return i->qxs_type;
    return std::nullopt;
  }
  // The arm from the page of `type` on: that page at the root of the guide's navigation.
  void skipTo(AType type) {
    // The page is pushed by the guide's own function on top of the goals page, then
    // setViewControllers drops everything but that page. The stack is one deep afterwards,
    // whatever the type.
    startArmB();
    auto first = nextViewController(type);
    auto navigation = guideNavigation();
    pushNextPage(first, type, navigation);
    navigation->setViewControllers({first}, false);
    advance(1);
    // A fatal assertion returns from the function it stands in, so it ends skipTo alone and needs
    // it to return void.
    ASSERT_EQ(shownType(), type);
  }
  // Finds the button by the title on screen, not by its position. A question page must be on top,
  // since question() is used without a null check.
  views::Button& option(const std::string& text) {
    for (const auto& b : question()->qxs_optionViews)
      if (b->currentTitle() == text) return *b;
    ADD_FAILURE() << "no option " << text;
    // A reference has to be returned even after a failed search, so the first button stands in
    // once the failure is recorded.
    return *question()->qxs_optionViews.front();
  }
  // Counts the segments by colour; each comparison adds 1 or 0.
  static int filled(const Tavrillon_QuestionAProgress& progress) {
    int n = 0;
    for (const auto& s : progress.segments)
      n += s->backgroundColor() == Tavrillon_QuestionAProgress::filledColor();
    return n;
  }
};

TEST_F(ArmBTest, SkipWalksTheElevenPagesInOrderAndThePlanPageEndsTheGuide) {
  struct Case {
    AType type;
    const char* className;
    const char* pageName;
    const char* shown;
    // The count grows by one with each page, from 1 on guide2 to 10 on guide11.
    int filled;
  };
  const char* const kQuestion = "Tavrillon_QuestionViewController_A";
  const char* const kInformation = "Tavrillon_QuestionViewController_A_2";
  // The numbers in the event names are not those of the types: they run one behind up to guide7,
  // which reports B_guide_6, then guide8 reports B_guide_601, and from guide9 with B_guide_7 they
  // run two behind.
  const Case cases[] = {
      {AType::guide2, kQuestion, "B_guide_1", "B_guide_1_show", 1},
      {AType::guide3, kInformation, "B_guide_2", "B_guide_2_show", 2},
      {AType::guide4, kQuestion, "B_guide_3", "B_guide_3_show", 3},
      {AType::guide5, kQuestion, "B_guide_4", "B_guide_4_show", 4},
      {AType::guide6, kQuestion, "B_guide_5", "B_guide_5_show", 5},
      {AType::guide7, kInformation, "B_guide_6", "B_guide_6_show", 6},
      {AType::guide8, kInformation, "B_guide_601", "B_guide_601_show", 7},
      {AType::guide9, kQuestion, "B_guide_7", "B_guide_7_show", 8},
      {AType::guide10, kInformation, "B_guide_8", "B_guide_8_show", 9},
      {AType::guide11, kInformation, "B_guide_9", "B_guide_9_show", 10},
  };
  startArmB();
  std::vector<core::Value> skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageName);
    ASSERT_EQ(page()->className(), std::string(c.className));
    EXPECT_EQ(shownType(), c.type);
    EXPECT_EQ(pageName(c.type), std::string(c.pageName));
    // Equality with a one-element list checks two things at once: the event was sent exactly once
    // so far, and it carried no parameters.
    EXPECT_EQ(eventParameters(c.shown), std::vector<core::Value>{core::Value()});
    // The reference points into the page itself. It outlives the temporary pointers because the
    // navigation stack holds the page, even once the next one covers it.
    const auto& progress = question() ? question()->qxs_progress : information()->qxs_progress;
    EXPECT_EQ(filled(progress), c.filled);
    EXPECT_FALSE(progress.skip->isHidden());
    const auto before = taps();
    tap(*progress.skip);
    EXPECT_EQ(taps(), before + 1);
    skipped.push_back(params("B_guide_page", c.pageName));
    // guide10 moves on at the end of its animation; the plan page's own must not end yet.
    advance(c.type == AType::guide10 ? 3 : c.type == AType::guide11 ? 0.2 : 1);
  }
  // All ten skips send the same event and differ only in B_guide_page, so comparing the lists also
  // checks their order.
  EXPECT_EQ(eventParameters("B_guide_skip_click"), skipped);
  // Skip answers nothing.
  for (const char* answer :
       {"B_guide_1_continue_click", "B_guide_3_option_click", "B_guide_5_option_click",
        "B_guide_7_option_click", "B_guide_8_continue_click", "B_guide_9_continue_click"})
    EXPECT_TRUE(eventParameters(answer).empty()) << answer;

  // The plan page: only its title and animation, then the hand-over.
  EXPECT_EQ(guideNavigation()->viewControllers().size(), 11u);
  auto plan = information();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->qxs_type, AType::guide12);
  EXPECT_EQ(eventParameters("B_guide_11_show").size(), 1u);
  EXPECT_TRUE(plan->qxs_mainBtn->isHidden());
  EXPECT_TRUE(plan->qxs_progress.skip->isHidden());
  for (const auto& s : plan->qxs_progress.segments) EXPECT_TRUE(s->isHidden());
  // Taken after the ten Skip taps, so the one further sound can only come from the end of the plan
  // page.
  const auto before = taps();
  EXPECT_TRUE(plan->qxs_app_myLogoAnimationView->isAnimationPlaying());
  // The page has already played for 0.2 s, so its full duration and another 0.5 s carry it well
  // past the end.
  advance(plan->qxs_app_myLogoAnimationView->animation()->duration() + 0.5);
  EXPECT_EQ(taps(), before + 1);
  EXPECT_EQ(mainStack(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                   "Tavrillon_AddHeartViewController"}));
  EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
}

TEST_F(ArmBTest, GoalsAreChosenAndUnchosenAndGoOutNewestFirst) {
  struct Case {
    std::vector<const char*> taps;
    bool enabled;
    const char* goals;  // null: Continue stays disabled
  };
  // A new choice goes to the front and a second tap takes it out again: Heart health, Blood sugar,
  // Heart health leaves only Blood sugar, while the first two taps alone give Blood sugar before
  // Heart health. Choosing and unchoosing the same goal must disable Continue again.
  const Case cases[] = {
      {{"Heart health", "Blood sugar", "Heart health"}, true, "Blood sugar"},
      {{"Heart health", "Blood sugar"}, true, "Blood sugar\nHeart health"},
      {{"Not sure yet", "Stress & Sleep", "Blood pressure"},
       true,
       "Blood pressure\nStress & Sleep\nNot sure yet"},
      {{"Blood sugar", "Blood sugar"}, false, nullptr},
      {{}, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goals ? c.goals : "none");
    startArmB();
    auto goals = question();
    ASSERT_NE(goals, nullptr);
    EXPECT_FALSE(goals->qxs_subtitleLabel->isHidden());
    EXPECT_FALSE(goals->qxs_mainBtn->isHidden());
    for (const char* text : c.taps) tap(option(text));
    EXPECT_EQ(goals->qxs_mainBtn->isEnabled(), c.enabled);
    for (const auto& b : goals->qxs_optionViews) {
      // The buttons' tags are the option indexes plus 10, while qxs_isIndexs holds the bare
      // indexes: the button tagged 12 is option 2.
      const bool chosen = std::find(goals->qxs_isIndexs.begin(), goals->qxs_isIndexs.end(),
                                    b->tag() - 10) != goals->qxs_isIndexs.end();
      EXPECT_EQ(b->layer().borderWidth(), chosen ? 3 : 0) << *b->currentTitle();
    }
    // Earlier cases have sent this event too, so only the growth counts. A tap on the disabled
    // button must add nothing and leave the same page object on top.
    const auto before = eventParameters("B_guide_1_continue_click").size();
    tap(*goals->qxs_mainBtn);
    advance(1);
    const auto sent = eventParameters("B_guide_1_continue_click");
    if (c.goals) {
      ASSERT_EQ(sent.size(), before + 1);
      EXPECT_EQ(sent.back(), params("goals", c.goals));
      EXPECT_EQ(shownType(), AType::guide3);
    } else {
      EXPECT_EQ(sent.size(), before);
      EXPECT_EQ(page(), goals);
    }
  }
}

TEST_F(ArmBTest, AnOptionAnswersWithItsUntranslatedTextAndTheNextPageFollowsAfterTheSlide) {
  struct Case {
    AType type;
    const char* shown;  // the button's title
    const char* event;
    // Kept apart from the title because the two can differ: tapping Every 6 Months reports Every 6
    // Month.
    const char* reported;
    AType next;
  };
  const Case cases[] = {
      {AType::guide4, "Weekly", "B_guide_3_option_click", "Weekly", AType::guide5},
      {AType::guide6, "Rarely", "B_guide_5_option_click", "Rarely", AType::guide7},
      {AType::guide9, "Every 6 Months", "B_guide_7_option_click", "Every 6 Month", AType::guide10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    skipTo(c.type);
    auto asked = question();
    EXPECT_TRUE(asked->qxs_mainBtn->isHidden());
    EXPECT_TRUE(asked->qxs_subtitleLabel->isHidden());
    const auto before = taps();
    tap(option(c.shown));  // 0.1 s of touch
    EXPECT_EQ(eventParameters(c.event), std::vector<core::Value>{params("option", c.reported)});
    EXPECT_EQ(taps(), before + 1);
    EXPECT_EQ(option(c.shown).layer().borderWidth(), 3);
    EXPECT_TRUE(asked->qxs_mainBtn->isHidden());
    // The old page still stands 0.2 s after the tap and the next one is there at 0.26 s, so the
    // push must fall between the two. A change to the page's delay has to stay in that window or
    // move both steps.
    advance(0.2);
    EXPECT_EQ(page(), asked);
    advance(0.06);
    EXPECT_EQ(shownType(), c.next);
    // The fade of the arrival runs on the navigation controller's view.
    auto fade = guideNavigation()->view()->layer().animation("transition");
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.5);
  }
}

TEST_F(ArmBTest, AnInformationPagePushesAtOnceAndGuide10WaitsForTheEndOfItsAnimation) {
  skipTo(AType::guide3);
  // No advance follows, so the next page must already be on top when the tap returns.
  tap(*information()->qxs_mainBtn);
  EXPECT_EQ(eventParameters("B_guide_2_continue_click"), std::vector<core::Value>{core::Value()});
  EXPECT_EQ(shownType(), AType::guide4);

  struct Case {
    const char* name;
    double waitBefore;  // from the page's arrival
    bool skip;
  };
  // Waiting 0.5 s leaves the animation running and 4 s outlasts it. Leaving during play is put off
  // until the end, for Continue and Skip alike; after the end it happens at once.
  for (const Case c :
       {Case{"tapped while playing", 0.5, false}, Case{"tapped after the end", 4, false},
        Case{"skipped while playing", 0.5, true}}) {
    SCOPED_TRACE(c.name);
    skipTo(AType::guide10);
    auto insights = information();
    const auto& player = insights->qxs_app_myLogoAnimationView;
    ASSERT_NE(player->animation(), nullptr);
    const double duration = player->animation()->duration();
    // Played again from the start, so each case knows where the animation stands.
    player->setCurrentProgress(0);
    player->play();
    advance(c.waitBefore);
    // Read before the tap, because it decides which of the two timings below is expected.
    const bool playing = player->isAnimationPlaying();
    const auto continuesBefore = eventParameters("B_guide_8_continue_click").size();
    if (c.skip) {
      tap(*insights->qxs_progress.skip);
    } else {
      tap(*insights->qxs_mainBtn);
    }
    EXPECT_EQ(eventParameters("B_guide_8_continue_click").size(),
              continuesBefore + (c.skip ? 0 : 1));
    if (playing) {
      EXPECT_EQ(page(), insights);
      // The tap itself takes 0.1 s, so with a wait of 0.5 this stops 0.2 s short of the end: 0.5 +
      // 0.1 + duration - 0.5 - 0.3. The next 0.5 s then crosses it.
      advance(duration - c.waitBefore - 0.3);
      EXPECT_EQ(page(), insights);
      advance(0.5);
    } else {
      advance(0.05);
    }
    EXPECT_EQ(shownType(), AType::guide11);
    // The animation must have played out, not been cut off by the push.
    EXPECT_DOUBLE_EQ(player->currentProgress(), 1);
  }
}

// guide11 is the last page whose Continue sends an event, and it too pushes within the tap.
TEST_F(ArmBTest, GetMyPlanShowsOnTheNoteOfGuide11AndLeadsToThePlan) {
  skipTo(AType::guide11);
  auto habits = information();
  ASSERT_NE(habits->qxs_noteLabel, nullptr);
  EXPECT_EQ(habits->qxs_noteLabel->text(),
            "Over 97% of users reported real improvements in their health.");
  EXPECT_EQ(habits->qxs_mainBtn->currentTitle(), "Get My Plan");
  EXPECT_NE(habits->qxs_mainBtn->currentBackgroundImage(), nullptr);
  tap(*habits->qxs_mainBtn);
  EXPECT_EQ(eventParameters("B_guide_9_continue_click"), std::vector<core::Value>{core::Value()});
  EXPECT_EQ(shownType(), AType::guide12);
}

// Most cases call the handlers directly, back to back, so the second call arrives with no time
// passed. The page is held in a local where the first call may already have covered it.
TEST_F(ArmBTest, ADoubleTapLeavesAPageOnceWithOneEventAndOneSound) {
  struct Case {
    const char* name;
    AType type;
    std::function<void(ArmBTest&)> taps;
    const char* answer;  // its event, sent once; null for Skip only
    AType next;
  };
  auto skipTwice = [](ArmBTest& t) {
    if (auto q = t.question()) {
      auto skip = q->qxs_progress.skip;
      q->qxs_skipBtnClickWithBtn(*skip);
      q->qxs_skipBtnClickWithBtn(*skip);
    } else if (auto i = t.information()) {
      auto skip = i->qxs_progress.skip;
      i->qxs_skipBtnClickWithBtn(*skip);
      i->qxs_skipBtnClickWithBtn(*skip);
    }
  };
  const Case cases[] = {
      {"goals Continue", AType::guide2,
       [](ArmBTest& t) {
         t.tap(t.option("Heart health"));
         t.question()->qxs_toNextStepClick();
         t.question()->qxs_toNextStepClick();
       },
       "B_guide_1_continue_click", AType::guide3},
      {"option twice", AType::guide4,
       [](ArmBTest& t) {
         auto shown = t.question();
         // Two different options, so a second answer would show up as another event and not merely
         // as a repeat.
         shown->yk_centerBtnClick(t.option("Daily"));
         shown->yk_centerBtnClick(t.option("Monthly"));
       },
       "B_guide_3_option_click", AType::guide5},
      {"Skip then option", AType::guide5,
       [](ArmBTest& t) {
         auto shown = t.question();
         // Looked up before Skip, while the question page is certainly on top.
         auto& daily = t.option("Daily");
         shown->qxs_skipBtnClickWithBtn(*shown->qxs_progress.skip);
         shown->yk_centerBtnClick(daily);
       },
       nullptr, AType::guide6},
      {"question Skip twice", AType::guide6, skipTwice, nullptr, AType::guide7},
      {"information Continue twice", AType::guide7,
       [](ArmBTest& t) {
         auto shown = t.information();
         shown->qxs_toNextStepClick();
         shown->qxs_toNextStepClick();
       },
       "B_guide_6_continue_click", AType::guide8},
      {"guide10 Continue twice", AType::guide10,
       [](ArmBTest& t) {
         auto shown = t.information();
         // Restarted so that both calls land during play, when the page is still waiting to leave.
         shown->qxs_app_myLogoAnimationView->setCurrentProgress(0);
         shown->qxs_app_myLogoAnimationView->play();
         shown->qxs_toNextStepClick();
         shown->qxs_toNextStepClick();
       },
       "B_guide_8_continue_click", AType::guide11},
      {"information Skip twice", AType::guide8, skipTwice, nullptr, AType::guide9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    skipTo(c.type);
    // Measured after skipTo; a second push would make the stack two deeper instead of one.
    const auto depth = guideNavigation()->viewControllers().size();
    const auto skips = eventParameters("B_guide_skip_click").size();
    // With the count at zero, exactly one sound is expected whatever the earlier cases played.
    sys::SystemSound::resetCounts();
    c.taps(*this);
    advance(c.type == AType::guide10 ? 3 : 1);
    EXPECT_EQ(guideNavigation()->viewControllers().size(), depth + 1);
    EXPECT_EQ(shownType(), c.next);
    EXPECT_EQ(taps(), 1);
    if (c.answer) {
      // An absolute count works here because no two cases share an answer event. Skip is shared,
      // so it is compared with the count from before.
      EXPECT_EQ(eventParameters(c.answer).size(), 1u);
      EXPECT_EQ(eventParameters("B_guide_skip_click").size(), skips);
    } else {
      EXPECT_EQ(eventParameters("B_guide_skip_click").size(), skips + 1);
    }
  }
}

TEST_F(ArmBTest, APageGoneBeforeItsTimerOrItsAnimationsEndDoesNothing) {
  // The question page's push timer.
  skipTo(AType::guide4);
  {
    auto navigation = guideNavigation();
    auto asked = question();
    tap(option("Daily"));
    auto other = std::make_shared<views::ViewController>();
    // Takes the page off the stack while its push is still pending.
    navigation->setViewControllers({other}, false);
    std::weak_ptr<Tavrillon_QuestionViewController_A> gone = asked;
    // The test's own pointer has to go as well, or the page could not expire. That it does expire
    // shows the pending timer does not keep it alive.
    asked.reset();
    advance(0);
    EXPECT_TRUE(gone.expired());
    // Far past the moment of the push; neither the stack nor the next page's show event may
    // change.
    advance(1);
    EXPECT_EQ(navigation->viewControllers(),
              std::vector<std::shared_ptr<views::ViewController>>{other});
    EXPECT_TRUE(eventParameters("B_guide_4_show").empty());
  }
  // The plan page's completion.
  skipTo(AType::guide12);
  std::weak_ptr<views::ViewController> plan = page();
  main->setRootViewController(std::make_shared<views::ViewController>());
  advance(0);
  EXPECT_TRUE(plan.expired());
  sys::SystemSound::resetCounts();
  // Longer than the animation: a completion that still ran would play a sound, clear the
  // first-start flag or replace the new root.
  advance(5);
  EXPECT_EQ(taps(), 0);
  EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());
  EXPECT_EQ(rootName(main), "ViewController");
}

TEST_F(ArmBTest, ThePlanPageEndsTheGuideOnTheNextTurnNeverInsideItsOwnPush) {
  startArmB();
  auto plan = std::make_shared<Tavrillon_QuestionViewController_A_2>();
  plan->qxs_type = AType::guide12;
  auto navigation = guideNavigation();
  navigation->pushViewController(plan, false);
  // Called straight after the push, as if the animation had ended at once. The root may change
  // only on the next turn, which advance(0) runs without letting time pass.
  plan->finishPlanAnimation();
  EXPECT_EQ(main->rootViewController(), navigation);
  EXPECT_EQ(taps(), 0);
  advance(0);
  EXPECT_EQ(main->rootViewController(), state()->rootNavigationController());
  EXPECT_EQ(taps(), 1);
}

TEST_F(ArmBTest, TypesRunFromGuide2ToGuide12AndOnlyQuestionPagesAreQuestionScreens) {
  for (int raw : {1, 13, 0, -1}) EXPECT_EQ(questionATypeFromRaw(raw), std::nullopt) << raw;
  EXPECT_EQ(questionATypeFromRaw(2), AType::guide2);
  EXPECT_EQ(nextType(AType::guide11), AType::guide12);
  EXPECT_EQ(nextType(AType::guide12), std::nullopt);
  for (int raw = 2; raw <= 12; ++raw) {
    const AType type = *questionATypeFromRaw(raw);
    EXPECT_EQ(pageIndex(type), raw - 2);
    // The five pages with options: guide2, guide4, guide5, guide6 and guide9. Of these only
    // guide2, the goals page, has a subtitle.
    const bool asks = raw == 2 || raw == 4 || raw == 5 || raw == 6 || raw == 9;
    EXPECT_EQ(isQuestionPage(type), asks) << raw;
    EXPECT_EQ(std::string(nextViewController(type)->className()),
              asks ? "Tavrillon_QuestionViewController_A" : "Tavrillon_QuestionViewController_A_2");
    EXPECT_EQ(std::string(backgroundImageName(type)), "qxs_guideA_bg_1");
    EXPECT_EQ(subtitle(type).empty(), raw != 2) << raw;
  }
  // Information pages ignore parameters; the last page sends nothing.
  trackContinue(AType::guide3, std::map<std::string, std::string>{{"option", "x"}});
  trackContinue(AType::guide12, std::nullopt);
  EXPECT_EQ(eventParameters("B_guide_2_continue_click"), std::vector<core::Value>{core::Value()});
  EXPECT_TRUE(eventParameters("B_guide_11_continue_click").empty());
  EXPECT_EQ(attributedTitle(AType::guide9).text, "How Often Do You\nGet A Health Check-Up?");
  EXPECT_EQ(attributedTitle(AType::guide9).runs.size(), 1u);
}

}  // namespace
