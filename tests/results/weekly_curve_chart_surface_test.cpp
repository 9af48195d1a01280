/*
 * Tests the drawing surface of the weekly curve chart: which day is selected, where the tooltip
 * and marker go, and how values become curves and dots. Most tests pass series to show and then
 * inspect the surface's shapes, labels and anchor; others build a standalone surface and call
 * configure themselves to control the value range and week width. Taps go through the view tree in
 * root coordinates, and the tree is laid out again before frames are read.
 */
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "results/weekly_curve_chart_view.h"
#include "tests/results/chart_fixture.h"

namespace {

using Surface = Tavrillon_ContinuousCurveChartContentView_QX;

// The week of Monday 24 March 2025; the virtual clock is on its Wednesday.
core::Date day(int index, int hour = 9) {
  // Index 0 is Monday the 24th and 6 is Sunday the 30th. Tests that configure a surface directly
  // pass hour 0 for its list of days.
  return berlinTime(2025, 3, 24 + index, hour);
}

// Adds a reader for the tooltip's coloured text to the shared chart fixture.
class WeeklyCurveChartSurface : public ChartTest {
 protected:
  // The colour of each run of the tooltip's text, in order, with its text.
  std::vector<std::pair<std::string, gfx::Color>> tooltipRuns() {
    std::vector<std::pair<std::string, gfx::Color>> out;
    const auto& text = surface().tooltipLabel()->attributedText();
    if (!text) return out;
    // A run without a colour is reported as clear, so a missing colour fails the comparison
    // instead of passing unnoticed.
    for (const auto& run : text->runs())
      out.push_back({text->string().substr(run.start, run.length),
                     run.attributes.foregroundColor.value_or(gfx::Color::clear())});
    return out;
  }
};

TEST_F(WeeklyCurveChartSurface, ALonePointIsADotSelectedWithADarkTooltip) {
  show({makeSeries({{day(2), 120}})});
  // A curve needs two points, so a single one leaves just its dot.
  EXPECT_TRUE(curves().empty());
  ASSERT_EQ(circles(6).size(), 1u);
  EXPECT_EQ(circles(6)[0]->fillColor(), kSystolicRed);
  EXPECT_EQ(circles(6)[0]->strokeColor(), gfx::Color::white());
  EXPECT_EQ(surface().selectedDay(), 2);

  for (int d = 0; d < 7; ++d) {
    SCOPED_TRACE(d);
    const auto label = surface().dayLabel(d);
    ASSERT_NE(label, nullptr);
    // Labels read month, dot, day: d = 2 gives "3.26".
    EXPECT_EQ(label->text(), "3." + std::to_string(24 + d));
    EXPECT_EQ(label->font().weight(), d == 2 ? gfx::FontWeight::bold : gfx::FontWeight::regular);
    EXPECT_EQ(label->textColor(), d == 2 ? kTooltipDark : gfx::Color::rgb255(89, 91, 90));
  }
  // A single value is written in the dark tooltip colour, not in the red of its series.
  EXPECT_EQ(tooltipRuns(),
            (std::vector<std::pair<std::string, gfx::Color>>{{"120", kTooltipDark}}));
  EXPECT_FALSE(surface().tooltipLabel()->isHidden());
  // Above the day labels, which lie above every shape.
  EXPECT_EQ(surface().subviews().back(), surface().tooltipLabel());
  // Seven day labels and the tooltip.
  EXPECT_EQ(surface().subviews().size(), 8u);

  // The anchor is the point itself, and the marker covers it.
  const auto anchor = surface().selectionAnchor();
  ASSERT_TRUE(anchor);
  const gfx::Point dot = circles(6)[0]->path()->bounds().center();
  EXPECT_NEAR(anchor->point.x, dot.x, 1e-9);
  EXPECT_NEAR(anchor->point.y, dot.y, 1e-9);
  ASSERT_EQ(circles(16).size(), 1u);
  EXPECT_EQ(circles(16)[0]->path()->bounds().center(), anchor->point);
}

// Every label lies above the drawn shapes: the light grid line of the selected day runs through
// the middle of its tooltip, and not one pixel of the tooltip's digits may be covered by it.
TEST_F(WeeklyCurveChartSurface, TheTooltipsDigitsLieAboveTheLines) {
  show({makeSeries({{day(1), 118}, {day(3), 120}})});
  // The last day with a value is selected, Thursday here, although the clock is on Wednesday.
  ASSERT_EQ(surface().selectedDay(), 3);
  const gfx::Rect tooltip = tree_.frameInRoot(*surface().tooltipLabel());
  const double scale = 2;
  // Counts a pixel as ink when it is nearly opaque and its brightest channel is below 0.4, which
  // leaves out pale edge pixels and the light grid line.
  const auto dark = [](const gfx::Color& c) { return c.a > 0.9 && std::max({c.r, c.g, c.b}) < 0.4; };

  // The digits alone: the tooltip drawn without the shapes beneath it.
  surface().drawingLayer()->setHidden(true);
  const gfx::Bitmap& alone = tree_.render(scale);
  std::vector<std::pair<int, int>> ink;
  for (int y = static_cast<int>(tooltip.minY() * scale); y < tooltip.maxY() * scale; ++y)
    for (int x = static_cast<int>(tooltip.minX() * scale); x < tooltip.maxX() * scale; ++x)
      if (dark(alone.pixelAt(x, y))) ink.push_back({x, y});
  // Without any ink the count of covered pixels would be 0 and the test would pass without
  // checking anything.
  ASSERT_FALSE(ink.empty());
  // Some of them lie where the selected day's grid line runs.
  const double line = inRoot({surface().xOfDay(3), 0}).x * scale;
  EXPECT_TRUE(std::any_of(ink.begin(), ink.end(),
                          [line](const auto& p) { return std::abs(p.first - line) < 1; }));

  surface().drawingLayer()->setHidden(false);
  const gfx::Bitmap& drawn = tree_.render(scale);
  int covered = 0;
  // An ink pixel that is no longer dark once the shapes are back has been painted over.
  for (const auto& [x, y] : ink) covered += !dark(drawn.pixelAt(x, y));
  EXPECT_EQ(covered, 0) << "of " << ink.size() << " ink pixels";
}

TEST_F(WeeklyCurveChartSurface, ALonePointAtTheTopHangsTheMarkerBelowIt) {
  auto standalone = Surface::make({0, 0, kPage, kHeight});
  tree_.add(standalone);
  // The value equals the top of the range, so its point lies on the plot's top edge. The anchor is
  // expected 9 below that edge, unlike other lone points, where it sits on the point itself.
  standalone->configure({day(0, 0)}, {makeSeries({{day(0, 0), 100}})}, 0, 100);
  standalone->setWeekWidth(kPage);
  tree_.layout();
  const auto anchor = standalone->selectionAnchor();
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->point.y, kPlotTop + 9);
}

