/*
 * Drives the heart-age questionnaire from the age wheel through ten questions to the measuring
 * screen, and checks the figures handed over. The fixture pushes one screen and its helpers turn
 * the wheel, answer pages and press Measure, while the tests read the screen's public state
 * between steps. Slides, wheel turns and toasts run on the virtual clock, so a test has to advance
 * it before it reads their outcome. The closing part walks the same pages on two phones and checks
 * the layout of the last one.
 */
#include "selftests/test_heart_age_view_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

#include "basics/design_style.h"
#include "measure/add_heart_view_controller.h"
#include "platform/camera/authorization.h"
#include "platform/views/screen.h"
#include "platform/views/testing/view_tree.h"
#include "tests/basics/phone.h"
#include "tests/measure/entry_fixture.h"
#include "tests/selftests/self_test_fixture.h"

namespace {

// Answer positions: 0 is "Male" or "Yes", 1 is "Female" or "No".
using Answers = std::array<int, 10>;
// None of these answers carries points, so a wheel age of 40 stays 40.
constexpr Answers kFemaleAllNo = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The nine Male or Yes answers add 30 together and the closing No to exercise adds nothing: 40
// becomes 70.
constexpr Answers kMaleScoringYes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// Only the last question, exercise, gets a Yes, which takes 3 off: 40 becomes 37.
constexpr Answers kExerciseOnly = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
// 30 on for the first nine answers and 3 off for exercise: 40 becomes 67.
constexpr Answers kMaleAllYes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The heart-age test pushed above the tab bar. The camera is refused, so the measuring screens
// it opens show their permission page and run no camera.
class HeartAgeTestTest : public selftest_testing::SelfTestFixture {
 protected:
  HeartAgeTestTest() {
    camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::denied);
    // Toasts go to the launched application's window.
    views::Application::shared().launch(std::make_shared<entry_testing::MainWindowDelegate>(main));
  }
  ~HeartAgeTestTest() override {
    // The destructor body runs while the screen and the base fixture's members still exist, so
    // what the pop leaves on the clock can finish before they are destroyed.
    navigation->popToRootViewController(false);
    advance(1);
  }

  // This initializer runs before the constructor body, so the screen is already pushed when the
  // camera is refused. That is early enough, because the measuring screens open only later, from
  // the last page.
  std::shared_ptr<Tavrillon_TestHeartAgeViewController> screen =
      push(std::make_shared<Tavrillon_TestHeartAgeViewController>());

  // Turns the wheel as a finger does and lets it come to rest.
  void turnWheelTo(int row) {
    // Row n stands for age n + 1. The wheel is still turning when turnToRow returns, so the ages
    // must not be read before the clock has moved on.
    screen->qxs_ageDialstrip->turnToRow(row);
    advance(1);
  }
  void answerAll(std::span<const int> answers) {
    for (int a : answers) {
      // A failed ASSERT leaves only this helper, not the calling test. A caller that relies on
      // every page being answered has to check screen->index afterwards.
      ASSERT_EQ(screen->buttons.size(), 2u) << "page " << screen->index;
      // Answering replaces the buttons, so the button is looked up anew for each page.
      tap(*screen->buttons[static_cast<std::size_t>(a)]);
    }
  }
  // The measuring screens on the stack, bottom to top.
  std::vector<std::shared_ptr<Tavrillon_AddHeartViewController>> measuringScreens() const {
    std::vector<std::shared_ptr<Tavrillon_AddHeartViewController>> out;
    for (const auto& c : navigation->viewControllers())
      if (auto m = std::dynamic_pointer_cast<Tavrillon_AddHeartViewController>(c)) {
        out.push_back(m);
        // The lookup has a side effect: it stops the guide animation on the permission page of
        // every measuring screen it finds.
        if (m->qxs_permissionView) m->qxs_permissionView->guideAnimation->stop();
      }
    return out;
  }
  void measure() {
    tap(*screen->qxs_mainBtn);
    advance(1);
  }
  bool shows(const std::string& text) const {
    return entry_testing::findVisibleText(main, text) != nullptr;
  }
};

