/*
 * A line chart is fed values and scales, laid out, and then inspected through its points, grid
 * segments, labels and layers. The owner assigns datas and calls reloadLines(), which creates a
 * gradient layer and a data layer per line; the following layout builds the labels and runs the
 * drawing pass that fills those layers. Grid, axis and point methods compute from the current
 * properties, whereas labels and layers keep their state until asked to refresh. Several tests
 * rely on that difference by changing a property and skipping one of the steps.
 */
#include "ui/chart_draw_view.h"
#include "tav_build_paths.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/testing/view_tree.h"
#include "ui/curve_algorithm.h"

namespace {

using gfx::Point;
using gfx::Rect;
using Segment = Tavrillon_Chart_DrawView::Segment;
using Line = Tavrillon_Chart_LineModel;

// A 312 x 232 chart with the default margins of 16: a 280 x 200 plot, so the seven default
// columns are 40 wide and the five default y intervals 40 high.
class ChartTest : public ::testing::Test {
 protected:
  // Default-constructed insets lead to margins of 16, which gives 312 - 32 = 280 by 232 - 32 = 200
  // for the plot.
  std::shared_ptr<Tavrillon_Chart_DrawView> addChart(const gfx::EdgeInsets& insets = {}) {
    auto chart = Tavrillon_Chart_DrawView::make({20, 40, 312, 232}, insets);
    tree.add(chart);
    return chart;
  }
  // Sets the scale before the first layout; label texts are fixed from then on.
  std::shared_ptr<Tavrillon_Chart_DrawView> addChart(double yMin, double yMax, double interval) {
    auto chart = addChart();
    chart->yMinValue = yMin;
    chart->yMaxValue = yMax;
    chart->yInterval = interval;
    return chart;
  }

  // Called without an argument, it uses the model's own default values, read from a temporary
  // Line.
  static std::shared_ptr<Line> line(std::vector<double> values = Line().values) {
    auto model = std::make_shared<Line>();
    model->values = std::move(values);
    return model;
  }

  // The stroked shape of line k as the last drawing pass left it; null when none was drawn.
  static std::shared_ptr<views::ShapeLayer> shapeOf(const Tavrillon_Chart_DrawView& chart,
                                                    std::size_t k) {
    // An empty data layer means that the last pass drew nothing for this line; an index past the
    // layers means that no reload has covered it.
    if (k >= chart.dataLayers.size() || chart.dataLayers[k]->sublayers().empty()) return nullptr;
    return std::dynamic_pointer_cast<views::ShapeLayer>(chart.dataLayers[k]->sublayers()[0]);
  }

  static std::vector<std::string> texts(const std::vector<std::shared_ptr<views::Label>>& labels) {
    std::vector<std::string> out;
    for (const auto& label : labels) out.push_back(label->text());
    return out;
  }

  views::testing::ViewTree tree{{402, 320}};
};

TEST_F(ChartTest, DefaultLineSitsAtTheColumnCentresOnTheZeroToFiftyScale) {
  auto chart = addChart();
  chart->datas = {line()};
  chart->reloadLines();
  tree.layout();

  EXPECT_EQ(chart->plotWidth, 280);
  EXPECT_EQ(chart->plotHeight, 200);
  // Point i is at x = 40 * i + 20, the middle of its column, and y = 200 - value / 50 * 200,
  // growing downwards. A value of 20 gives 200 - 80 = 120 and a value of 45 gives 20.
  const std::vector<Point> expected = {{20, 120}, {60, 80},  {100, 120}, {140, 100},
                                       {180, 20}, {220, 80}, {260, 120}};
  EXPECT_EQ(chart->pointsForLine(*chart->datas[0]), expected);

  auto shape = shapeOf(*chart, 0);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->path(), CurveAlgorithm::linePath(expected));
  EXPECT_EQ(shape->lineWidth(), 3.0);
  EXPECT_EQ(shape->strokeColor(), gfx::Color::red());
  EXPECT_EQ(shape->fillColor(), gfx::Color::clear());
  EXPECT_EQ(shape->lineJoin(), gfx::LineJoin::round);
  // The data layer and lineView cover the plot, so their coordinates are the points'.
  EXPECT_EQ(chart->dataLayers[0]->frame(), Rect(16, 16, 280, 200));
  EXPECT_EQ(chart->lineView->frame(), Rect(16, 16, 280, 200));
}