TEST_F(WeeklyCurveChartSurface, TwoValuesColourTheTooltipAndLiftTheMarker) {
  show({makeSeries({{day(1), 118}, {day(3), 120}}, kSystolicRed),
        makeSeries({{day(1), 78}, {day(3), 80}}, kDiastolicBlue)});
  EXPECT_EQ(surface().selectedDay(), 3);
  // With two values each number takes the colour of its series, and the slash between them stays
  // dark.
  EXPECT_EQ(tooltipRuns(),
            (std::vector<std::pair<std::string, gfx::Color>>{
                {"120", kSystolicRed}, {"/", kTooltipDark}, {"80", kDiastolicBlue}}));
  const auto anchor = surface().selectionAnchor();
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->color, kSystolicRed);
  // With two values the marker stands 24 above the point for 120 instead of on it.
  EXPECT_EQ(anchor->point.y, surface().yOfValue(120) - 24);
  EXPECT_EQ(anchor->point.x, surface().xOfDay(3));
  ASSERT_EQ(circles(16).size(), 1u);
  EXPECT_EQ(circles(16)[0]->fillColor(), kSystolicRed);
  // The selection line hangs from the marker to the plot's bottom.
  bool line = false;
  for (const auto& s : shapes()) {
    // The curve of this series is red too, but it is 2.5 wide; the width of 1.5 picks out the
    // selection line.
    if (s->strokeColor() != kSystolicRed || s->lineWidth() != 1.5) continue;
    const gfx::Rect b = s->path()->bounds();
    // A width of 0 means that the line is vertical. If no shape matches, the flag stays false and
    // the test fails.
    line = b.width() == 0 && b.minY() == anchor->point.y && b.maxY() == kPlotBottom;
  }
  EXPECT_TRUE(line);
  // Each curve is drawn before its own dots, the second series above the first.
  ASSERT_EQ(curves().size(), 2u);
  EXPECT_EQ(curves()[0]->strokeColor(), kSystolicRed);
  EXPECT_EQ(curves()[1]->strokeColor(), kDiastolicBlue);
  // Two series with two points each give four dots.
  EXPECT_EQ(circles(6).size(), 4u);
}