// Checks the page before Next is pressed. No question has been shown yet, so there are no answer
// buttons and the main button is visible.
TEST_F(HeartAgeTestTest, TheAgePageOffersOneTo150OnTheWheelStartingAt19) {
  ASSERT_TRUE(screen->qxs_myNav);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Heart Age");
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  EXPECT_EQ(screen->qxs_topicTitleLabel->text(),
            "Please enter your age, which will be used as a reference for your heart results.");
  ASSERT_EQ(screen->dataSource.size(), 150u);
  EXPECT_EQ(screen->dataSource.front(), "1");
  EXPECT_EQ(screen->dataSource.back(), "150");
  auto& wheel = *screen->qxs_ageDialstrip;
  EXPECT_EQ(wheel.accessibilityIdentifier(), "qxs_ageDialstrip");
  EXPECT_EQ(wheel.numberOfRowsInComponent(0), 150);
  // Rows count from 0 and ages from 1, so row 18 is age 19. The heart age starts out equal to it,
  // as no answer has been counted.
  EXPECT_EQ(wheel.selectedRowInComponent(0), 18);
  EXPECT_EQ(wheel.rowSizeForComponent(0).height, 50);
  EXPECT_EQ(screen->heartAge, 19);
  EXPECT_EQ(screen->actualAge, 19);

  // The row in the band is large and red, its neighbours smaller and grey.
  auto selected = std::dynamic_pointer_cast<views::Label>(wheel.viewForRow(18, 0));
  auto neighbour = std::dynamic_pointer_cast<views::Label>(wheel.viewForRow(19, 0));
  // The casts give null for a missing row view as well as for one that is not a label, so this
  // guards the dereferences below.
  ASSERT_TRUE(selected && neighbour);
  EXPECT_EQ(selected->text(), "19");
  EXPECT_EQ(selected->font().pointSize(), 36);
  EXPECT_EQ(selected->textColor(), views::Color::rgb255(255, 66, 78));
  EXPECT_EQ(neighbour->font().pointSize(), 24);
  EXPECT_EQ(neighbour->textColor(), views::Color::rgb255(196, 200, 209));

  EXPECT_TRUE(screen->buttons.empty());
  EXPECT_EQ(screen->qxs_mainBtn->currentTitle(), "Next");
  EXPECT_FALSE(screen->qxs_mainBtn->isHidden());
}

// The heartAge here is the value expected in the record. It differs from the screen's running sum
// once that sum drops below 1.
struct HandOverCase {
  const char* name;
  int wheelRow;  // -1: the wheel is left alone
  Answers answers;
  int heartAge;
  int age;
};

class HeartAgeHandOverTest : public HeartAgeTestTest,
                             public ::testing::WithParamInterface<HandOverCase> {};

// Each case runs the whole path: wheel, Next, ten answers, Measure. The heart age and the entered
// age travel as separate values, so a case such as 70 against 40 shows that neither overwrites the
// other.
TEST_P(HeartAgeHandOverTest, MeasureHandsTheHeartAgeAndAgeToTheMeasuringScreen) {
  const auto& c = GetParam();
  if (c.wheelRow >= 0) turnWheelTo(c.wheelRow);
  tap(*screen->qxs_mainBtn);
  EXPECT_TRUE(screen->uvu_pickBGView->isHidden());
  // The index counts answered questions, so leaving the age page keeps it at 0 and the tenth
  // answer brings it to 10.
  EXPECT_EQ(screen->index, 0);
  EXPECT_TRUE(screen->qxs_mainBtn->isHidden());
  answerAll(c.answers);
  ASSERT_EQ(screen->index, 10);
  EXPECT_TRUE(screen->buttons.empty());
  EXPECT_EQ(screen->qxs_mainBtn->currentTitle(), "Measure");
  EXPECT_FALSE(screen->qxs_mainBtn->isHidden());
  // One sound per answer. The fixture set the counts to zero, and the total is 10 with or without
  // a wheel turn, so neither the wheel nor Next adds to it.
  EXPECT_EQ(sys::SystemSound::playCount(1519), 10);

  measure();
  const auto opened = measuringScreens();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(navigation->viewControllers().back(), opened[0]);
  // The record is only a reference into the screen's model; the vector above keeps the screen
  // alive while it is read.
  const auto& record = *opened[0]->qxs_myHeartModel;
  EXPECT_EQ(record.qxs_heart_age, c.heartAge);
  EXPECT_EQ(record.qxs_age, c.age);
  EXPECT_TRUE(record.qxs_isAge);
  EXPECT_EQ(opened[0]->qxs_source, "age");
}

