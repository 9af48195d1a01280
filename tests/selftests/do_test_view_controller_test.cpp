/*
 * Drives the self-test screen with simulated taps from the first question to the result. A runner
 * of the wanted type is pushed, taps answer the current question, and advance lets time pass so
 * that layout and slides can happen. The runner's index, scoreValue and buttons change with the
 * answers, and the sum ends up in the result screen, which is looked up on top of the navigation
 * stack. The later tests look at button height, touch feedback and line starts instead of scores.
 */
#include "selftests/do_test_view_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/screen.h"
#include "selftests/test_result_view_controller.h"
#include "tests/basics/phone.h"
#include "tests/selftests/self_test_fixture.h"

namespace {

class RunnerTest : public selftest_testing::SelfTestFixture {
 protected:
  std::shared_ptr<Tavrillon_DoTestViewController> open(Tavrillon_TestType type) {
    auto runner = std::make_shared<Tavrillon_DoTestViewController>();
    // The type goes in before the push, because it decides which questions the screen opens with.
    runner->type = type;
    return push(runner);
  }
  std::vector<std::string> titles(const Tavrillon_DoTestViewController& runner) {
    std::vector<std::string> out;
    for (const auto& b : runner.buttons) out.push_back(b->currentTitle().value_or(""));
    return out;
  }
  // Taps the answer with this letter (0 for A) on every question, one after another.
  void answerAll(const std::shared_ptr<Tavrillon_DoTestViewController>& runner,
                 std::size_t letter) {
    const auto n = questions(runner->type).size();
    for (std::size_t i = 0; i < n; ++i) {
      // The buttons are read anew for each question, since an answer can replace them. A failed
      // ASSERT leaves just this helper and not the calling test, so the caller still has to check
      // that a result is there.
      ASSERT_LT(letter, runner->buttons.size());
      tap(*runner->buttons[letter]);
    }
    advance(1);
  }
  std::shared_ptr<Tavrillon_TestResultViewController> result() {
    return std::dynamic_pointer_cast<Tavrillon_TestResultViewController>(
        navigation->topViewController());
  }
};

TEST_F(RunnerTest, TheFirstQuestionShowsItsCounterAnEmptyFillAndLetteredAnswers) {
  auto runner = open(Tavrillon_TestType::Depression);
  EXPECT_EQ(runner->numberLB->text(), "1/20");
  EXPECT_EQ(runner->qxs_progressView->frame().width(), 0);
  EXPECT_EQ(runner->titleLB->text(), "1. I feel emotional and frustrated");
  EXPECT_EQ(titles(*runner),
            (std::vector<std::string>{"A. Occasionally", "B. Rare", "C. often", "D. continued"}));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(runner->buttons[static_cast<std::size_t>(i)]->tag(), 10 + i);
  // The counter and the progress bar sit in the navigation bar.
  EXPECT_EQ(runner->numberLB->superview(), runner->qxs_myNav);
  EXPECT_EQ(runner->qxs_progressBackgroundView->frame().width(), 260);

  for (int i = 0; i < 3; ++i) tap(*runner->buttons[1]);
  // The counter names the question shown, while the fill measures the answers given: after three
  // taps that is 4/20 and 260 * 3 / 20 = 39.
  EXPECT_EQ(runner->numberLB->text(), "4/20");
  EXPECT_DOUBLE_EQ(runner->qxs_progressView->frame().width(), 260.0 * 3 / 20);
  EXPECT_EQ(runner->scoreValue, 6);
  EXPECT_EQ(sys::SystemSound::playCount(1519), 3);
  // The old answers have to go when the next question comes, or there would be 16 buttons by now.
  EXPECT_EQ(runner->buttons.size(), 4u);
}

TEST_F(RunnerTest, TheLastAnswerCountsAndHandsTheSumOver) {
  struct Case {
    Tavrillon_TestType type;
    std::size_t letter;
    int sum;
  };
  // The insomnia test has eight questions, and eight answers worth 3 make 24. A sum handed over
  // before the last answer was added would be 21.
  const Case cases[] = {
      {Tavrillon_TestType::Insomnia_diagnosis, 3, 24},
      {Tavrillon_TestType::Psychological_pressure, 0, 20},
      {Tavrillon_TestType::Psychological_pressure, 1, 0},
      {Tavrillon_TestType::Social_fear, 0, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(testTitle(c.type)) + " letter " + std::to_string(c.letter));
    navigation->popToRootViewController(false);
    advance(0.5);
    auto runner = open(c.type);
    answerAll(runner, c.letter);
    auto shown = result();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->qxs_type, c.type);
    EXPECT_EQ(shown->qxs_scoreInt, c.sum);
    // No further question follows the last answer, yet the fill must still reach the full width.
    EXPECT_EQ(runner->qxs_progressView->frame().width(), 260);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                      "Tavrillon_DoTestViewController",
                                                      "Tavrillon_TestResultViewController"}));
  }
}