// On Thursday just the second series has a value. The tooltip then shows a single dark "80", while
// the marker still takes the first series' colour.
TEST_F(WeeklyCurveChartSurface, AFirstSeriesWithoutAValueStillColoursTheMarker) {
  show({makeSeries({{day(1), 118}}, kSystolicRed),
        makeSeries({{day(1), 78}, {day(3), 80}}, kDiastolicBlue)});
  EXPECT_EQ(surface().selectedDay(), 3);
  EXPECT_EQ(tooltipRuns(), (std::vector<std::pair<std::string, gfx::Color>>{{"80", kTooltipDark}}));
  const auto anchor = surface().selectionAnchor();
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->color, kSystolicRed);
  EXPECT_EQ(anchor->point.y, surface().yOfValue(80));  // one value: no lift
}

TEST_F(WeeklyCurveChartSurface, TapsSelectDaysWithValues) {
  struct Case {
    const char* what;
    std::vector<int> days;  // days with a value; the last is selected first
    double x, y;            // in the surface's coordinates, within the shown week
    int selected;
  };
  const double mid = (kPlotTop + kPlotBottom) / 2;
  // A day's column is a seventh of the page, so 4.5 columns is the middle of day 4.
  const double column = kPage / 7;
  // Taps count up to 24 above or below the plot and are ignored from 25 on. An ignored tap, or one
  // on a day without a value, leaves the last day with a value selected; it does not move to the
  // nearest one.
  const Case cases[] = {
      {"a day without values", {0, 2, 6}, 4.5 * column, mid, 6},
      {"a day with a value", {0, 2, 6}, 0.5 * column, mid, 0},
      {"the right edge", {0, 2, 6}, kPage - 0.5, mid, 6},
      {"the right edge without a value", {0, 2}, kPage - 0.5, mid, 2},
      {"24 above the plot", {0, 2, 6}, 2.5 * column, kPlotTop - 24, 2},
      {"25 above the plot", {0, 2, 6}, 2.5 * column, kPlotTop - 25, 6},
      {"24 below the plot", {0, 2, 6}, 0.5 * column, kPlotBottom + 24, 0},
      {"25 below the plot", {0, 2, 6}, 0.5 * column, kPlotBottom + 25, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<core::Date, double>> points;
    // The value encodes the day, so the tooltip's text proves which day is selected: day 2 reads
    // "102".
    for (int d : c.days) points.push_back({day(d), 100.0 + d});
    show({makeSeries(points)});
    ASSERT_EQ(surface().selectedDay(), c.days.back());
    tree_.tap(inRoot({c.x, c.y}));
    tree_.layout();
    EXPECT_EQ(surface().selectedDay(), c.selected);
    EXPECT_EQ(surface().dayLabel(c.selected)->font().weight(), gfx::FontWeight::bold);
    EXPECT_EQ(surface().tooltipLabel()->text(), std::to_string(100 + c.selected));
  }
}

// Until setWeekWidth is called the week width is 0, so x positions and day labels collapse to 0
// and a tap cannot be matched to a column. The selection does not depend on the width: day 4, the
// last with a value, is selected already.
TEST_F(WeeklyCurveChartSurface, WithoutAWeekWidthEverythingStandsAtZeroAndTapsAreIgnored) {
  auto standalone = Surface::make({0, 0, kPage, kHeight});
  tree_.add(standalone);
  std::vector<core::Date> days;
  for (int d = 0; d < 7; ++d) days.push_back(day(d, 0));
  standalone->configure(days, {makeSeries({{day(1, 0), 5}, {day(4, 0), 6}})}, 0, 10);
  tree_.layout();
  EXPECT_EQ(standalone->weekWidth(), 0);
  EXPECT_EQ(standalone->xOfDay(4), 0);
  EXPECT_EQ(standalone->dayLabel(0)->frame().width(), 0);
  EXPECT_EQ(standalone->selectedDay(), 4);
  tree_.tap(gfx::Point{10, 100});
  EXPECT_EQ(standalone->selectedDay(), 4);
}

TEST_F(WeeklyCurveChartSurface, TheTooltipKeepsItsWidthLimitsAndStaysInside) {
  struct Case {
    const char* what;
    std::vector<Tavrillon_CurveChartSeries_QX> series;
    double expectedWidth;  // 0: the text's natural width plus 8
  };
  const Case cases[] = {
      {"a short value is widened", {makeSeries({{day(3), 5}})}, 54},
      {"two values with decimals",
       {makeSeries({{day(3), 120.25}}, kSystolicRed, 2),
        makeSeries({{day(3), 80.5}}, kDiastolicBlue, 2)},
       0},
      {"a long text is cut to 100",
       {makeSeries({{day(3), 123456.125}}, kSystolicRed, 6),
        makeSeries({{day(3), 98765.5}}, kDiastolicBlue, 6)},
       100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.series);
    const auto& tooltip = surface().tooltipLabel();
    const double natural = tooltip->intrinsicContentSize().width;
    const double width = tooltip->frame().width();
    // The frame is the text's natural width plus 8, held between 54 and 100. A lone "5" is widened
    // to 54, and the pair with six decimals is cut to 100.
    EXPECT_EQ(width, c.expectedWidth > 0 ? c.expectedWidth : natural + 8);
    EXPECT_GE(width, 54);
    EXPECT_LE(width, 100);
    EXPECT_EQ(tooltip->frame().height(), 18);
    if (c.expectedWidth == 100) {
      // Text that does not fit into 100 is shrunk, but to no less than three quarters of its size.
      EXPECT_LT(tooltip->displayedFontScale(), 1);
      EXPECT_GE(tooltip->displayedFontScale(), 0.75);
    }
  }
}

TEST_F(WeeklyCurveChartSurface, TheTooltipStaysInsideTheSelectedDaysWeek) {
  struct Case {
    const char* what;
    std::vector<std::pair<core::Date, double>> points;  // the last is selected
    double minX, maxX;                                  // bounds for the tooltip's frame
  };
  // Two weeks: 17 to 23 March and 24 to 30 March.
  const core::Date earlier = berlinTime(2025, 3, 17, 9);
  // The tooltip keeps 4 clear of the outer edge of the selected day's week. For the second week
  // the bounds start at kPage, so its Monday must not reach back into the first page.
  const Case cases[] = {
      {"Monday of the only week", {{day(0), 120}}, 4, kPage},
      {"Sunday of the only week", {{day(6), 120}}, 0, kPage - 4},
      {"Monday of the last week", {{earlier, 100}, {day(0), 120}}, kPage + 4, 2 * kPage},
      {"Sunday of the first week",
       {{berlinTime(2025, 3, 23, 9), 120}, {day(0), 100}},
       0,
       kPage - 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show({makeSeries(c.points)});
    // The last value is selected at first, which is Monday of the second week here, so the Sunday
    // has to be chosen by hand.
    if (std::string(c.what) == "Sunday of the first week") {
      // Selected by a tap on the Sunday, on the first page.
      chart_->scrollView()->setContentOffset({0, 0});
      tree_.layout();
      // 6.5 columns is the middle of the seventh column, Sunday.
      tree_.tap(inRoot({6.5 * kPage / 7, 100}));
      tree_.layout();
      ASSERT_EQ(surface().selectedDay(), 6);
    }
    const gfx::Rect tooltip = surface().tooltipLabel()->frame();
    EXPECT_GE(tooltip.minX(), c.minX);
    EXPECT_LE(tooltip.maxX(), c.maxX);
    // Lying within the bounds is not enough: the frame must touch one of them exactly, which shows
    // that it was pushed up against the limit.
    EXPECT_TRUE(tooltip.minX() == c.minX || tooltip.maxX() == c.maxX) << tooltip.minX();
  }
}

TEST_F(WeeklyCurveChartSurface, ValuesOutsideTheRangeLieOnThePlotsEdges) {
  auto standalone = Surface::make({0, 0, kPage, kHeight});
  tree_.add(standalone);
  std::vector<core::Date> days;
  for (int d = 0; d < 7; ++d) days.push_back(day(d, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  standalone->configure(days, {makeSeries({{day(0), 150}, {day(1), -20}, {day(2), 50}})}, 0, 100);
  standalone->setWeekWidth(kPage);
  tree_.layout();
  // In a range of 0 to 100, 150 is held at the top edge, -20 at the bottom edge, and 50 falls
  // halfway between.
  EXPECT_EQ(standalone->yOfValue(150), kPlotTop);
  EXPECT_EQ(standalone->yOfValue(-20), kPlotBottom);
  EXPECT_EQ(standalone->yOfValue(50), (kPlotTop + kPlotBottom) / 2);
  // Comparisons with NaN are false, so limiting by comparison alone may let it through; it has to
  // end on the bottom edge and not become a coordinate.
  EXPECT_EQ(standalone->yOfValue(nan), kPlotBottom);
}

TEST(WeeklyCurveChartCurve, ControlPointsAreFlatAtEveryPoint) {
  const auto path = Surface::curvePath({{0, 10}, {40, 50}, {120, 20}});
  ASSERT_EQ(path.elements().size(), 3u);
  EXPECT_EQ(path.elements()[0].op, gfx::Path::Op::move);
  struct Segment {
    gfx::Point c1, c2, end;
  };
  // Both control points sit at the middle x of a segment, the first at the height of its start and
  // the second at the height of its end. From (0, 10) to (40, 50) that gives (20, 10) and (20,
  // 50), so the curve is level at each point and does not overshoot.
  const Segment expected[] = {{{20, 10}, {20, 50}, {40, 50}}, {{80, 50}, {80, 20}, {120, 20}}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Element 0 is the move to the first point, so segment i is element i + 1.
    const auto& e = path.elements()[i + 1];
    EXPECT_EQ(e.op, gfx::Path::Op::cubic);
    EXPECT_EQ(e.p[0], expected[i].c1);
    EXPECT_EQ(e.p[1], expected[i].c2);
    EXPECT_EQ(e.p[2], expected[i].end);
  }
  // One point makes no segment, and the path stays empty, without even a move.
  EXPECT_TRUE(Surface::curvePath({{5, 5}}).isEmpty());
}

TEST_F(WeeklyCurveChartSurface, TheDrawnCurveBridgesDaysWithoutValues) {
  show({makeSeries({{day(0), 100}, {day(3), 140}, {day(3, 20), 120}})});
  ASSERT_EQ(curves().size(), 1u);
  const auto& e = curves()[0]->path()->elements();
  // A move and one cubic: Tuesday and Wednesday have no values and add no points, and the two
  // Thursday readings count as one.
  ASSERT_EQ(e.size(), 2u);
  const gfx::Point p0{surface().xOfDay(0), surface().yOfValue(100)};
  // The readings of one day are averaged: (140 + 120) / 2 = 130.
  const gfx::Point p1{surface().xOfDay(3), surface().yOfValue(130)};
  EXPECT_EQ(e[0].p[0], p0);
  EXPECT_EQ(e[1].p[0], (gfx::Point{(p0.x + p1.x) / 2, p0.y}));
  EXPECT_EQ(e[1].p[1], (gfx::Point{(p0.x + p1.x) / 2, p1.y}));
  EXPECT_EQ(e[1].p[2], p1);
  EXPECT_EQ(curves()[0]->lineWidth(), 2.5);
}

// Ten days from Monday 17 March reach Wednesday the 26th, so the chart spans two weeks. The images
// go to the temporary directory; the test checks that they could be written, not how they look.
TEST_F(WeeklyCurveChartSurface, RendersTheTrendCardsPressureChart) {
  std::vector<std::pair<core::Date, double>> systolic, diastolic;
  const double sys[] = {118, 124, 131, 122, 119, 127, 121, 116, 125, 129};
  const double dia[] = {78, 82, 86, 80, 77, 84, 79, 75, 83, 85};
  for (int i = 0; i < 10; ++i) {
    systolic.push_back({berlinTime(2025, 3, 17 + i, 8), sys[i]});
    diastolic.push_back({berlinTime(2025, 3, 17 + i, 8), dia[i]});
  }
  show({makeSeries(systolic, kSystolicRed), makeSeries(diastolic, kDiastolicBlue)});
  const std::string dir = (std::filesystem::temp_directory_path() / "renders" / "results").string();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(tree_.renderPNG(dir + "/weekly_curve_chart.png"));
  // Half a column into the second page is its Monday. Day indices run on across weeks, so this is
  // day 7 and not day 0.
  tree_.tap(inRoot({0.5 * kPage / 7 + kPage, 100}));
  EXPECT_EQ(surface().selectedDay(), 7);
  EXPECT_TRUE(tree_.renderPNG(dir + "/weekly_curve_chart_monday.png"));
}

}  // namespace
