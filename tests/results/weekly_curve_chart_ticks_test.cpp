/*
 * Pins down how the chart turns its largest value into y-axis ticks and label texts. The first
 * tests call static helpers with plain numbers: makeYAxisValues for the tick values, niceStep for
 * the distance between ticks, tickLabelText for the wording. The last test sends values through a
 * laid-out chart and compares the label views with the plot's geometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "results/weekly_curve_chart_view.h"
#include "tests/results/chart_fixture.h"

namespace {

using Chart = Tavrillon_WeeklyCurveChartView_QX;

TEST(WeeklyCurveChartTicks, LargestValueGivesTheTicks) {
  struct Case {
    double m;
    std::vector<double> ticks;
  };
  // The top tick lies above the largest value, never on it. A quarter of 75 is 18.75, so the step
  // is 20 and the axis ends at 80. For 80 a step of 20 would end on the value itself, so it
  // becomes 25. Ticks stop at the first one above the value: 200 with a step of 75 ends at 225.
  const Case cases[] = {
      {0.2, {0, 1}},
      {1, {0, 1, 2}},
      {3, {0, 1, 2, 3, 4}},
      {4, {0, 2, 4, 6}},
      {7, {0, 2, 4, 6, 8}},
      {10, {0, 3, 6, 9, 12}},
      {36.6, {0, 10, 20, 30, 40}},
      {75, {0, 20, 40, 60, 80}},
      {80, {0, 25, 50, 75, 100}},
      {120, {0, 40, 80, 120, 160}},
      {200, {0, 75, 150, 225}},
      {1000, {0, 300, 600, 900, 1200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    // Smaller values beside the largest change nothing.
    EXPECT_EQ(Chart::makeYAxisValues({c.m / 3, c.m, 0}), c.ticks);
  }
}

TEST(WeeklyCurveChartTicks, NothingPositiveGivesZeroToOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> cases = {
      {}, {0}, {0, 0}, {-5, -120}, {-3, 0}, {nan, inf, -inf},
  };
  for (const auto& values : cases) {
    SCOPED_TRACE(values.size());
    EXPECT_EQ(Chart::makeYAxisValues(values), (std::vector<double>{0, 1}));
  }
  // Values that are not finite or negative count for nothing beside a real one.
  EXPECT_EQ(Chart::makeYAxisValues({inf, nan, -500, 75}), (std::vector<double>{0, 20, 40, 60, 80}));
}

TEST(WeeklyCurveChartTicks, NiceStepsAreWholeNumbers) {
  struct Case {
    double x, step;
  };
  // The step is at least 1, even for a negative input, and otherwise rounds up: 1.001 already
  // needs 2.
  const Case cases[] = {{0.05, 1},   {1, 1},      {1.001, 2},  {2.5, 3},      {9.15, 10},
                        {18.75, 20}, {20.02, 25}, {50.05, 75}, {250.25, 300}, {-1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Chart::niceStep(c.x), c.step);
  }
}

TEST(WeeklyCurveChartTicks, LabelTexts) {
  struct Case {
    double value;
    const char* text;
  };
  // A value within a few ten-thousandths of a whole number loses its decimals, while 80.002 is too
  // far off and keeps one. -0.0004 must come out without a minus sign.
  const Case cases[] = {{80, "80"},      {0, "0"},         {80.0004, "80"},
                        {79.9996, "80"}, {-0.0004, "0"},   {2.5, "2.5"},
                        {36.6, "36.6"},  {80.002, "80.0"}, {1200, "1200"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Chart::tickLabelText(c.value), c.text);
  }
}

class WeeklyCurveChartTickLabels : public ChartTest {};

TEST_F(WeeklyCurveChartTickLabels, FewerTicksHideLabelsAndTheRestLineUpWithThePlot) {
  struct Case {
    double value;
    std::vector<std::string> shown;
  };
  // The chart is reused from case to case, so the two-tick case hides labels that the five-tick
  // case has to bring back.
  const Case cases[] = {
      {4, {"0", "2", "4", "6"}},
      {0.2, {"0", "1"}},
      {120, {"0", "40", "80", "120", "160"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    show({makeSeries({{berlinTime(2025, 3, 26, 9), c.value}})});
    const auto& labels = chart_->yLabels();
    ASSERT_EQ(labels.size(), 5u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(labels[i]->isHidden(), i >= c.shown.size());
      if (i >= c.shown.size()) continue;
      EXPECT_EQ(labels[i]->text(), c.shown[i]);
      // Centred on the tick's height: the lowest on the plot's bottom, the highest on its top.
      const double step = (kPlotBottom - kPlotTop) / static_cast<double>(c.shown.size() - 1);
      // For the value 4 there are three gaps, so label 1 sits a third of the way up the plot.
      EXPECT_NEAR(labels[i]->frame().midY(), kPlotBottom - step * static_cast<double>(i), 1e-9);
      EXPECT_EQ(labels[i]->frame().width(), 39);
    }
  }
}

}  // namespace
