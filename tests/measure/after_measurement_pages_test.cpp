/*
 * Drives the two pages that follow a measurement, the age and sex question and the analysing page,
 * and checks what they show, store, report and open. A test pushes a page with pushed(), moves
 * time with advance(), and reads back its widgets, the stored age and gender keys, the tracked
 * events and the click count. The same record and source travel from the first page through the
 * analysing page to the result. Keys, events and clicks outlive a single page, so loops reset them
 * or compare against an earlier count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "basics/key.h"
#include "measure/add_heart_analy_ani_view_controller.h"
#include "measure/add_heart_set_age_view_controller.h"
#include "platform/system/system_sound.h"
#include "platform/views/application.h"
#include "results/heart_result_view_controller.h"
#include "tests/measure/measuring_fixture.h"

namespace {

using SetAge = Tavrillon_AddHeartSetAgeViewController;
using Analysing = Tavrillon_AddHeartAnalyAniViewController;

const gfx::Color kAccent = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kGrey = gfx::Color::rgb255(196, 200, 209);

// One record per test is handed to the pages, so a later page can be checked for holding the very
// same object by comparing pointers.
class AfterMeasurementPagesTest : public measure_testing::MeasuringFixture {
 protected:
  AfterMeasurementPagesTest() {
    record->qxs_heart_value = 77;
    record->qxs_record_id = "saved-1";
  }
  // This body runs before the record and the base fixture go, so the navigation controller is
  // still usable here.
  ~AfterMeasurementPagesTest() override {
    // A push still sliding holds its screens until it lands.
    navigation->popToRootViewController(false);
    advance(1);
  }
  // Source and record are set before the push, so the page has them when it loads. The push is not
  // animated and advance(0) moves no time, so later advances count from loading: 0.15 and then 0.1
  // reach 0.25 s.
  template <class Page>
  std::shared_ptr<Page> pushed(const std::string& source = "home") {
    auto page = std::make_shared<Page>();
    page->qxs_source = source;
    page->qxs_myHeartModel = record;
    navigation->pushViewController(page, false);
    advance(0);
    return page;
  }
  static std::int64_t clicks() { return sys::SystemSound::playCount(1519); }

  // A finger on the ruler moving `points` sideways in small steps, resting, then lifted: the
  // content follows it and settles on the tick under the marker. It starts beside the marker,
  // which takes touches of its own.
  void dragRuler(const SetAge& page, double points) {
    const auto& ruler = *page.agePickerView;
    const views::Point from =
        ruler.convertPointTo(ruler.bounds().center() + views::Point{60, 0}, nullptr);
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, from);
    constexpr int kSteps = 20;
    // Positions are worked out from the start, not added up, so step 20 lands exactly where the
    // finger is lifted. A positive distance moves right and lowers the value: from 36, one tick
    // right gives 35.
    for (int i = 1; i <= kSteps; ++i) {
      advance(1.0 / 60);
      app.dispatchTouch(views::TouchPhase::moved, 1, {from.x + points * i / kSteps, from.y});
    }
    // The rest leaves the finger without speed, so the lift does not throw the content past the
    // tick it was dragged to.
    advance(0.3);
    app.dispatchTouch(views::TouchPhase::ended, 1, {from.x + points, from.y});
    advance(1);
  }

  std::shared_ptr<Tavrillon_HeartModel_QX> record = std::make_shared<Tavrillon_HeartModel_QX>();
};

// ---- the set-age page ----

TEST_F(AfterMeasurementPagesTest, WithNothingStoredThePresetIsNoAnswerAndNothingIsWritten) {
  const std::size_t before = tracked("age_sex_select");
  auto page = pushed<SetAge>("open");
  // The event is due between 0.15 s and 0.25 s after loading; both sides are checked.
  advance(0.15);
  EXPECT_EQ(tracked("age_sex_select"), before);
  advance(0.1);
  EXPECT_EQ(tracked("age_sex_select"), before + 1);
  EXPECT_EQ(eventParameters("age_sex_select").back(), (core::Value{{"position", "open"}}));

  EXPECT_EQ(page->agePickerView->currentValue(), 35);
  EXPECT_EQ(page->qxs_valuelabel->text(), "35");
  EXPECT_EQ(page->qxs_valuelabel->textColor(), kGrey);
  EXPECT_EQ(page->agePickerView->indicatorView->backgroundColor(), gfx::Color::clear());
  EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
  // -1 and 0 are what the fields hold while age and sex are unanswered, although the ruler already
  // stands at 35.
  EXPECT_EQ(page->qxs_age, -1);
  EXPECT_EQ(page->qxs_sex, 0);
  EXPECT_EQ(clicks(), 0);
  // The optionals themselves are tested, so even a stored 0 would fail.
  EXPECT_FALSE(Tavrillon_Key_QX::setAgeKey.value());
  EXPECT_FALSE(Tavrillon_Key_QX::setGenderKey.value());
  EXPECT_TRUE(navigation->isNavigationBarHidden());

  advance(5);
  EXPECT_EQ(tracked("age_sex_select"), before + 1) << "one event per load";
}

TEST_F(AfterMeasurementPagesTest, StoredAnswersAreRestored) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> age;
    std::optional<std::int64_t> sex;
    const char* label;
    bool red;
    int checked;  // 0 none, 1 male, 2 female
    bool enabled;
    std::int64_t clicks;
  };
  // Age 40 moves the ruler off its preset 35, which makes one report: one click and the red
  // colour. With the age missing, male is checked but the label stays grey and Continue disabled.
  const Case cases[] = {
      {"age 40 and female", 40, 2, "40", true, 2, true, 1},
      // The second preset lands where the first did: no report, the first colour stays.
      {"age 35 alone", 35, std::nullopt, "35", false, 0, false, 0},
      {"male alone", std::nullopt, 1, "35", false, 1, false, 0},
      {"zeros are no answers", 0, 0, "35", false, 0, false, 0},
      {"minus ones are no answers", -1, -1, "35", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sys::SystemSound::resetCounts();
    // An empty optional clears the key, so nothing of the previous case is left. Both are set
    // before the push because the page shows the stored age from the start.
    Tavrillon_Key_QX::setAgeKey.set(c.age);
    Tavrillon_Key_QX::setGenderKey.set(c.sex);
    auto page = pushed<SetAge>();
    EXPECT_EQ(page->qxs_valuelabel->text(), c.label) << "shown from the start";
    advance(0.5);
    EXPECT_EQ(page->qxs_valuelabel->text(), c.label);
    EXPECT_EQ(page->qxs_valuelabel->textColor(), c.red ? kAccent : kGrey);
    EXPECT_EQ(page->agePickerView->indicatorView->backgroundColor(),
              c.red ? kAccent : gfx::Color::clear());
    EXPECT_EQ(page->qxs_manBtn->isSelected(), c.checked == 1);
    EXPECT_EQ(page->qxs_womanBtn->isSelected(), c.checked == 2);
    EXPECT_EQ(page->qxs_mainBtn->isEnabled(), c.enabled);
    EXPECT_EQ(clicks(), c.clicks);
    // What was stored stays: a restored answer is written again as it was.
    EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), c.age);
    // 0 and -1 are ignored as answers but not erased.
    EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), c.sex);
    navigation->popToRootViewController(false);
    advance(0);
  }
}

TEST_F(AfterMeasurementPagesTest, ContinueWaitsForBothAnswersInEitherOrder) {
  for (const bool sexFirst : {true, false}) {
    SCOPED_TRACE(sexFirst);
    // The previous round stored both answers; left in place they would enable Continue at once.
    Tavrillon_Key_QX::setAgeKey.set(std::nullopt);
    Tavrillon_Key_QX::setGenderKey.set(std::nullopt);
    auto page = pushed<SetAge>();
    advance(0.5);
    if (sexFirst) {
      tap(*page->qxs_womanBtn);
      EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
      EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 2);
      EXPECT_FALSE(Tavrillon_Key_QX::setAgeKey.value());
      page->agePickerView->setValue(62, false);
    } else {
      page->agePickerView->setValue(62, false);
      EXPECT_FALSE(page->qxs_mainBtn->isEnabled());
      EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 62);
      tap(*page->qxs_manBtn);
    }
    // The second answer enables the button, whichever it is; the first was stored as soon as it
    // was given.
    EXPECT_TRUE(page->qxs_mainBtn->isEnabled());
    EXPECT_EQ(page->qxs_valuelabel->text(), "62");
    EXPECT_EQ(page->qxs_valuelabel->textColor(), kAccent);
    EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 62);
    EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), sexFirst ? 2 : 1);
    EXPECT_EQ(page->qxs_manBtn->isSelected(), !sexFirst);
    EXPECT_EQ(page->qxs_womanBtn->isSelected(), sexFirst);
    // The other choice takes over; a tap on the checked one keeps it.
    tap(sexFirst ? *page->qxs_manBtn : *page->qxs_womanBtn);
    tap(sexFirst ? *page->qxs_manBtn : *page->qxs_womanBtn);
    EXPECT_EQ(page->qxs_manBtn->isSelected(), sexFirst);
    EXPECT_EQ(page->qxs_womanBtn->isSelected(), !sexFirst);
    // With sex first, female (2) was stored and male (1) replaces it; the second tap does not
    // switch it back off.
    EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), sexFirst ? 1 : 2);
    EXPECT_TRUE(page->qxs_mainBtn->isEnabled());
    navigation->popToRootViewController(false);
    advance(0);
  }
}

TEST_F(AfterMeasurementPagesTest, DraggingTheRulerAwayAndBackToThePresetCountsEveryValue) {
  auto page = pushed<SetAge>();
  advance(0.5);
  // Taken from the page so that one drag is exactly one value.
  const double tick = page->agePickerView->configuration().tickSpacing;
  dragRuler(*page, -tick);
  EXPECT_EQ(page->agePickerView->currentValue(), 36);
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 36);
  dragRuler(*page, tick);
  EXPECT_EQ(page->agePickerView->currentValue(), 35);
  // One click for 36 and one for 35. Having been reached by hand, the preset value now counts as
  // an answer: it is stored and shown in red.
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 35);
  EXPECT_EQ(page->qxs_valuelabel->text(), "35");
  EXPECT_EQ(page->qxs_valuelabel->textColor(), kAccent);

  // Far past either end the stored age stays within the ruler's range.
  for (const double points : {-200 * tick, 400 * tick}) {
    // Unlimited, 200 ticks to the left would take 35 to 235, and 400 back would end well below 0.
    dragRuler(*page, points);
    const auto age = Tavrillon_Key_QX::setAgeKey.value();
    ASSERT_TRUE(age);
    EXPECT_GE(*age, 0);
    EXPECT_LE(*age, 150);
  }
}

TEST_F(AfterMeasurementPagesTest, ContinueClicksAndSkipDoesNotAndBothOpenTheAnalysingPage) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Tavrillon_Key_QX::setAgeKey.set(44);
    Tavrillon_Key_QX::setGenderKey.set(1);
    auto page = pushed<SetAge>("score");
    advance(0.5);
    // Counted after the restore has settled, because the stored 44 differs from the preset and
    // clicks by itself.
    const std::int64_t before = clicks();
    if (skip) {
      tap(*page->skipButton);
    } else {
      ASSERT_TRUE(page->qxs_mainBtn->isEnabled());
      tap(*page->qxs_mainBtn);
    }
    advance(1);
    EXPECT_EQ(clicks(), before + (skip ? 0 : 1));
    auto next = std::dynamic_pointer_cast<Analysing>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->qxs_myHeartModel, record);
    EXPECT_EQ(next->qxs_source, "score");
    EXPECT_EQ(next->qxs_type, Tavrillon_HealthResultType::heart);
    EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), 44);
    EXPECT_EQ(Tavrillon_Key_QX::setGenderKey.value(), 1);
    navigation->popToRootViewController(false);
    advance(0);
  }
}

TEST_F(AfterMeasurementPagesTest, SkipWithNothingChosenLeavesTheKeysUnset) {
  auto page = pushed<SetAge>();
  advance(0.5);
  tap(*page->skipButton);
  advance(1);
  EXPECT_EQ(topName(main), "Tavrillon_AddHeartAnalyAniViewController");
  EXPECT_FALSE(Tavrillon_Key_QX::setAgeKey.value());
  EXPECT_FALSE(Tavrillon_Key_QX::setGenderKey.value());
}

TEST_F(AfterMeasurementPagesTest, PagesGoneBeforeTheirDelayedTasksLeaveThemUndone) {
  const std::size_t ageEvents = tracked("age_sex_select");
  const std::size_t loadEvents = tracked("heart_result_load");
  {
    // Loading the views starts the delayed tasks without a navigation stack. Leaving the block
    // drops the test's references, so a task that kept its page alive would still report.
    auto setAge = std::make_shared<SetAge>();
    setAge->loadViewIfNeeded();
    auto analysing = std::make_shared<Analysing>();
    analysing->loadViewIfNeeded();
  }
  // Past both the report at about 0.2 s and the push at 3 s.
  advance(4);
  EXPECT_EQ(tracked("age_sex_select"), ageEvents);
  EXPECT_EQ(tracked("heart_result_load"), loadEvents);
  EXPECT_EQ(clicks(), 0);
  EXPECT_FALSE(Tavrillon_Key_QX::setAgeKey.value());
}

// ---- the analysing page ----

TEST_F(AfterMeasurementPagesTest,
       TheAnalysingPageReportsOnceAndPushesTheResultOnceAfterThreeSeconds) {
  for (const char* source : {"age", ""}) {
    SCOPED_TRACE(source);
    sys::SystemSound::resetCounts();
    const std::size_t before = tracked("heart_result_load");
    auto page = pushed<Analysing>(source);
    advance(0.15);
    EXPECT_EQ(tracked("heart_result_load"), before);
    advance(0.1);
    EXPECT_EQ(tracked("heart_result_load"), before + 1);
    EXPECT_EQ(eventParameters("heart_result_load").back(), (core::Value{{"position", source}}));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(page->qxs_app_myLogoAnimationView->isAnimationPlaying());

    advance(2.7);  // 2.95 s after loading
    EXPECT_EQ(topName(main), "Tavrillon_AddHeartAnalyAniViewController");
    // Crosses the three seconds: 0.15 + 0.1 + 2.7 + 0.1 = 3.05 s.
    advance(0.1);
    auto result = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
        navigation->topViewController());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->qxs_myHeartModel, record);
    EXPECT_EQ(result->qxs_source, source);
    EXPECT_EQ(result->qxs_type, Tavrillon_HealthResultType::heart);
    EXPECT_EQ(clicks(), 1);

    // Back from the result: the animation plays again, nothing else happens.
    page->qxs_app_myLogoAnimationView->stop();
    // The animation was stopped by hand, so finding it playing afterwards proves that the return
    // started it.
    navigation->popViewController(false);
    advance(5);
    EXPECT_EQ(topName(main), "Tavrillon_AddHeartAnalyAniViewController");
    EXPECT_TRUE(page->qxs_app_myLogoAnimationView->isAnimationPlaying());
    EXPECT_EQ(tracked("heart_result_load"), before + 1);
    EXPECT_EQ(clicks(), 1);
    EXPECT_DOUBLE_EQ(page->qxs_progressView->frame().width(), 300);
    navigation->popToRootViewController(false);
    advance(0);
  }
}

TEST_F(AfterMeasurementPagesTest, TheBarFillsSlowlyFirstAndIsFullAtThreeSeconds) {
  auto page = pushed<Analysing>();
  // The presentation layer gives the width on screen at this moment; the view's own frame can
  // already hold the animation's end value.
  const auto presented = [&] {
    return page->qxs_progressView->layer().presentation()->bounds().width();
  };
  EXPECT_DOUBLE_EQ(presented(), 0);
  advance(1.5);
  // Ease-in: half the time fills well under half the bar.
  EXPECT_GT(presented(), 0);
  // An even pace would stand at 150 of 300 here.
  EXPECT_LT(presented(), 110);
  advance(1.5);
  EXPECT_DOUBLE_EQ(presented(), 300);
  EXPECT_DOUBLE_EQ(page->qxs_progressBackgroundView->frame().width(), 300);
  EXPECT_DOUBLE_EQ(page->qxs_progressBackgroundView->frame().height(), 8);
}

TEST_F(AfterMeasurementPagesTest, AnAnalysingPagePoppedBeforeItsTimePushesNothing) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    sys::SystemSound::resetCounts();
    std::shared_ptr<Analysing> kept;
    {
      auto page = pushed<Analysing>();
      // Without this second reference the page dies at the end of the block, and its pending task
      // must then do nothing.
      if (keep) kept = page;
      // Popped at 1 s, with the clock then run to 4 s, past the push at 3 s.
      advance(1);
      navigation->popViewController(false);
      advance(0);
    }
    advance(3);
    EXPECT_EQ(stackNames().size(), 1u);
    // A page still held somewhere only plays its sound: it has no stack to push on.
    EXPECT_EQ(clicks(), keep ? 1 : 0);
  }
}

}  // namespace
