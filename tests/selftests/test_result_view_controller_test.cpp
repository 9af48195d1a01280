/*
 * Opens the result screen the way a finished test does, above a runner on the navigation stack,
 * and checks its cards, its ways out and the pop-up that names the source. Type, sum and random
 * source go in before the push, because loading the screen picks the texts and reports the event.
 * Draws are scripted, so the advice shown is known beforehand. Source addresses come from settings
 * that the tests write themselves.
 */
#include "selftests/test_result_view_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "basics/localization.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/question_alert_view1.h"
#include "selftests/test_result_cells.h"
#include "selftests/test_result_texts.h"
#include "tests/measure/scripted_random.h"
#include "tests/selftests/self_test_fixture.h"
#include "ui/web_view_controller.h"

namespace {

class ResultTest : public selftest_testing::SelfTestFixture {
 protected:
  // The result of `type` with `sum`, pushed above a runner as the runner does.
  std::shared_ptr<Tavrillon_TestResultViewController> open(Tavrillon_TestType type, int sum) {
    // The runner is pushed first so that the stack is tab bar, runner, result; the tests of the
    // ways back depend on that middle entry.
    auto runner = std::make_shared<Tavrillon_DoTestViewController>();
    runner->type = type;
    push(runner);
    auto result = std::make_shared<Tavrillon_TestResultViewController>();
    result->qxs_type = type;
    result->qxs_scoreInt = sum;
    // The screen gets a pointer to the fixture's own object. A test assigns a new script to that
    // object before calling open, since the draw happens while the screen loads.
    result->randomSource = &random;
    return push(result);
  }
  template <class Cell>
  std::shared_ptr<Cell> cell(const Tavrillon_TestResultViewController& screen, int item) {
    // Null when the collection view has no cell for the item at the moment, for example while it
    // is scrolled out of view, or when the cell is of another class.
    return std::dynamic_pointer_cast<Cell>(screen.collectionView->cellForItem({0, item}));
  }
  std::shared_ptr<Tavrillon_QuestionAlertView1> popUp() const {
    // The pop-up is looked for among the window's direct subviews, not inside the result screen.
    for (const auto& v : main->subviews())
      if (auto p = std::dynamic_pointer_cast<Tavrillon_QuestionAlertView1>(v)) return p;
    return nullptr;
  }
  void writeSources(const std::string& host) {
    // One host is written with a closing slash and two without, so the tests see that both forms
    // join to the path with a single slash.
    writeSettings({{kSelfTestSourceDepressionSetting, host + "/"},
                   {kSelfTestSourceStressSetting, host},
                   {kSelfTestSourceAnxietySetting, host}});
  }

  records::testing::ScriptedRandom random;
};

TEST_F(ResultTest, TheTopCardShowsTheSumItsBandAndTheDrawnAdvice) {
  random = records::testing::ScriptedRandom({2});
  auto screen = open(Tavrillon_TestType::Depression, 39);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Depression Self-Assessment");
  auto top = cell<Tavrillon_TestResultTopCell>(*screen, 0);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->qxs_valueLabel->text(), "39");
  EXPECT_EQ(top->qxs_infoLabel->text(),
            localized(testResultText(Tavrillon_TestType::Depression, 39)));
  // The scripted draw 2 picks the third advice, and the recorded limit 3 shows that the draw
  // covered the whole list.
  EXPECT_EQ(top->qxs_infoLabel2->text(), localized(testAdvices(Tavrillon_TestType::Depression)[2]));
  EXPECT_EQ(top->qxs_titleLabel2->text(), "How to relieve depression?");
  EXPECT_EQ(random.bounds, std::vector<int>{3});
  // The boxes grow with their texts, and the card with both.
  const double h1 = Tavrillon_TestResultTopCell::textHeight(screen->qxs_resultString);
  const double h2 = Tavrillon_TestResultTopCell::textHeight(screen->qxs_adviceString);
  // The fixed parts are 40 and 80 for the two boxes and 315 for the card, so 315 - 40 - 80 = 195
  // of the card lies outside the boxes and does not depend on the texts.
  EXPECT_DOUBLE_EQ(top->qxs_textView->frame().height(), 40 + h1);
  EXPECT_DOUBLE_EQ(top->qxs_textView2->frame().height(), 80 + h2);
  EXPECT_DOUBLE_EQ(top->frame().height(), 315 + h1 + h2);
  EXPECT_EQ(top->frame().width(), 370);
}

