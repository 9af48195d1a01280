/*
 * Checks the week's bar chart and sleep chart under a fixed Berlin clock, so that dates, today's
 * label and the default selection do not depend on the day of the run. A shared fixture puts a
 * chart into a view tree, feeds it a week and lays it out; the tests then read back axis labels,
 * captions, selection and the number of drawn layers. Taps go through the tree in root
 * coordinates, not straight to the chart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "activity/health_presentation.h"
#include "activity/week_bar_chart_view.h"
#include "activity/week_sleep_chart_view.h"
#include "basics/screen_metrics.h"
#include "platform/core/clock.h"
#include "platform/core/locale.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/view_tree.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/berlin_time.h"

namespace week_charts_test {

using core::Date;
using HP = Tavrillon_HealthPresentation_QX;
using Range = Tavrillon_WeekSleepChartView_QX::HourRange;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kHour = 3600;

// Charts of the week from Monday 7 December 2026, on Thursday 10 December at noon in Berlin,
// sized as the detail screens' trend card gives them.
class WeekChartTest : public ::testing::Test {
 protected:
  static std::vector<Date> week() {
    return HP::weekDays(berlinTime(2026, 12, 7), HP::weekCalendar());
  }

  // The layout comes last because labels, layers and the plot rectangle are read after it. A
  // caller that loops removes the view again, or the next chart would lie over it in the same
  // frame.
  template <class Chart>
  std::shared_ptr<Chart> chart(const std::vector<double>& values) {
    auto view = std::make_shared<Chart>(gfx::Rect{20, 100, 350, 245});
    tree_.add(view);
    view->update(week(), values);
    tree_.layout();
    return view;
  }

  static std::vector<std::string> axisTexts(const Tavrillon_WeekChartView_QX& view) {
    std::vector<std::string> out;
    for (const auto& label : view.yLabels) out.push_back(label->text());
    return out;
  }

  // A tap at a point of the chart, as a finger would.
  void tapAt(const Tavrillon_WeekChartView_QX& view, gfx::Point p) {
    // The tree takes taps in root coordinates, so the chart's own origin there is added to the
    // point.
    const gfx::Rect frame = tree_.frameInRoot(view);
    tree_.tap(gfx::Point{frame.minX() + p.x, frame.minY() + p.y});
    tree_.layout();
  }

  // Members are destroyed in reverse order: the tree with its charts goes first, while the fixed
  // clock and the locale are still in force.
  BerlinLocaleScope berlin_;
  core::VirtualClockScope clock_{berlinTime(2026, 12, 10, 12)};
  views::testing::ViewTree tree_;
};

// Extra values are cut, absent ones become 0, and so do NaN, negative and infinite ones. Dates are
// cut to seven but not filled up, so an empty list stays empty.
TEST_F(WeekChartTest, UpdateKeepsSevenDaysAndSevenUsableValues) {
  std::vector<Date> eight = week();
  eight.push_back(berlinTime(2026, 12, 14));
  struct Case {
    const char* what;
    std::vector<Date> dates;
    std::vector<double> values;
    std::size_t dateCount;
    std::vector<double> kept;
    std::optional<int> selected;
  };
  // The last column is the index of the last value above zero after that tidying: {0, 50, 0}
  // selects 1. It does not depend on there being dates.
  const Case cases[] = {
      {"eight dates", eight, {1, 2, 3, 4, 5, 6, 7, 8}, 7, {1, 2, 3, 4, 5, 6, 7}, 6},
      {"three values", week(), {0, 50, 0}, 7, {0, 50, 0, 0, 0, 0, 0}, 1},
      {"values that are no count",
       week(),
       {10, kNaN, -1, kInfinity, -kInfinity, 0, kNaN},
       7,
       {10, 0, 0, 0, 0, 0, 0},
       0},
      {"a week of zeros", week(), {0, 0, 0, 0, 0, 0, 0}, 7, {0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"no dates", {}, {5}, 0, {5, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tavrillon_WeekBarChartView_QX view;
    view.update(c.dates, c.values);
    EXPECT_EQ(view.dates.size(), c.dateCount);
    EXPECT_EQ(view.values, c.kept);
    EXPECT_EQ(view.selectedIndex, c.selected);
  }
}

// The maximum is rounded up to a multiple of 400 and is at least 400: 401 gives 800, while 400
// stays. The labels stand a quarter of it apart, 800 / 4 = 200, and carry no thousands separator,
// unlike the caption.
TEST_F(WeekChartTest, BarAxisIsAMultipleOf400) {
  struct Case {
    std::vector<double> values;
    double maximum;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, 400, {"0", "100", "200", "300", "400"}},
      {{400}, 400, {"0", "100", "200", "300", "400"}},
      {{12, 401}, 800, {"0", "200", "400", "600", "800"}},
      {{12000, 5000}, 12000, {"0", "3000", "6000", "9000", "12000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    EXPECT_EQ(Tavrillon_WeekBarChartView_QX::axisMaximum(c.values), c.maximum);
    auto view = chart<Tavrillon_WeekBarChartView_QX>(c.values);
    EXPECT_EQ(axisTexts(*view), c.labels);
    // Five grid lines and seven bars, however often it is drawn.
    view->setNeedsLayout();
    tree_.layout();
    // The count holds for zeros and short lists too, so a day without steps still has a layer. A
    // second pass that kept the first one's layers would give 24.
    EXPECT_EQ(view->drawingLayer->sublayers().size(), 12u);
    view->removeFromSuperview();
  }
}

// Nights of 0 are left out, or the first case would start at 0. The expected ranges fit an hour of
// room around the rounded hours: 5.2 and 8.9 go to 5 and 9, then to 4 and 10. For 7.2 and 7.9 that
// gives 6 to 9, too narrow, so half an hour on both sides makes 5.5 to 9.5.
TEST_F(WeekChartTest, SleepAxisFitsTheWeekInWholeHours) {
  struct Case {
    const char* what;
    std::vector<double> hours;
    Range range;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"7.2 and 7.9 h widen to four hours",
       {7.2, 0, 7.9},
       {5.5, 9.5},
       {"5.5h", "6.5h", "7.5h", "8.5h", "9.5h"}},
      {"5.2 and 8.9 h", {5.2, 8.9}, {4, 10}, {"4.0h", "5.5h", "7.0h", "8.5h", "10.0h"}},
      {"one short night", {0.5}, {0, 4}, {"0.0h", "1.0h", "2.0h", "3.0h", "4.0h"}},
      {"an empty week", {0, 0, 0, 0, 0, 0, 0}, {0, 12}, {"0.0h", "3.0h", "6.0h", "9.0h", "12.0h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> seconds;
    for (double h : c.hours) seconds.push_back(h * kHour);
    EXPECT_EQ(Tavrillon_WeekSleepChartView_QX::hourRange(seconds), c.range);
    auto view = chart<Tavrillon_WeekSleepChartView_QX>(seconds);
    EXPECT_EQ(axisTexts(*view), c.labels);
    view->removeFromSuperview();
  }
}

TEST_F(WeekChartTest, SleepAxisKeepsADecimalPointInEveryLocale) {
  // German writes 5,5 with a comma, so a label formatted through the locale would differ.
  core::Locale::setOverride(std::vector<std::string>{"de-DE"}, std::string("DE"));
  auto view = chart<Tavrillon_WeekSleepChartView_QX>({7.2 * kHour, 7.9 * kHour});
  EXPECT_EQ(axisTexts(*view), (std::vector<std::string>{"5.5h", "6.5h", "7.5h", "8.5h", "9.5h"}));
}

// A gap does not split the curve: 6, 0, 8, 7 gives one curve layer and three dots, 5 + 1 + 3 + 2 =
// 11.
TEST_F(WeekChartTest, SleepCurveJoinsTheNightsWithDataAndMarksTheSelection) {
  struct Case {
    const char* what;
    std::vector<double> hours;
    std::size_t layers;  // grid, curve, dots, marker line and ring
  };
  const Case cases[] = {
      {"an empty week", {0, 0, 0, 0, 0, 0, 0}, 5},
      {"one night", {0, 0, 7 + 5 / 60.0}, 5 + 1 + 1 + 2},
      {"three nights around a gap", {6, 0, 8, 7}, 5 + 1 + 3 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> seconds;
    for (double h : c.hours) seconds.push_back(h * kHour);
    auto view = chart<Tavrillon_WeekSleepChartView_QX>(seconds);
    EXPECT_EQ(view->drawingLayer->sublayers().size(), c.layers);
    view->removeFromSuperview();
  }
  // 425 minutes, shown with the minutes padded to two digits. The night is on index 2, Wednesday,
  // while today is index 3.
  auto one = chart<Tavrillon_WeekSleepChartView_QX>({0, 0, (7 * 60 + 5) * 60.0});
  EXPECT_EQ(one->selectedIndex, 2);
  EXPECT_FALSE(one->selectedValueLabel->isHidden());
  EXPECT_EQ(one->selectedValueLabel->text(), "7h05m");
  EXPECT_EQ(one->selectedDateLabel->text(), "Dec 9, 2026");
  EXPECT_EQ(one->xLabels[3]->text(), "Today");
  // The highlight colour follows the clock's day, not the selected one.
  EXPECT_EQ(one->xLabels[3]->textColor(), gfx::Color::rgb255(0, 180, 42));
  EXPECT_EQ(one->xLabels[0]->text(), "Mon");
  EXPECT_EQ(one->xLabels[0]->textColor(), gfx::Color::rgb255(89, 91, 90));
}

TEST_F(WeekChartTest, TapsSelectADayWithStepsInsideThePlotBand) {
  enum class Where { onDay, leftOfPlot, rightOfPlot };
  struct Case {
    const char* what;
    Where where;
    int day;
    double belowPlot;  // design points; negative is inside the plot
    std::optional<int> selected;
  };
  const Case cases[] = {
      {"on a bar", Where::onDay, 2, -20, 2},
      {"20 below the plot", Where::onDay, 2, 20, 2},
      {"30 below the plot", Where::onDay, 2, 30, 6},
      {"left of the plot", Where::leftOfPlot, 0, -20, 6},
      {"right of the plot", Where::rightOfPlot, 6, -20, 6},
      {"a day without steps", Where::onDay, 3, -20, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = chart<Tavrillon_WeekBarChartView_QX>({100, 0, 300, 0, 0, 0, 700});
    // The last day with steps is selected at the start, so a later 2 means the tap was taken and a
    // 6 that the selection stayed.
    ASSERT_EQ(view->selectedIndex, 6);
    const gfx::Rect plot = view->plotRect();
    const double x = c.where == Where::leftOfPlot    ? plot.minX() - 4
                     : c.where == Where::rightOfPlot ? plot.maxX() + 4
                                                     : view->dayCentre(plot, c.day);
    // y grows downwards; dividing by the layout scale turns the case's design points into view
    // points.
    tapAt(*view, {x, plot.maxY() + c.belowPlot / layoutScale()});
    EXPECT_EQ(view->selectedIndex, c.selected);
    EXPECT_EQ(view->selectedValueLabel->text(), c.selected == 2 ? "300" : "700");
    view->removeFromSuperview();
  }
}

// 1200 is a multiple of 400, so it is also the axis maximum and the bar fills the plot's height.
// The date then sits at the view's upper edge and the value 13 design points below it.
TEST_F(WeekChartTest, CaptionOfABarAtTheTopStaysInsideTheView) {
  auto view = chart<Tavrillon_WeekBarChartView_QX>({0, 0, 0, 1200, 0, 0, 0});
  ASSERT_FALSE(view->selectedDateLabel->isHidden());
  EXPECT_EQ(view->selectedDateLabel->text(), "Dec 10, 2026");
  EXPECT_EQ(view->selectedValueLabel->text(), "1,200");
  EXPECT_DOUBLE_EQ(view->selectedDateLabel->frame().minY(), 0);
  EXPECT_DOUBLE_EQ(view->selectedValueLabel->frame().minY(), 13 / layoutScale());
  EXPECT_NEAR(view->selectedValueLabel->frame().midX(), view->dayCentre(view->plotRect(), 3), 1e-9);

  auto empty = chart<Tavrillon_WeekBarChartView_QX>({0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(empty->selectedDateLabel->isHidden());
  EXPECT_TRUE(empty->selectedValueLabel->isHidden());
}

}  // namespace week_charts_test