// The outer cases fix the limits. Age 150 with 30 added gives 180, so the heart age is not capped
// at the wheel's highest age, while 1 - 3 = -2 is raised to 1 in the record. The names become part
// of the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Answers, HeartAgeHandOverTest,
    ::testing::Values(HandOverCase{"Untouched", -1, kFemaleAllNo, 19, 19},
                      HandOverCase{"FemaleAllNo", 39, kFemaleAllNo, 40, 40},
                      HandOverCase{"MaleEveryScoringYes", 39, kMaleScoringYes, 70, 40},
                      HandOverCase{"ExerciseAlone", 39, kExerciseOnly, 37, 40},
                      HandOverCase{"MaleAllYes", 39, kMaleAllYes, 67, 40},
                      HandOverCase{"OldestAge", 149, kMaleScoringYes, 180, 150},
                      // 1 - 3 is no heart age; the record keeps the least one.
                      HandOverCase{"AgeOneWithExercise", 0, kExerciseOnly, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeartAgeTestTest, EveryAnswerCountsAtOnceAndTheRunningSumIsNotClamped) {
  turnWheelTo(0);
  tap(*screen->qxs_mainBtn);
  EXPECT_EQ(screen->heartAge, 1);
  tap(*screen->buttons[1]);  // Female
  EXPECT_EQ(screen->index, 1);
  EXPECT_EQ(screen->selectedIndex, -1);
  EXPECT_EQ(screen->qxs_topicTitleLabel->text(), "Do you have high blood pressure?");
  ASSERT_EQ(screen->buttons.size(), 2u);
  EXPECT_EQ(screen->buttons[0]->currentTitle(), "Yes");
  // On page 1 the tags are 10 and 11, which fits ten times the page plus the answer position.
  EXPECT_EQ(screen->buttons[0]->tag(), 10);
  EXPECT_EQ(screen->buttons[1]->tag(), 11);
  // Each question's buttons replace the last one's, below the question.
  EXPECT_DOUBLE_EQ(screen->buttons[0]->frame().minY(),
                   screen->qxs_topicTitleLabel->frame().maxY() + 48);
  EXPECT_DOUBLE_EQ(screen->buttons[1]->frame().minY(), screen->buttons[0]->frame().maxY() + 16);
  EXPECT_EQ(screen->buttons[0]->frame().minX(), 16);

  // Female has already been counted, so nine answers remain: eight times No adds nothing and Yes
  // to exercise gives 1 - 3 = -2. The screen keeps the negative sum; only the record is limited.
  answerAll(std::array{1, 1, 1, 1, 1, 1, 1, 1, 0});
  EXPECT_EQ(screen->heartAge, -2);
  EXPECT_EQ(screen->index, 10);
  EXPECT_EQ(screen->qxs_topicTitleLabel->text(),
            "You have completed all pre-assessments. \nStart measuring your heart rate to "
            "complete this assessment.");
  ASSERT_TRUE(screen->endImg);
  EXPECT_EQ(screen->endImg->frame().size, (views::Size{170, 170}));
  EXPECT_DOUBLE_EQ(screen->qxs_topicTitleLabel->frame().minY(),
                   screen->endImg->frame().maxY() + 34);
}

TEST_F(HeartAgeTestTest, MeasureActsOnceUntilTheScreenIsShownAgain) {
  turnWheelTo(44);
  tap(*screen->qxs_mainBtn);
  answerAll(kMaleScoringYes);
  // A second tap while the measuring screen slides in.
  screen->qxs_mainBtnClick();
  // No time passes between the two calls, so the second meets a push that is still under way. It
  // must neither open another screen nor report another event.
  screen->qxs_mainBtnClick();
  advance(1);
  EXPECT_EQ(measuringScreens().size(), 1u);
  EXPECT_EQ(eventParameters("click_heart_age").size(), 1u);

  // Back on the last page, "Measure" opens a new one with the same figures.
  measuringScreens()[0]->backAction();
  advance(1);
  ASSERT_EQ(navigation->viewControllers().back(), screen);
  EXPECT_EQ(screen->index, 10);
  measure();
  const auto opened = measuringScreens();
  ASSERT_EQ(opened.size(), 1u);
  // Row 44 is age 45, and the scoring answers add 30. A sum counted again on the second visit
  // would give more than 75.
  EXPECT_EQ(opened[0]->qxs_myHeartModel->qxs_heart_age, 75);
  EXPECT_EQ(opened[0]->qxs_myHeartModel->qxs_age, 45);
  EXPECT_EQ(eventParameters("click_heart_age").size(), 2u);
  EXPECT_EQ(eventParameters("click_heart_age")[1], core::Value());
}

TEST_F(HeartAgeTestTest, TheMainButtonWithoutAnAnswerAsksForOneAndChangesNothing) {
  tap(*screen->qxs_mainBtn);
  tap(*screen->buttons[0]);  // Male
  // An answer moves on to the next page at once and leaves nothing selected there, which is the
  // state the main button has to refuse.
  ASSERT_EQ(screen->selectedIndex, -1);
  // The handler is called directly because the button is hidden while the questions are shown.
  screen->qxs_mainBtnClick();
  advance(0.5);
  EXPECT_TRUE(shows("Please select"));
  EXPECT_EQ(screen->index, 1);
  EXPECT_EQ(screen->heartAge, 22);
  EXPECT_EQ(screen->buttons.size(), 2u);
  advance(3);
  EXPECT_FALSE(shows("Please select"));
}

TEST_F(HeartAgeTestTest, AWheelComingToRestAfterNextChangesNothing) {
  // Row 60 would make the age 61. The clock stands still until the answer is counted, so the wheel
  // comes to rest only after Next and Male have both taken effect.
  screen->qxs_ageDialstrip->turnToRow(60);
  ASSERT_TRUE(screen->qxs_ageDialstrip->isTurning());
  screen->qxs_mainBtnClick();
  ASSERT_EQ(screen->buttons.size(), 2u);
  // The shared pointer keeps the button alive after the next page has replaced it in the vector,
  // so it can be pressed again below.
  auto male = screen->buttons[0];
  male->sendActions(views::control_event::touchUpInside);  // +3
  advance(1);
  ASSERT_FALSE(screen->qxs_ageDialstrip->isTurning());
  EXPECT_EQ(screen->actualAge, 19);
  EXPECT_EQ(screen->heartAge, 22);
  // Buttons of a page already answered count nothing.
  male->sendActions(views::control_event::touchUpInside);
  // Both routes are tried, the control event and the handler itself. Counting either one would
  // make 22 into 25.
  screen->subBtnClick(*male);
  EXPECT_EQ(screen->heartAge, 22);
  EXPECT_EQ(screen->index, 1);
}

}  // namespace

