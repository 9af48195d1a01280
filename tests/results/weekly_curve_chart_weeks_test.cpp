/*
 * Checks how dated values become weeks, days and daily means, and which of them the chart puts on
 * screen. Static helpers are called directly for single steps; otherwise show hands series to the
 * chart, and weekStarts, dates and weeklySeries are compared with calendar dates. After a change
 * of frame or offset, tree_.layout() has to run before the new state is read. Weeks start on
 * Monday, a page holds one week, and day indexes run on across pages, so day 7 is the second
 * Monday.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "activity/health_presentation.h"
#include "platform/core/time_zone.h"
#include "results/weekly_curve_chart_view.h"
#include "tests/results/chart_fixture.h"

namespace {

using Chart = Tavrillon_WeeklyCurveChartView_QX;

class WeeklyCurveChartWeeks : public ChartTest {};

// The two values lie one hour apart on either side of midnight and are given newest first, so the
// daily points also show that they come out sorted by date.
TEST_F(WeeklyCurveChartWeeks, TheDaylightSavingWeekHasSevenLocalMidnights) {
  // Clocks go forward early on Sunday 30 March 2025.
  show({makeSeries(
      {{berlinTime(2025, 3, 31, 0, 30), 118}, {berlinTime(2025, 3, 30, 23, 30), 121}})});

  ASSERT_EQ(chart_->weekStarts(),
            (std::vector<core::Date>{berlinTime(2025, 3, 24), berlinTime(2025, 3, 31)}));
  ASSERT_EQ(chart_->dates().size(), 14u);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    // Index 7 is 31 March and index 8 is 1 April. Sunday 30 March has 23 hours, so stepping by
    // 86400 seconds would put index 7 at 01:00 instead of midnight.
    const core::Date midnight = i < 8 ? berlinTime(2025, 3, 24 + i) : berlinTime(2025, 4, i - 7);
    EXPECT_EQ(chart_->dates()[static_cast<std::size_t>(i)], midnight);
  }
  EXPECT_EQ(surface().dates(), chart_->dates());
  // The Sunday evening belongs to the first page, the Monday morning starts the second.
  const auto& daily = chart_->weeklySeries().at(0).points;
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_EQ(daily[0].date, berlinTime(2025, 3, 30));
  EXPECT_EQ(daily[0].value, 121);
  EXPECT_EQ(daily[1].date, berlinTime(2025, 3, 31));
  EXPECT_EQ(surface().valuesByDay().at(0), (Tavrillon_ContinuousCurveChartContentView_QX::DayValues{{6, 121}, {7, 118}}));
  EXPECT_TRUE(chart_->scrollView()->isScrollEnabled());
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, kPage);
}

TEST_F(WeeklyCurveChartWeeks, ValuesOfOneDayGiveTheirMeanAtTheDaysStart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The argument after the series is the first day to keep, so 16 March drops out. The NaN at noon
  // counts neither in the sum nor in the number of values: 26 March gives (70 + 80) / 2 = 75, not
  // 150 / 3 = 50.
  const auto daily = Chart::makeDailySeries(makeSeries({{berlinTime(2025, 3, 26, 8), 70},
                                                        {berlinTime(2025, 3, 26, 21, 15), 80},
                                                        {berlinTime(2025, 3, 26, 12), nan},
                                                        {berlinTime(2025, 3, 25, 7), 60},
                                                        {berlinTime(2025, 3, 16, 7), 99}},
                                                       kDiastolicBlue, 2),
                                            berlinTime(2025, 3, 24));
  EXPECT_EQ(daily.color, kDiastolicBlue);
  EXPECT_EQ(daily.fractionDigits, 2);
  ASSERT_EQ(daily.points.size(), 2u);  // the day before firstDay is left out
  EXPECT_EQ(daily.points[0].date, berlinTime(2025, 3, 25));
  EXPECT_EQ(daily.points[0].value, 60);
  EXPECT_EQ(daily.points[1].date, berlinTime(2025, 3, 26));
  EXPECT_EQ(daily.points[1].value, 75);
}

// Each day's date and value of each series.
std::vector<std::vector<std::pair<double, double>>> dailyValues(
    const std::vector<Tavrillon_CurveChartSeries_QX>& series) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (const auto& s : series) {
    out.emplace_back();
    for (const auto& p : s.points) out.back().emplace_back(p.date.secondsSince1970, p.value);
  }
  return out;
}

TEST_F(WeeklyCurveChartWeeks, SeriesReducedAheadToOnePointADayDrawTheSame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Three weeks around the clock change, several values a day, a value that is no number
  // before the first week with a value, and a second series that starts later.
  const std::vector<Tavrillon_CurveChartSeries_QX> series{
      makeSeries({{berlinTime(2025, 3, 31, 0, 30), 118},
                  {berlinTime(2025, 3, 30, 23, 30), 121},
                  {berlinTime(2025, 3, 30, 8), 112},
                  {berlinTime(2025, 3, 5, 7), nan},
                  {berlinTime(2025, 3, 19, 7), 99}}),
      makeSeries({{berlinTime(2025, 4, 2, 9), 70}, {berlinTime(2025, 3, 30, 9), 80}},
                 kDiastolicBlue, 1)};
  show(series);
  // These are copies, taken before the second show replaces what the chart holds.
  const auto weeks = chart_->weekStarts();
  const auto days = chart_->dates();
  const auto axis = chart_->yAxisValues();
  const auto shown = dailyValues(chart_->weeklySeries());
  // The weeks start on 17, 24 and 31 March. Were the NaN of 5 March counted, the span would begin
  // on 3 March and have five weeks.
  ASSERT_EQ(weeks.size(), 3u);

  // This overload takes a calendar instead of a first day and finds the first week from the values
  // themselves.
  const auto daily =
      Chart::makeDailySeries(series, Tavrillon_HealthPresentation_QX::weekCalendar());
  EXPECT_EQ(dailyValues(daily), shown);
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_EQ(daily[1].color, kDiastolicBlue);
  EXPECT_EQ(daily[1].fractionDigits, 1);
  show(daily);
  EXPECT_EQ(chart_->weekStarts(), weeks);
  EXPECT_EQ(chart_->dates(), days);
  // The raw 121 is gone from the reduced series, whose largest value is 118, yet the ticks must
  // stay the same.
  EXPECT_EQ(chart_->yAxisValues(), axis);
  EXPECT_EQ(dailyValues(chart_->weeklySeries()), shown);

  // Without a value to place, the chart shows the current week: the series are left to it.
  const std::vector<Tavrillon_CurveChartSeries_QX> undated{
      makeSeries({{berlinTime(2025, 3, 5), nan}})};
  EXPECT_EQ(Chart::makeDailySeries(undated, Tavrillon_HealthPresentation_QX::weekCalendar())
                .at(0)
                .points.size(),
            1u);
}

TEST_F(WeeklyCurveChartWeeks, NoValuesShowTheCurrentWeekEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // No series, a series without points and points without a finite value must look alike. The
  // dates in 2020 and 2030 must not stretch the span, because their values do not count.
  const std::vector<std::vector<Tavrillon_CurveChartSeries_QX>> cases = {
      {},
      {makeSeries({})},
      {makeSeries({{berlinTime(2020, 1, 1), nan}, {berlinTime(2030, 1, 1), inf}})},
  };
  for (const auto& series : cases) {
    SCOPED_TRACE(series.size());
    show(series);
    // Today, in this fixture, falls in the week of Monday 24 March 2025.
    EXPECT_EQ(chart_->weekStarts(), std::vector<core::Date>{berlinTime(2025, 3, 24)});
    EXPECT_EQ(chart_->dates().size(), 7u);
    EXPECT_EQ(chart_->yAxisValues(), (std::vector<double>{0, 1}));
    EXPECT_FALSE(chart_->scrollView()->isScrollEnabled());
    EXPECT_EQ(chart_->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(surface().selectedDay(), std::nullopt);
    EXPECT_TRUE(curves().empty());
    EXPECT_TRUE(circles(6).empty());
    EXPECT_TRUE(surface().tooltipLabel()->isHidden());
  }
}

TEST_F(WeeklyCurveChartWeeks, OpensOnTheLastWeekAndKeepsTheUsersPageAcrossWidths) {
  show({makeSeries({{berlinTime(2025, 3, 12), 1}, {berlinTime(2025, 3, 19), 2}}),
        makeSeries({{berlinTime(2025, 3, 27), 3}})});
  ASSERT_EQ(chart_->weekStarts().size(), 3u);
  EXPECT_EQ(chart_->scrollView()->contentSize().width, 3 * kPage);
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, 2 * kPage);
  EXPECT_EQ(surface().weekWidth(), kPage);

  // A page width of 300, and the user on the second page.
  chart_->setFrame({30, 120, 360, kHeight});
  // Layout runs before the scroll, so that the offset of 300 is one page of the new width and
  // means the second page.
  tree_.layout();
  chart_->scrollView()->setContentOffset({300, 0});
  tree_.layout();
  chart_->setFrame({30, 120, 460, kHeight});
  tree_.layout();
  // The page is kept, not the offset: a chart 460 wide leaves a page of 400, so the second page
  // starts at 400 and three pages take 1200.
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, 400);
  EXPECT_EQ(surface().weekWidth(), 400);
  EXPECT_EQ(surface().frame().width(), 1200);

  // New series open the last week again.
  show({makeSeries({{berlinTime(2025, 3, 12), 1}, {berlinTime(2025, 3, 27), 3}})});
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, 800);
}

// Without a width there is no page to scroll to, so the move to the last week has to stay pending
// until a layout with a real width. The week of 17 March has no value but still takes a page,
// which puts the last week two pages in.
TEST_F(WeeklyCurveChartWeeks, AZeroWidthWaitsForTheFirstWidthToOpenTheLastWeek) {
  chart_->setFrame({30, 120, 0, kHeight});
  show({makeSeries({{berlinTime(2025, 3, 12), 1}, {berlinTime(2025, 3, 27), 3}})});
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, 0);
  chart_->setFrame({30, 120, kWidth, kHeight});
  tree_.layout();
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, 2 * kPage);
}

TEST_F(WeeklyCurveChartWeeks, WeekStartsStepByWholeWeeks) {
  // Both ends are included. Clocks go back on 26 October 2025, so the first week lasts 169 hours,
  // and a fixed 168 would land on that Sunday at 23:00.
  const auto starts = Chart::makeWeekStarts(berlinTime(2025, 10, 20), berlinTime(2025, 11, 3));
  EXPECT_EQ(starts, (std::vector<core::Date>{berlinTime(2025, 10, 20), berlinTime(2025, 10, 27),
                                             berlinTime(2025, 11, 3)}));
  EXPECT_TRUE(Chart::makeWeekStarts(berlinTime(2025, 11, 3), berlinTime(2025, 10, 20)).empty());
  EXPECT_EQ(Chart::makeWeekStarts(berlinTime(2025, 11, 3), berlinTime(2025, 11, 3)).size(), 1u);
}

TEST_F(WeeklyCurveChartWeeks, ASpanOfYearsDrawsOnlyTheShownWeek) {
  // A record dated at the start of 1970 by a wrong clock, and one a week for six weeks.
  std::vector<std::pair<core::Date, double>> points{{core::Date{3600}, 50}};
  const core::Date mondays[] = {berlinTime(2025, 2, 3, 9),  berlinTime(2025, 2, 10, 9),
                                berlinTime(2025, 2, 17, 9), berlinTime(2025, 2, 24, 9),
                                berlinTime(2025, 3, 3, 9),  berlinTime(2025, 3, 10, 9)};
  for (const core::Date& monday : mondays) points.push_back({monday, 100});
  show({makeSeries(points)});
  const std::size_t weeks = chart_->weekStarts().size();
  // The span runs from the week of 29 December 1969 to that of 10 March 2025, about 2880 weeks, so
  // drawing each day would mean some 20000 of them.
  EXPECT_GT(weeks, 2800u);
  EXPECT_EQ(chart_->scrollView()->contentOffset().x, kPage * static_cast<double>(weeks - 1));
  EXPECT_EQ(surface().drawnDayCount(), 7);
  EXPECT_EQ(surface().firstDrawnDay(), static_cast<int>(weeks - 1) * 7);
  EXPECT_EQ(circles(6).size(), 1u);
  ASSERT_NE(surface().dayLabel(surface().firstDrawnDay()), nullptr);
  EXPECT_EQ(surface().dayLabel(0), nullptr);

  // Scrolling half a page back shows two weeks, and draws them.
  chart_->scrollView()->setContentOffset({kPage * (static_cast<double>(weeks) - 1.5), 0});
  tree_.layout();
  // The last page starts at weeks - 1 pages, so an offset of weeks - 1.5 shows the second half of
  // one week and the first half of the last. Both are drawn whole, which makes 14 days.
  EXPECT_EQ(surface().drawnDayCount(), 14);
  EXPECT_EQ(circles(6).size(), 2u);
  EXPECT_EQ(surface().dayLabel(surface().firstDrawnDay())->text(), "3.3");
  // The curve comes in from the value of the week before: 24 February, 3 and 10 March.
  ASSERT_EQ(curves().size(), 1u);
  // The path has three elements although two circles are drawn: the point of 24 February lies
  // outside the drawn days and just gives the line its start.
  EXPECT_EQ(curves()[0]->path()->elements().size(), 3u);
  EXPECT_EQ(curves()[0]->path()->elements()[0].p[0].x,
            surface().xOfDay(surface().firstDrawnDay() - 7));
}

TEST_F(WeeklyCurveChartWeeks, YearsOfWeeksHaveTheCalendarsDaysInEveryZone) {
  // Zones that change at 02:00, at midnight (Santiago, Havana), by half an hour (Lord Howe), in
  // the other hemisphere, that stopped changing (Istanbul), and UTC.
  const char* const zones[] = {
      "Europe/Berlin",       "America/New_York", "America/Santiago", "America/Havana",
      "Australia/Lord_Howe", "Europe/Istanbul",  "Pacific/Chatham",  "UTC"};
  const std::string saved = core::TimeZone::currentIdentifier();
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    ASSERT_TRUE(core::TimeZone::setCurrent(zone));
    // Every 7 h 13 min over four years, so that points land at every hour of the day, with one
    // just before and one just after every full hour of a day some weeks.
    Tavrillon_CurveChartSeries_QX series = makeSeries({});
    // The times are whole seconds, so the values taken from them are whole numbers below 97. Their
    // sums are exact in a double, and the means can be compared for equality further down whatever
    // the order of adding.
    const double from = 1'600'000'000;
    for (double t = from; t < from + 4 * 365 * 86400.0; t += 7 * 3600 + 13 * 60)
      series.points.push_back({core::Date{t}, std::fmod(t, 97)});
    for (double t = from; t < from + 4 * 365 * 86400.0; t += 86400 * 9 + 3600)
      series.points.push_back({core::Date{t - 0.5}, 1});
    show({series});

    // Day by day, as the calendar tells them.
    const core::Calendar calendar = Tavrillon_HealthPresentation_QX::weekCalendar();
    // The second loop starts again half a second before the first one did, so the points are not
    // in date order, and neither the first nor the last entry marks an end of the span.
    const auto [earliest, latest] =
        std::minmax_element(series.points.begin(), series.points.end(),
                            [](const auto& a, const auto& b) { return a.date < b.date; });
    std::vector<core::Date> weeks;
    core::Date week = Tavrillon_HealthPresentation_QX::startOfWeek(earliest->date, calendar);
    const core::Date last = Tavrillon_HealthPresentation_QX::startOfWeek(latest->date, calendar);
    for (; !(week > last); week = *Tavrillon_HealthPresentation_QX::addingDays(7, week, calendar))
      weeks.push_back(week);
    ASSERT_EQ(chart_->weekStarts(), weeks);
    std::vector<core::Date> days;
    for (const core::Date& start : weeks)
      for (int d = 0; d < 7; ++d)
        days.push_back(*Tavrillon_HealthPresentation_QX::addingDays(d, start, calendar));
    ASSERT_EQ(chart_->dates(), days);
    std::map<core::Date, std::pair<double, int>> sums;
    for (const auto& point : series.points) {
      // Where the clock jumps forward at midnight, as in Santiago, that day starts at 01:00, so
      // the key comes from the calendar and not from a division by 86400. The map keeps the days
      // in date order, which the comparison by index below relies on.
      auto& sum = sums[calendar.startOfDay(point.date)];
      sum.first += point.value;
      ++sum.second;
    }
    const auto& daily = chart_->weeklySeries().at(0).points;
    ASSERT_EQ(daily.size(), sums.size());
    std::size_t i = 0;
    for (const auto& [day, sum] : sums) {
      ASSERT_EQ(daily[i].date, day) << i;
      ASSERT_EQ(daily[i].value, sum.first / sum.second) << i;
      ++i;
    }
  }
  core::TimeZone::setCurrent(saved);
}

}  // namespace