TEST_F(ResultTest, EachLoadDrawsAnewAndReportsTheEnglishTitleOnce) {
  const auto count = testAdvices(Tavrillon_TestType::Anxiety).size();
  std::set<std::string> seen;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    // Load i draws i, so as many different advices must turn up as there are loads. A screen that
    // kept an earlier choice would leave the set smaller.
    random = records::testing::ScriptedRandom({i});
    auto screen = open(Tavrillon_TestType::Anxiety, 55);
    seen.insert(screen->qxs_adviceString);
    navigation->popToRootViewController(false);
    advance(0.5);
  }
  EXPECT_EQ(seen.size(), count);
  const auto events = eventParameters("complete_test");
  // As many events as loads means one report each, neither missing nor doubled.
  ASSERT_EQ(events.size(), count);
  for (const auto& e : events)
    EXPECT_EQ(e, (core::Value{{"title", "Self-Rating Anxiety Scale (SAS)"}}));
}

TEST_F(ResultTest, BothBackPathsSkipTheRunner) {
  // Path 0 taps the back button and path 1 calls the handler. Both passes share one fixture, which
  // works because each ends with only the tab bar on the stack.
  for (int path = 0; path < 2; ++path) {
    auto screen = open(Tavrillon_TestType::Psychological_pressure, 20);
    ASSERT_EQ(stackNames().size(), 3u);
    if (path == 0) {
      tap(*screen->qxs_myNav->qxs_myBackBtn);
    } else {
      screen->qxs_myBackBtnClick();
    }
    advance(1);
    EXPECT_EQ(stackNames(), std::vector<std::string>{"Tavrillon_MyTabbarViewController"}) << path;
  }
}

TEST_F(ResultTest, AMoreTestsTileLeavesTheRootAndAFreshRunner) {
  auto screen = open(Tavrillon_TestType::Social_fear, 19);
  auto bottom = cell<Tavrillon_TestResultBottomCell>(*screen, 1);
  // The second card may have no cell until it is scrolled near, so the test scrolls and asks again
  // before it gives up.
  if (!bottom) {
    screen->collectionView->setContentOffset({0, 600});
    advance(0.2);
    bottom = cell<Tavrillon_TestResultBottomCell>(*screen, 1);
  }
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->qxs_titleLabel->text(), "Depression test");
  EXPECT_EQ(bottom->qxs_typeView2->qxs_titleLabel->text(), "Depression Self-Test for Older Adults");
  EXPECT_EQ(bottom->frame().size, (views::Size{370, 800}));
  bottom->qxs_didSelectBlock(Tavrillon_TestType::Elderly_people);
  advance(1);
  // The helper accepts exactly the tab bar and one runner, so the result and the runner that led
  // to it must both be gone.
  auto runner = onlyRunnerAboveTheRoot();
  ASSERT_TRUE(runner);
  EXPECT_EQ(runner->type, Tavrillon_TestType::Elderly_people);
  EXPECT_EQ(runner->index, 0);
  EXPECT_EQ(eventParameters("click_test_start").back(),
            (core::Value{{"title", "Depression Self-Test for Older Adults"}}));
}

// Builds the card alone, without navigation. One type is given for two tiles, so the second keeps
// its placeholder title and its handler must not call the block.
TEST(TestResultBottomCell, ATileWithoutATypeKeepsItsPlaceholdersAndDoesNothing) {
  auto card = std::make_shared<Tavrillon_TestResultBottomCell>(views::Rect{0, 0, 370, 800});
  std::vector<Tavrillon_TestType> chosen;
  card->qxs_didSelectBlock = [&](Tavrillon_TestType t) { chosen.push_back(t); };
  card->configure({Tavrillon_TestType::Anxiety}, "More");
  EXPECT_EQ(card->qxs_typeView1->qxs_titleLabel->text(), "Self-Rating Anxiety Scale (SAS)");
  EXPECT_EQ(card->qxs_typeView2->qxs_titleLabel->text(), "--");
  EXPECT_EQ(card->qxs_typeView1->tag(), 10);
  // The width is that of the card less 16 on each side: 370 - 32 = 338.
  EXPECT_EQ(card->qxs_typeView2->frame(), (views::Rect{16, 426, 338, 406}));
  for (const auto& tile : {card->qxs_typeView1, card->qxs_typeView2}) {
    auto tap = tile->gestureRecognizers().front();
    card->qxs_typeViewClick(*tap);
  }
  EXPECT_EQ(chosen, std::vector<Tavrillon_TestType>{Tavrillon_TestType::Anxiety});
}