namespace {

using design_style::scaled;

// The last page on each phone, from a fresh heart-age test above the tab bar.
class HeartAgeCompletionPage : public selftest_testing::SelfTestFixture {
 protected:
  // Runs even when an ASSERT ends the test early, so the chosen phone does not carry over to the
  // next test.
  ~HeartAgeCompletionPage() override { app_testing::resetPhone(); }
};

TEST_F(HeartAgeCompletionPage, TheTextIsWholeAboveMeasureOnBothPhones) {
  for (const char* phone : {"notch", "classic"}) {
    SCOPED_TRACE(phone);
    app_testing::usePhone(phone);
    // The phone and the window frame are set before the page is pushed, so that the page is laid
    // out for the size under test.
    main->setFrame(views::Screen::main().bounds());
    auto page = push(std::make_shared<Tavrillon_TestHeartAgeViewController>());
    tap(*page->qxs_mainBtn);
    for (int k = 0; k < 10; ++k) {
      ASSERT_EQ(page->buttons.size(), 2u) << "page " << page->index;
      tap(*page->buttons[1]);
    }
    ASSERT_TRUE(page->endImg);
    advance(0);
    auto& text = *page->qxs_topicTitleLabel;
    EXPECT_TRUE(views::testing::showsWholeText(text))
        << text.frame().minY() << "+" << text.frame().height() << " needs "
        << text.sizeThatFits({text.bounds().width(), 0}).height << " button at "
        << page->qxs_mainBtn->frame().minY();
    // The text has to end at least scaled(16) above the button; the 1e-6 only absorbs rounding in
    // the frame arithmetic.
    EXPECT_LE(text.frame().maxY(), page->qxs_mainBtn->frame().minY() - scaled(16) + 1e-6);
    EXPECT_EQ(views::testing::labelsUnder(page->view(), *page->qxs_mainBtn),
              std::vector<std::string>{});
    // The picture keeps its size where there is room, and its shape where there is not.
    const views::Size picture = page->endImg->frame().size;
    EXPECT_NEAR(picture.width, picture.height, 1e-6);
    if (std::string(phone) == "notch") {
      EXPECT_EQ(picture.width, 170);
    }
    // Back to the tab bar, so that the next phone starts with a new page and no answers.
    navigation->popToRootViewController(false);
    advance(1);
  }
}

}  // namespace