TEST_F(RunnerTest, ASecondTapOnTheLastAnswerAddsNothingAndPushesNoSecondResult) {
  auto runner = open(Tavrillon_TestType::Insomnia_diagnosis);
  for (int i = 0; i < 7; ++i) tap(*runner->buttons[2]);
  // Both taps land before the result's slide is over.
  auto last = runner->buttons[3];
  // The handler is called directly, with no advance between the two calls, so the second arrives
  // while the push of the result is still under way.
  runner->subBtnClick(*last);
  runner->subBtnClick(*runner->buttons[0]);
  advance(1);
  // Seven answers worth 2 and a last one worth 3 make 17. The stack then holds the root, the
  // runner and a single result.
  EXPECT_EQ(runner->scoreValue, 7 * 2 + 3);
  EXPECT_EQ(stackNames().size(), 3u);
  ASSERT_TRUE(result());
  EXPECT_EQ(result()->qxs_scoreInt, 17);
  EXPECT_TRUE(last->isSelected());
}

TEST_F(RunnerTest, ButtonsAre74HighUnlessTheirTextNeedsMore) {
  EXPECT_DOUBLE_EQ(Tavrillon_DoTestViewController::answerButtonHeight("yes"), 74);
  const std::string longText(400, 'x');
  const double measured = gfx::TextLayout::measure(longText, gfx::Font::system(14), 322).height;
  // Since 42 + 32 = 74, a text has to be higher than 42 before the button grows past its minimum.
  // A lower one would not reach the case checked next.
  ASSERT_GT(measured, 42);
  EXPECT_DOUBLE_EQ(Tavrillon_DoTestViewController::answerButtonHeight(longText), 32 + measured);

  auto runner = open(Tavrillon_TestType::Insomnia_diagnosis);
  // Frames are read below, so the pending layout has to run first; no time needs to pass for it.
  advance(0);
  const auto& first = *runner->buttons[0];
  EXPECT_DOUBLE_EQ(first.frame().height(), 74);
  EXPECT_DOUBLE_EQ(first.frame().minX(), 16);
  EXPECT_DOUBLE_EQ(first.frame().minY(), runner->titleLB->frame().maxY() + 48);
  EXPECT_DOUBLE_EQ(runner->buttons[1]->frame().minY(), first.frame().maxY() + 16);
}

TEST_F(RunnerTest, TheBorderFollowsTheFingerAndLeavesWithIt) {
  auto runner = open(Tavrillon_TestType::Depression);
  auto& button = *runner->buttons[0];
  EXPECT_EQ(button.layer().borderWidth(), 0);
  // The point leaves the button's own coordinates, because the touch is sent to the application
  // and not to the button.
  const auto p = button.convertPointTo(button.bounds().center(), nullptr);
  views::Application::shared().dispatchTouch(views::TouchPhase::began, 1, p);
  advance(0.05);
  EXPECT_EQ(button.layer().borderWidth(), 3);
  EXPECT_EQ(button.layer().borderColor(), gfx::Color::rgb255(255, 66, 78));
  EXPECT_EQ(button.currentBackgroundImage(),
            button.backgroundImage(views::control_state::highlighted));
  // Dragged off: no longer highlighted, no border, and nothing answered.
  views::Application::shared().dispatchTouch(views::TouchPhase::moved, 1, {p.x, p.y + 400});
  advance(0.05);
  views::Application::shared().dispatchTouch(views::TouchPhase::ended, 1, {p.x, p.y + 400});
  advance(0.05);
  EXPECT_EQ(button.layer().borderWidth(), 0);
  EXPECT_EQ(runner->index, 0);
}

// Every answer of every test on both phones: an answer that wraps starts each of its lines at
// the left inset, where a one-line answer starts.
class AnswerLines : public RunnerTest {
 protected:
  // The destructor also runs when the test stops at a failure, so the next test does not inherit
  // the phone chosen here.
  ~AnswerLines() override { app_testing::resetPhone(); }
};

TEST_F(AnswerLines, EveryLineStartsAtTheLeftInset) {
  for (const char* phone : {"notch", "classic"}) {
    SCOPED_TRACE(phone);
    app_testing::usePhone(phone);
    // The main view was sized before the phone changed, so it has to take on the new screen's
    // bounds before anything is laid out.
    main->setFrame(views::Screen::main().bounds());
    int wrapped = 0;
    for (const Tavrillon_TestType type : kAllTestTypes) {
      auto runner = open(type);
      const int n = static_cast<int>(questions(type).size());
      for (int q = 0; q < n; ++q) {
        // Setting the index and showing the question reaches each one without giving an answer, so
        // no result screen gets in the way.
        runner->index = q;
        runner->showQuestion();
        advance(0);
        for (const auto& button : runner->buttons) {
          auto& label = *button->titleLabel();
          const auto lines = label.rectsForRange(0, label.text().size());
          if (lines.size() > 1) ++wrapped;
          for (const views::Rect& line : lines) {
            // The line's rectangle is relative to the label, so the label's own position is added
            // to compare it with the button's inset. In centred text a short line would start
            // further right and be reported here.
            const double start = label.frame().minX() + line.minX();
            if (std::abs(start - button->contentEdgeInsets().left) > 0.5) {
              ADD_FAILURE() << "\"" << label.text() << "\" has a line at " << start
                            << " beside an inset of " << button->contentEdgeInsets().left;
              break;
            }
          }
        }
      }
      navigation->popToRootViewController(false);
      advance(1);
    }
    // Some answer must wrap, or nothing here was looked at.
    EXPECT_GT(wrapped, 0);
  }
}

}  // namespace