TEST_F(ChartTest, CurvedLineUsesTheSmoothedPath) {
  auto chart = addChart();
  chart->datas = {line()};
  chart->datas[0]->isCurved = true;
  chart->reloadLines();
  tree.layout();
  auto shape = shapeOf(*chart, 0);
  ASSERT_TRUE(shape);
  // The expected path is built from the same points as the straight one, so only the way of
  // joining them differs.
  EXPECT_EQ(shape->path(), CurveAlgorithm::curvedPath(chart->pointsForLine(*chart->datas[0])));
}

TEST_F(ChartTest, HorizontalGridLeavesOutTheBottomEdgeUnlessTheAxisIsClear) {
  auto chart = addChart();
  tree.layout();
  std::vector<Segment> expected;
  // Grid lines are in chart coordinates: the top margin of 16 plus steps of 40. The sixth, at 16 +
  // 200 = 216, coincides with the horizontal axis and is needed only when that axis is invisible.
  for (double y : {16, 56, 96, 136, 176}) expected.push_back({{16, y}, {296, y}});
  EXPECT_EQ(chart->horizontalGridLines(), expected);

  // No layout is needed between these changes, as the segments are worked out on each call.
  chart->XYLineColor = gfx::Color::clear();
  expected.push_back({{16, 216}, {296, 216}});
  EXPECT_EQ(chart->horizontalGridLines(), expected);

  chart->yAxisEnable = false;
  EXPECT_TRUE(chart->horizontalGridLines().empty());
}

TEST_F(ChartTest, VerticalGridRunsUnderTheXLabelsWhenEnabled) {
  auto chart = addChart();
  tree.layout();
  EXPECT_TRUE(chart->verticalGridLines().empty());
  chart->xAxisEnable = true;
  const auto lines = chart->verticalGridLines();
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Left margin, whole columns, then half a column: the lines fall at 36, 76 and so on up to
    // 276, each through the middle of its label.
    const double x = 16 + 40.0 * static_cast<double>(i) + 20;
    EXPECT_EQ(lines[i], (Segment{{x, 16}, {x, 216}}));
    EXPECT_EQ(chart->XLabels[i]->frame().midX(), x);
  }
  // With no x values there are no columns to divide the width into, so the answer must be an empty
  // list.
  chart->xValues.clear();
  EXPECT_TRUE(chart->verticalGridLines().empty());
}

TEST_F(ChartTest, AxesRunDownTheLeftAndAlongTheBottomOfThePlot) {
  // Insets are top, left, bottom, right. The path starts at (30, 10), goes down to 232 - 20 = 212
  // and right to 312 - 12 = 300. Four different values would expose any mix-up of sides.
  auto chart = addChart({10, 30, 20, 12});
  gfx::Path expected;
  expected.moveTo({30, 10});
  expected.lineTo({30, 212});
  expected.lineTo({300, 212});
  EXPECT_EQ(chart->axesPath(), expected);
}

TEST_F(ChartTest, LabelsAreBuiltAtTheFirstLayoutWithAPlot) {
  auto chart = addChart();
  EXPECT_TRUE(chart->XLabels.empty());
  tree.layout();
  ASSERT_TRUE(chart->isAddLabel);
  EXPECT_EQ(texts(chart->XLabels),
            (std::vector<std::string>{"Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun"}));
  // The third column starts at 16 + 2 * 40 = 96, and its label fills the bottom margin from y 216.
  EXPECT_EQ(chart->XLabels[2]->frame(), Rect(96, 216, 40, 16));
  EXPECT_EQ(chart->XLabels[2]->textAlignment(), gfx::TextAlignment::center);
  EXPECT_EQ(chart->XLabels[2]->font(), gfx::Font::system(12, gfx::FontWeight::bold));
  EXPECT_EQ(texts(chart->YLabels), (std::vector<std::string>{"50", "40", "30", "20", "10", "0"}));
  // Five intervals need six labels, listed from the top. Each is 16 high and centred on its grid
  // line, so the first starts at 16 - 8 = 8 and the last at 216 - 8 = 208.
  EXPECT_EQ(chart->YLabels[0]->frame(), Rect(0, 8, 16, 16));
  EXPECT_EQ(chart->YLabels[5]->frame(), Rect(0, 208, 16, 16));
  for (const auto& label : chart->YLabels) EXPECT_EQ(label->superview(), chart);

  // No plot height, no labels.
  auto flat = Tavrillon_Chart_DrawView::make({0, 0, 200, 32});
  tree.add(flat);
  tree.layout();
  EXPECT_FALSE(flat->isAddLabel);
  EXPECT_TRUE(flat->XLabels.empty());
  EXPECT_TRUE(flat->YLabels.empty());
}

