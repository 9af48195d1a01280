/*
 * Opens the steps and sleep detail screens over samples put into the data store and reads the
 * results from their labels, bars and chart. The expected values take today to be Thursday 10
 * December 2026, in the week of 7 to 13 December. Samples stored before a screen opens are read on
 * opening; later ones appear after the data-change notification. A screen holds two independent
 * periods: the summary follows the latest day with data and that day's week, the chart the week
 * being paged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "activity/sleep_detail_view_controller.h"
#include "activity/sleep_stage_bar.h"
#include "activity/step_detail_view_controller.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "platform/core/notification_center.h"
#include "tests/activity/health_screen_fixture.h"

namespace health_detail_test {

using core::Date;
using Steps = Tavrillon_StepDetailViewController;
using Sleep = Tavrillon_SleepDetailViewController;
constexpr double kHour = 3600;

class HealthDetailTest : public health_screen_testing::HealthScreenFixture {
 protected:
  // The screen as the home screen opens it, over the tab bar.
  template <class Screen>
  std::shared_ptr<Screen> show() {
    auto screen = open<Screen>();
    // Lays out at once so that frame widths can be checked without waiting for the next layout
    // pass.
    main->layoutIfNeeded();
    return screen;
  }
  void steps(int day, double count, double kcal = 0) {
    store(Kind::stepCount, berlinTime(2026, 12, day, 9), berlinTime(2026, 12, day, 10), count);
    if (kcal > 0)
      store(Kind::activeEnergyBurned, berlinTime(2026, 12, day, 9), berlinTime(2026, 12, day, 10),
            kcal);
  }
  // A night in one stage from 23:00 before `day` for `hours`.
  void night(int day, double hours, int stage = 3) {
    // The night counts for the day it ends on: night(3, 8) runs from 23:00 on 2 December to 07:00
    // on the 3rd and shows as 03.12.2026.
    const Date bed = berlinTime(2026, 12, day - 1, 23);
    store(Kind::sleep, bed, bed.addingTimeInterval(hours * kHour), stage);
  }
  // A change of the data as a sync posts it, from the sync's own thread.
  void postDataChange() {
    // join() makes sure the post is done before time advances; the advance then lets work handed
    // to the main thread run.
    std::thread([] {
      core::NotificationCenter::defaultCenter().post(
          Tavrillon_HealthKitManager_QX::dataDidChangeNotification(), {},
          core::Value{{"dataType", "stepCount"}});
    }).join();
    advance(0.1);
  }
  static std::vector<double> chartValues(const Tavrillon_WeekChartView_QX& chart) {
    return chart.values;
  }
  void tapButton(views::Button& button) {
    tap(button);
    advance(0.1);
  }
};

TEST_F(HealthDetailTest, StepsWithoutDataShowTodayAndZeros) {
  auto screen = show<Steps>();
  EXPECT_EQ(tracked("step_detail_show"), 1u);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Steps");
  EXPECT_EQ(screen->dateLabel->text(), "Today");
  EXPECT_EQ(screen->valueLabel->text(), "0");
  EXPECT_EQ(screen->caloriesLabel->text(), "0");
  EXPECT_EQ(screen->averageLabel->text(), "0");
  EXPECT_EQ(screen->progressWidthConstraint->constant(), 0);
  EXPECT_EQ(chartValues(*screen->chartView), std::vector<double>(7, 0));
  EXPECT_EQ(screen->weekLabel->text(), "Dec 7-13, 2026");
  // The screen opens on the current week, so there is no later one to page to, and the button is
  // dimmed as well as disabled.
  EXPECT_FALSE(screen->nextButton->isEnabled());
  EXPECT_DOUBLE_EQ(screen->nextButton->alpha(), 0.35);
  EXPECT_TRUE(screen->previousButton->isEnabled());
  EXPECT_TRUE(findText("/10000 steps"));
  EXPECT_TRUE(findText("Trend"));
}

TEST_F(HealthDetailTest, SleepWithoutDataShowsTodaysEmptyNight) {
  auto screen = show<Sleep>();
  EXPECT_EQ(tracked("sleep_detail_show"), 1u);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Sleep");
  EXPECT_EQ(screen->dateLabel->text(), "Today");
  EXPECT_EQ(screen->valueLabel->text(), "0m");
  EXPECT_EQ(screen->awakeningsLabel->text(), "0 times");
  EXPECT_EQ(screen->averageLabel->text(), "0m");
  EXPECT_TRUE(screen->stageBar->subviews().empty());
  EXPECT_EQ(screen->chartView->yLabels.front()->text(), "0.0h");
  EXPECT_EQ(screen->chartView->yLabels.back()->text(), "12.0h");
  EXPECT_TRUE(findText("Goal:8h"));
  for (const char* stage : {"Deep", "Core", "REM", "Awake", "Awakings", "Weekly avg"})
    EXPECT_TRUE(findText(stage)) << stage;
}

TEST_F(HealthDetailTest, GoalBarFillsAtTheGoalAndTheCountStaysWhole) {
  struct Case {
    double steps;
    const char* text;
    double share;
  };
  // 10,000 steps fill the bar. 2,500 give 0.25 of 338 design units, 84.5, while 12,500 would be
  // 1.25 and is capped at 1; the label keeps the true count.
  const Case cases[] = {{2500, "2,500", 0.25}, {10000, "10,000", 1}, {12500, "12,500", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without deleting, the counts of one day would add up: the second row would show 2,500 +
    // 10,000 = 12,500.
    for (const auto& sample : Tavrillon_HealthDataStore_QX::shared()->samples(Kind::stepCount))
      ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->deleteSample(sample.uuid));
    steps(10, c.steps);
    auto screen = show<Steps>();
    EXPECT_EQ(screen->valueLabel->text(), c.text);
    EXPECT_DOUBLE_EQ(screen->progressWidthConstraint->constant(), c.share * 338 / layoutScale());
    const auto track = screen->progressFillView->superview();
    ASSERT_TRUE(track);
    EXPECT_NEAR(screen->progressFillView->frame().width(), c.share * track->bounds().width(), 1e-6);
    navigation->popViewController(false);
    advance(1);
  }
}

TEST_F(HealthDetailTest, SummaryBelongsToTheLatestDaysWeekWhileTheChartOpensOnThisWeek) {
  // The latest day is 2 December, so its 5,000 steps and its 210.6 kcal, rounded to 211, are
  // shown, and the average is (3,000 + 5,000) / 2 for that week. The sleep average is (6 + 8) / 2
  // hours.
  steps(1, 3000, 120);
  steps(2, 5000, 210.6);
  night(2, 6);
  night(3, 8);
  auto stepScreen = show<Steps>();
  EXPECT_EQ(stepScreen->dateLabel->text(), "02.12.2026");
  EXPECT_EQ(stepScreen->valueLabel->text(), "5,000");
  EXPECT_EQ(stepScreen->caloriesLabel->text(), "211");
  EXPECT_EQ(stepScreen->averageLabel->text(), "4,000");
  EXPECT_EQ(stepScreen->weekLabel->text(), "Dec 7-13, 2026");
  EXPECT_EQ(chartValues(*stepScreen->chartView), std::vector<double>(7, 0));

  auto sleepScreen = show<Sleep>();
  EXPECT_EQ(sleepScreen->dateLabel->text(), "03.12.2026");
  EXPECT_EQ(sleepScreen->valueLabel->text(), "8h00m");
  EXPECT_EQ(sleepScreen->averageLabel->text(), "7h00m");
  EXPECT_EQ(sleepScreen->stageBar->timeline.size(), 1u);
  EXPECT_EQ(chartValues(*sleepScreen->chartView), std::vector<double>(7, 0));
}

TEST_F(HealthDetailTest, WeeklyAverageCountsOnlyTheDaysWithData) {
  steps(7, 3000);
  steps(8, 6000);
  steps(10, 4500);
  night(8, 6);
  // Stage 4 instead of the default 3: both count as time asleep, so the average of 6 and 8 hours
  // is 7.
  night(10, 8, 4);
  auto stepScreen = show<Steps>();
  // 13,500 steps over the three days with data give 4,500; over seven days it would be about
  // 1,929.
  EXPECT_EQ(stepScreen->averageLabel->text(), "4,500");
  EXPECT_EQ(chartValues(*stepScreen->chartView),
            (std::vector<double>{3000, 6000, 0, 4500, 0, 0, 0}));
  EXPECT_EQ(stepScreen->chartView->selectedIndex, 3);
  auto sleepScreen = show<Sleep>();
  EXPECT_EQ(sleepScreen->averageLabel->text(), "7h00m");
  EXPECT_EQ(sleepScreen->dateLabel->text(), "Today");
}

TEST_F(HealthDetailTest, AWalkThatThePhoneAndAWatchBothCountedShowsOnce) {
  storeWalkOfPhoneAndWatch();
  auto screen = show<Steps>();
  EXPECT_EQ(screen->dateLabel->text(), "Today");
  // The two records of one walk must not be added; the calories, the average, the bar at 0.6 of
  // its goal and the chart have to avoid counting twice as well.
  EXPECT_EQ(screen->valueLabel->text(), "6,000");
  EXPECT_EQ(screen->caloriesLabel->text(), "240");
  EXPECT_EQ(screen->averageLabel->text(), "6,000");
  EXPECT_NEAR(screen->progressWidthConstraint->constant(), 0.6 * 338 / layoutScale(), 1e-9);
  const std::vector<double> week = chartValues(*screen->chartView);
  ASSERT_EQ(week.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(week[i], i == 3 ? 6000 : 0, 1e-9) << i;
}

TEST_F(HealthDetailTest, PagingNeverGoesPastTheCurrentWeek) {
  auto screen = show<Steps>();
  struct Step {
    const char* button;
    const char* week;
    bool nextEnabled;
  };
  // The rows run on one screen, so each starts at the week the last one left. The fifth taps next
  // while it is disabled and expects the week to stay.
  const Step steps[] = {
      {"previous", "Nov 30-Dec 6, 2026", true}, {"previous", "Nov 23-29, 2026", true},
      {"next", "Nov 30-Dec 6, 2026", true},     {"next", "Dec 7-13, 2026", false},
      {"next", "Dec 7-13, 2026", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.week);
    tapButton(std::string(s.button) == "next" ? *screen->nextButton : *screen->previousButton);
    EXPECT_EQ(screen->weekLabel->text(), s.week);
    EXPECT_EQ(screen->nextButton->isEnabled(), s.nextEnabled);
    EXPECT_DOUBLE_EQ(screen->nextButton->alpha(), s.nextEnabled ? 1.0 : 0.35);
  }
  EXPECT_EQ(screen->weekStart, berlinTime(2026, 12, 7));
}

TEST_F(HealthDetailTest, DataChangeReloadsTheShownOlderWeekAndTheSummary) {
  auto screen = show<Steps>();
  tapButton(*screen->previousButton);
  steps(2, 7000);
  steps(4, 1000);
  // Storing alone does not refresh the screen; the zeros here show that the reload below comes
  // from the notification.
  EXPECT_EQ(chartValues(*screen->chartView), std::vector<double>(7, 0));
  postDataChange();
  EXPECT_EQ(screen->weekLabel->text(), "Nov 30-Dec 6, 2026");
  // 30 November is index 0, so 2 and 4 December land on 2 and 4. The paged week stays in place
  // while the summary moves to 4 December.
  EXPECT_EQ(chartValues(*screen->chartView), (std::vector<double>{0, 0, 7000, 0, 1000, 0, 0}));
  EXPECT_EQ(screen->dateLabel->text(), "04.12.2026");
  EXPECT_EQ(screen->averageLabel->text(), "4,000");
}

TEST_F(HealthDetailTest, AClosedScreenIgnoresLaterChangesAndSyncs) {
  setConnected(true);
  auto screen = show<Sleep>();
  std::weak_ptr<Sleep> weak = screen;
  navigation->popViewController(false);
  screen.reset();
  advance(1);
  settle();
  // Checked after the pending work has run, since that could still hold the screen. The post that
  // follows has no value to check: it has to get through with the screen already destroyed.
  EXPECT_TRUE(weak.expired());
  postDataChange();
  settle();
}

// Screens that note the thread their data-change handler runs on.
template <class Screen>
class ThreadNotingScreen : public Screen {
 public:
  void qxs_healthDataDidChange() override {
    threads.push_back(std::this_thread::get_id());
    Screen::qxs_healthDataDidChange();
  }
  // Gets one entry for each call, so comparing it with a single id checks the number of calls as
  // well as the thread.
  std::vector<std::thread::id> threads;
};

// The handler holds the screen: run on the posting thread, the last reference to a screen popped
// at that moment would go there, and the screen would be destroyed off the main thread.
TEST_F(HealthDetailTest, TheDataChangeHandlerHoldsTheScreenOnlyOnTheMainThread) {
  auto steps = std::make_shared<ThreadNotingScreen<Steps>>();
  auto sleep = std::make_shared<ThreadNotingScreen<Sleep>>();
  navigation->pushViewController(steps, false);
  navigation->pushViewController(sleep, false);
  advance(1);
  postDataChange();
  const std::vector<std::thread::id> mainOnly{std::this_thread::get_id()};
  EXPECT_EQ(steps->threads, mainOnly);
  EXPECT_EQ(sleep->threads, mainOnly);
}

TEST_F(HealthDetailTest, StageBarShowsEachStageAsItsShareOfEightHours) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> stages;  // stage and hours, one after another
    std::vector<double> widths;                  // shares of the bar
  };
  // Eight hours fill the bar: 6 / 8 gives 0.75. A longer night is divided by its own length, so 4
  // and 6 hours give 0.4 and 0.6 rather than running past the edge.
  const Case cases[] = {
      {"six hours of core", {{3, 6}}, {0.75}},
      {"ten hours fill the bar", {{3, 4}, {4, 6}}, {0.4, 0.6}},
      {"a segment of no length", {{3, 0}}, {}},
  };
  const gfx::Color core = gfx::Color::rgb255(62, 226, 100);
  const gfx::Color deep = gfx::Color::rgb255(96, 140, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Tavrillon_SleepTimelineSegment_QX> timeline;
    Date at = berlinTime(2026, 12, 9, 22);
    for (const auto& [stage, hours] : c.stages) {
      timeline.push_back({at, at.addingTimeInterval(hours * kHour), stage});
      at = at.addingTimeInterval(hours * kHour);
    }
    const auto pieces = Tavrillon_SleepStageBar_QX::pieces(timeline, 200, 35);
    ASSERT_EQ(pieces.size(), c.widths.size());
    double x = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // Each piece has to start where the one before it ended, with no gap.
      EXPECT_DOUBLE_EQ(pieces[i].frame.minX(), x);
      EXPECT_DOUBLE_EQ(pieces[i].frame.width(), c.widths[i] * 200);
      EXPECT_DOUBLE_EQ(pieces[i].frame.height(), 35);
      // Stages and pieces can share the index because the row with a zero-length segment has no
      // pieces and does not get here.
      EXPECT_EQ(pieces[i].color, c.stages[i].first == 3 ? core : deep);
      x += pieces[i].frame.width();
    }
  }
  // The same six hours again, now through the store and the screen: the subviews have to match
  // what pieces() gave for a plain timeline.
  night(10, 6);
  auto screen = show<Sleep>();
  const auto& segments = screen->stageBar->subviews();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(segments[0]->frame().width(), 0.75 * screen->stageBar->bounds().width(), 1e-9);
  EXPECT_EQ(segments[0]->backgroundColor(), core);
}

}  // namespace health_detail_test