// Three passes leave the pop-up by its main button, by a tap outside and by the source link. The
// link comes last because it puts a web screen on top of the result, where the button that opens
// the pop-up sits.
TEST_F(ResultTest, ThePopUpsExitsAndOnlyTheOutsideTapCompletes) {
  writeSources("http://127.0.0.1:9");
  auto screen = open(Tavrillon_TestType::Psychological_pressure, 4);
  int completed = 0;
  for (int exit = 0; exit < 3; ++exit) {
    SCOPED_TRACE(exit);
    tap(*screen->qxs_rightButton);
    advance(0.5);
    auto shown = popUp();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->qxs_alertContentView->transform(), gfx::AffineTransform());
    shown->qxs_complete = [&] { ++completed; };
    // The weak pointer shows whether the closed pop-up is really released. The test's own strong
    // pointer has to be reset first, or it would keep the view alive.
    std::weak_ptr<Tavrillon_QuestionAlertView1> weak = shown;
    if (exit == 0) tap(*shown->qxs_mainBtn);
    if (exit == 1) tap(*shown->qxs_closeClearView);
    if (exit == 2) {
      const auto& range = *shown->linkRange;
      // A link that wraps has one rectangle per line; the middle of the first is enough for a hit.
      // It is converted because tap expects a screen point.
      const auto rect = shown->qxs_sourceLabel->rectsForRange(range.first, range.second).front();
      tap(shown->qxs_sourceLabel->convertPointTo(rect.center(), nullptr));
    }
    shown.reset();
    advance(1);
    EXPECT_TRUE(weak.expired());
    // The counter runs across the passes: 0 after the main button, 1 after the outside tap, and
    // still 1 after the link, which therefore does not complete.
    EXPECT_EQ(completed, exit >= 1 ? 1 : 0);
  }
  auto web =
      std::dynamic_pointer_cast<Tavrillon_WebViewController>(navigation->topViewController());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->title(), "Stress Self-Test");
  EXPECT_EQ(web->qxs_adressString, "http://127.0.0.1:9/scales/perceived-stress-scale-14-item/?");
}

TEST_F(ResultTest, TheStressGroupSharesOneAddressAndAMissingSettingGivesNoLink) {
  writeSources("http://127.0.0.1:9");
  std::set<std::string> addresses;
  // The set collapses equal addresses, so its size of 1 at the end means all three tests opened
  // the same one, while each web screen still carries its own test's title.
  for (auto type :
       {Tavrillon_TestType::Insomnia_diagnosis, Tavrillon_TestType::PST_Psychological_pressure,
        Tavrillon_TestType::Psychological_pressure}) {
    auto screen = open(type, 1);
    screen->openSource(type);
    advance(1);
    auto web =
        std::dynamic_pointer_cast<Tavrillon_WebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), std::string(testTitle(type)));
    addresses.insert(web->qxs_adressString);
    navigation->popToRootViewController(false);
    advance(0.5);
  }
  EXPECT_EQ(addresses.size(), 1u);
  EXPECT_EQ(*testReferenceAddress(Tavrillon_TestType::Depression),
            "http://127.0.0.1:9/articles/PMC1495268/");
  EXPECT_FALSE(testReferenceAddress(Tavrillon_TestType::heart_age));

  // From here on no source setting exists. The pop-up must still be built, without a link range,
  // and the gap is reported once with its section and key.
  writeSettings(core::Value::object());
  auto plain = Tavrillon_QuestionAlertView1::make(Tavrillon_TestType::Anxiety, {0, 0, 402, 874});
  EXPECT_FALSE(plain->linkRange);
  // Without an address there is no source line.
  EXPECT_TRUE(plain->qxs_sourceLabel->isHidden());
  EXPECT_EQ(countLines("[SelfTest]"), 1u);
  EXPECT_EQ(countLines("selfTestSourceAnxietyBaseURL"), 1u);
}

// The screen opens for this type too, with empty texts; an empty advice list must not lead to a
// draw.
TEST_F(ResultTest, HeartAgeHasNoBandAndNoAdviceAndDrawsNothing) {
  auto screen = open(Tavrillon_TestType::heart_age, 12);
  EXPECT_EQ(screen->qxs_resultString, "");
  EXPECT_EQ(screen->qxs_adviceString, "");
  EXPECT_TRUE(random.bounds.empty());
}

}  // namespace