// One scale and the label texts it must give, from the top of the axis to the bottom.
struct YLabelCase {
  double min, max, interval;
  std::string unit;
  std::vector<std::string> texts;
};

TEST_F(ChartTest, YLabelsShowTheWholeNumberPartOfEachStep) {
  // Each label is the maximum less a whole number of steps, cut at the end. For -10 to 5 in 4
  // intervals the step is 3.75: 5, 1.25, -2.5, -6.25, -10 become 5, 1, -2, -6, -10. An interval
  // count of 3.9 counts as 3, so 0 to 10 passes through 6.67 and 3.33. In the case from -1 to 0
  // the middle value -0.5 must read "0", not "-0".
  const YLabelCase cases[] = {
      {20, 160, 4, "", {"160", "125", "90", "55", "20"}},
      // Fractions are cut towards zero, never rounded; a fractional interval count is cut too.
      {0, 10, 3.9, "", {"10", "6", "3", "0"}},
      {-10, 5, 4, "", {"5", "1", "-2", "-6", "-10"}},
      {-1, 0, 2, "", {"0", "0", "-1"}},
      {0, 100, 2, "%", {"100%", "50%", "0%"}},
      // An inverted range counts upwards.
      {50, 0, 1, "", {"0", "50"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    auto chart = addChart(c.min, c.max, c.interval);
    chart->yLabelUnit = c.unit;
    tree.layout();
    EXPECT_EQ(texts(chart->YLabels), c.texts);
    chart->removeFromSuperview();
  }
}

TEST_F(ChartTest, LabelsKeepTheirTextsUntilTheOwnerAsksForNewOnes) {
  auto chart = addChart();
  chart->datas = {line({1, 2, 3})};
  chart->reloadLines();
  tree.layout();
  const auto firstX = chart->XLabels;

  // Two x values make columns 140 wide, so the first point moves to x 70; on the scale up to 100
  // the value 1 lies at 200 - 2 = 198. Labels still show the old scale, because reloadLines()
  // leaves them alone.
  chart->xValues = {"A", "B"};
  chart->yMaxValue = 100;
  chart->reloadLines();
  tree.layout();
  EXPECT_EQ(chart->XLabels, firstX);
  EXPECT_EQ(chart->YLabels[0]->text(), "50");
  // The points already follow the new columns.
  EXPECT_EQ(chart->pointsForLine(*chart->datas[0])[0], Point(70, 198));

  // Clearing the flag requests new labels, but they are built during layout, so the chart must be
  // marked for layout as well. The old labels have to leave the chart, or both sets would show.
  chart->isAddLabel = false;
  chart->setNeedsLayout();
  tree.layout();
  EXPECT_EQ(texts(chart->XLabels), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(chart->YLabels[0]->text(), "100");
  for (const auto& old : firstX) EXPECT_FALSE(old->superview());
}

TEST_F(ChartTest, PointSpacingFollowsLabelsOrValues) {
  auto chart = addChart();
  // Ten values against seven labels. Spaced by labels a column is 280 / 7 = 40, which puts value 7
  // at 7 * 40 + 20 = 300, beyond the width of 280. Spaced by values it is 280 / 10 = 28, so the
  // points run from 14 to 9 * 28 + 14 = 266.
  std::vector<double> ten(10, 25);
  chart->datas = {line(ten), line(ten)};
  chart->datas[1]->isSameValueAndX = false;
  chart->reloadLines();
  tree.layout();

  const auto byLabels = chart->pointsForLine(*chart->datas[0]);
  ASSERT_EQ(byLabels.size(), 10u);
  EXPECT_EQ(byLabels[6].x, 260);
  // The last three lie right of the plot; nothing clamps them.
  EXPECT_EQ(byLabels[7].x, 300);
  EXPECT_GT(byLabels[9].x, chart->plotWidth);

  const auto byValues = chart->pointsForLine(*chart->datas[1]);
  EXPECT_EQ(byValues.front().x, 14);
  EXPECT_EQ(byValues.back().x, 266);
}

TEST_F(ChartTest, LayersStackPerLineUnderTheLineView) {
  auto chart = addChart();
  chart->datas = {line(), line()};
  chart->reloadLines();
  tree.layout();
  ASSERT_EQ(chart->dataLayers.size(), 2u);
  ASSERT_EQ(chart->gradientLayers.size(), 2u);
  const auto& subs = chart->layer().sublayers();
  // Gives a layer's place among the chart's sublayers, where later ones are painted over earlier
  // ones. The expected order is gradient, data, gradient, data, then the line view, which keeps a
  // delegate's marks on top.
  auto at = [&](const views::Layer* l) {
    for (std::size_t i = 0; i < subs.size(); ++i)
      if (subs[i].get() == l) return static_cast<long>(i);
    return -1L;
  };
  EXPECT_LT(at(chart->gradientLayers[0].get()), at(chart->dataLayers[0].get()));
  EXPECT_LT(at(chart->dataLayers[0].get()), at(chart->gradientLayers[1].get()));
  EXPECT_LT(at(chart->gradientLayers[1].get()), at(chart->dataLayers[1].get()));
  EXPECT_LT(at(chart->dataLayers[1].get()), at(&chart->lineView->layer()));
  // The colours are set although this line does not ask for a gradient.
  EXPECT_EQ(chart->gradientLayers[0]->colors(),
            (std::vector<gfx::Color>{gfx::Color::red(), gfx::Color::clear()}));

  // Reloading replaces the layers instead of piling up new ones.
  const auto before = subs.size();
  chart->datas = {line()};
  chart->reloadLines();
  // Two lines had four layers and one line has two. The count is right straight after the reload,
  // before any layout.
  EXPECT_EQ(chart->layer().sublayers().size(), before - 2);
}

TEST_F(ChartTest, GradientSpansFromTheTopmostToTheLowestPoint) {
  auto chart = addChart();
  chart->datas = {line()};
  chart->datas[0]->isGradient = true;
  chart->reloadLines();
  tree.layout();
  const auto& gradient = chart->gradientLayers[0];
  // Points run from y 20 (value 45) to y 120 (value 20), in plot coordinates.
  EXPECT_EQ(gradient->frame(), Rect(16, 36, 280, 100));
  auto mask = std::dynamic_pointer_cast<views::ShapeLayer>(gradient->mask());
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->strokeColor(), gfx::Color::red());
  EXPECT_EQ(mask->lineWidth(), 3.0);
  // The mask covers the area under the line within the gradient's own space.
  ASSERT_TRUE(mask->path());
  // Horizontally the mask keeps plot coordinates, from 20 to 260. Vertically it is moved up by 20,
  // because the gradient's own top is at the highest point.
  EXPECT_EQ(mask->path()->bounds(), Rect(20, 0, 240, 100));

  // Without the flag the gradient stays unplaced and so shows nothing.
  auto plain = addChart();
  plain->datas = {line()};
  plain->reloadLines();
  tree.layout();
  EXPECT_TRUE(plain->gradientLayers[0]->frame().isEmpty());
}

TEST_F(ChartTest, LineWithoutValuesEndsTheDrawingPass) {
  auto chart = addChart();
  // The empty line comes second so that the third shows the effect: the pass stops there instead
  // of skipping ahead.
  chart->datas = {line(), line({}), line()};
  chart->reloadLines();
  tree.layout();
  EXPECT_TRUE(shapeOf(*chart, 0));
  EXPECT_FALSE(shapeOf(*chart, 1));
  EXPECT_FALSE(shapeOf(*chart, 2));

  // Changing the values needs only a redraw, since the number of lines still matches the layers.
  chart->datas[1]->values = {10};
  chart->setNeedsDisplay();
  tree.layout();
  // A single value gives a path of a lone point: nothing visible, but the later line is back.
  auto lone = shapeOf(*chart, 1);
  ASSERT_TRUE(lone);
  ASSERT_EQ(lone->path()->elements().size(), 1u);
  EXPECT_TRUE(shapeOf(*chart, 2));
}

TEST_F(ChartTest, LinesAssignedAfterTheLastReloadAreSkipped) {
  auto chart = addChart();
  chart->datas = {line()};
  chart->reloadLines();
  tree.layout();
  // Two more lines, but no reload: only the first has layers.
  chart->datas.push_back(line({5, 10}));
  chart->datas.push_back(line({15, 10}));
  chart->setNeedsDisplay();
  tree.layout();
  // The pass must stay within the existing layers even though datas now holds three lines;
  // indexing by line alone would run past the end.
  ASSERT_EQ(chart->dataLayers.size(), 1u);
  EXPECT_TRUE(shapeOf(*chart, 0));

  chart->reloadLines();
  tree.layout();
  EXPECT_TRUE(shapeOf(*chart, 2));
}

// A scale that gives no points. hasYLabels tells a broken y scale from a sound one that merely
// lacks columns.
struct ScaleCase {
  const char* name;
  double min, max, interval;
  std::vector<std::string> xValues;
  bool hasYLabels;
};

TEST_F(ChartTest, UnusableScalesGiveAnEmptyChartWithoutNonFiniteCoordinates) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The default names come from a chart that is never added to the tree.
  const std::vector<std::string> days = Tavrillon_Chart_DrawView::make({})->xValues;
  // Equal ends would divide by zero. An interval of 0.9 is cut to 0, and 1e19 is above 2^63, about
  // 9.2e18, so it does not fit a signed 64-bit integer. From -1e308 to 1e308 both ends are finite,
  // but their difference overflows to infinity.
  const ScaleCase cases[] = {
      {"equal range", 30, 30, 5, days, false},
      {"zero interval", 0, 50, 0, days, false},
      {"negative interval", 0, 50, -3, days, false},
      {"interval below one", 0, 50, 0.9, days, false},
      {"interval past 2^63", 0, 50, 1e19, days, false},
      {"infinite top", 0, inf, 5, days, false},
      {"range too wide", -1e308, 1e308, 5, days, false},
      {"not a number", nan, 50, 5, days, false},
      {"no x values", 0, 50, 5, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = addChart(c.min, c.max, c.interval);
    chart->xValues = c.xValues;
    chart->xAxisEnable = true;
    chart->datas = {line(), line()};
    // Gradient and smoothing are switched on so that those steps also meet an empty point list.
    chart->datas[0]->isGradient = true;
    chart->datas[0]->isCurved = true;
    chart->reloadLines();
    tree.layout();

    EXPECT_EQ(!chart->YLabels.empty(), c.hasYLabels);
    for (const auto& label : chart->YLabels)
      EXPECT_EQ(label->text().find("nan"), std::string::npos);
    // The lists need not be empty: without x values the y scale still holds. What matters is that
    // no coordinate is infinite or NaN.
    for (const auto& lines : {chart->horizontalGridLines(), chart->verticalGridLines()}) {
      for (const Segment& s : lines) {
        EXPECT_TRUE(std::isfinite(s.from.x) && std::isfinite(s.from.y) && std::isfinite(s.to.x) &&
                    std::isfinite(s.to.y));
      }
    }
    for (std::size_t k = 0; k < chart->datas.size(); ++k) {
      EXPECT_TRUE(chart->pointsForLine(*chart->datas[k]).empty());
      EXPECT_FALSE(shapeOf(*chart, k));
      EXPECT_TRUE(chart->gradientLayers[k]->frame().isEmpty());
    }
    chart->removeFromSuperview();
  }
}

// A card that owns its chart and is the chart's point delegate, as the result cards are.
class MarkingCard : public Tavrillon_Chart_Protocol {
 public:
  // The index counts within one line and starts again at 0 for the next. Line view coordinates are
  // the plot's, so the 4 by 4 mark is centred by taking off 2, with no margin added.
  void didLocatePoint(Tavrillon_Chart_DrawView& chart, views::View& lineView, int index,
                      gfx::Point point) override {
    EXPECT_EQ(&lineView, chart.lineView.get());
    located.push_back({index, point});
    lineView.addSubview(views::View::make({point.x - 2, point.y - 2, 4, 4}));
  }
  std::shared_ptr<Tavrillon_Chart_DrawView> chart;
  std::vector<std::pair<int, Point>> located;
};

TEST_F(ChartTest, DelegateMarksEveryPointAndIsHeldWeakly) {
  auto card = std::make_shared<MarkingCard>();
  card->chart = addChart();
  card->chart->delete_ = card;
  card->chart->datas = {line({10, 20}), line({30})};
  card->chart->reloadLines();
  tree.layout();
  // 10, 20 and 30 on the scale of 0 to 50 lie at 160, 120 and 80. The second line's point has
  // index 0 again.
  const std::vector<std::pair<int, Point>> expected = {
      {0, {20, 160}}, {0, {60, 120}}, {1, {20, 80}}};
  EXPECT_EQ(card->located, expected);
  EXPECT_EQ(card->chart->lineView->subviews().size(), 3u);

  // The next pass clears the marks before placing them again.
  card->chart->setNeedsDisplay();
  tree.layout();
  EXPECT_EQ(card->chart->lineView->subviews().size(), 3u);

  // The chart does not keep its card alive.
  std::weak_ptr<MarkingCard> weakCard = card;
  // Copied out first, because the card's own pointer to the chart goes away with the card.
  auto chart = card->chart;
  card.reset();
  EXPECT_TRUE(weakCard.expired());
  chart->setNeedsDisplay();
  tree.layout();
  // Marks are cleared even when the delegate is gone; with nobody to place new ones, the line view
  // ends up empty.
  EXPECT_TRUE(chart->lineView->subviews().empty());
}

TEST_F(ChartTest, RendersTwoSmoothedLinesWithAGradient) {
  auto chart = Tavrillon_Chart_DrawView::make({16, 60, 370, 240}, {20, 40, 30, 16});
  tree.add(chart);
  // Steps of 30 from 40 to 160. Both sets of values, 64 to 75 and 104 to 150, lie inside the
  // range, so the two curves stay apart in the picture.
  chart->yMinValue = 40;
  chart->yMaxValue = 160;
  chart->yInterval = 4;
  // With a clear axis the bottom grid line is drawn in its place.
  chart->XYLineColor = gfx::Color::clear();
  chart->dashedLineColor = gfx::Color::rgb255(220, 220, 228);
  chart->titleColor = gfx::Color::rgb255(120, 120, 130);
  chart->titleFont = gfx::Font::system(11, gfx::FontWeight::medium);
  chart->xAxisEnable = true;
  auto rest = line({72, 68, 75, 64, 70, 66, 71});
  rest->isCurved = true;
  rest->isGradient = true;
  rest->lineColor = gfx::Color::rgb255(255, 69, 90);
  rest->gradientColors = {gfx::Color::rgb255(255, 69, 90, 0.45),
                          gfx::Color::rgb255(255, 69, 90, 0)};
  auto exercise = line({118, 132, 104, 141, 126, 150, 122});
  exercise->isCurved = true;
  exercise->lineWidth = 2;
  exercise->lineColor = gfx::Color::rgb255(64, 120, 255);
  chart->datas = {rest, exercise};
  chart->reloadLines();
  tree.layout();
  ASSERT_TRUE(shapeOf(*chart, 0));
  ASSERT_TRUE(shapeOf(*chart, 1));

  const auto dir = std::filesystem::temp_directory_path() / "renders" / "ui";
  std::filesystem::create_directories(dir);
  // The test checks that both lines were drawn and that the file could be written; the picture
  // itself is not compared.
  EXPECT_TRUE(tree.renderPNG((dir / "chart_two_smoothed_lines.png").string()));
}

}  // namespace
