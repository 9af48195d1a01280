#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/calendar.h"
#include "platform/core/date.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/views/label.h"
#include "platform/views/layer.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"

// One dated value of a curve. A value that is not finite is left out everywhere.
struct Tavrillon_CurveChartPoint_QX {
  core::Date date;
  double value = 0;
};

// One curve: its samples in any order (several a day allowed), its colour and the digits its
// values show in the tooltip (a negative count shows none). The title is for the caller's
// legend; the chart never shows it.
struct Tavrillon_CurveChartSeries_QX {
  std::string title;
  gfx::Color color = gfx::Color::black();
  std::vector<Tavrillon_CurveChartPoint_QX> points;
  int fractionDigits = 0;
};

// The weekly curve chart's drawing surface, as wide as all its weeks: a grid line and a label
// per day, each series' curve and dots, and for the selected day a line, a marker and a tooltip.
// A tap on a day with values selects it. Only the chart makes and feeds it.
//
// Everything is drawn with layers; nothing is drawn into the surface itself, whose backing store
// would be as wide as all the weeks. Inside a scroll view only the days of the weeks the scroll
// view shows get layers and labels, so a span of years costs what one week costs; the chart
// tells the surface when the shown weeks change.
class Tavrillon_ContinuousCurveChartContentView_QX : public views::View {
 public:
  static std::shared_ptr<Tavrillon_ContinuousCurveChartContentView_QX> make(
      const gfx::Rect& frame = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_ContinuousCurveChartContentView_QX;
  };
  Tavrillon_ContinuousCurveChartContentView_QX(PassKey, const gfx::Rect& frame);

  const char* className() const override { return "Tavrillon_ContinuousCurveChartContentView_QX"; }

  // Where the selection hangs: above the day's highest value, in the first series' colour.
  struct Anchor {
    gfx::Point point;
    gfx::Color color;
  };

  // Replaces days (the start of each shown day, ascending, 7 a week), series (at most one point
  // a day each) and value range; selects the last day with a value.
  void configure(std::vector<core::Date> days, std::vector<Tavrillon_CurveChartSeries_QX> series,
                 double yMinimum, double yMaximum);
  // The width of one week; the caller lays the surface out again after setting it.
  void setWeekWidth(double width);
  // Lays out again when the weeks its scroll view shows are no longer those it has drawn.
  void visibleAreaDidChange();

  // A series' value of each day that has one, by day index, in ascending order of the days.
  using DayValues = std::vector<std::pair<int, double>>;
  // The value of `day`, when it has one.
  static const double* valueOfDay(const DayValues& values, int day);

  // The day index of each point that falls on one of `days` (the start of each shown day,
  // ascending, without gaps), a later point of a day replacing an earlier one.
  static DayValues makeValuesByDay(const Tavrillon_CurveChartSeries_QX& series,
                                   const std::vector<core::Date>& days);

  std::optional<Anchor> selectionAnchor() const;

  const std::vector<core::Date>& dates() const { return dates_; }
  const std::vector<Tavrillon_CurveChartSeries_QX>& series() const { return series_; }
  const std::vector<DayValues>& valuesByDay() const { return valuesByDay_; }
  double yMinimum() const { return yMinimum_; }
  double yMaximum() const { return yMaximum_; }
  double weekWidth() const { return weekWidth_; }
  std::optional<int> selectedDay() const { return selectedDay_; }
  const std::shared_ptr<views::Label>& tooltipLabel() const { return tooltipLabel_; }
  // Holds every drawn shape; refilled at each layout pass.
  const std::shared_ptr<views::Layer>& drawingLayer() const { return drawingLayer_; }
  // The label of a day, while that day's week is drawn.
  std::shared_ptr<views::Label> dayLabel(int day) const;
  // The days that have layers and labels now: [first, first + count).
  int firstDrawnDay() const { return drawnFirst_; }
  int drawnDayCount() const { return drawnCount_; }

  // Geometry in the surface's coordinates.
  gfx::Rect plotRect() const;
  double dayWidth() const;
  double xOfDay(int day) const;
  double yOfValue(double value) const;
  // The cubic through the points, flat at every point; a single point gives no segment.
  static gfx::Path curvePath(const std::vector<gfx::Point>& points);

  void layoutSubviews() override;
  void touchesEnded(const views::TouchSet& touches, const views::Event& event) override;

 private:
  // The days whose weeks the enclosing scroll view shows: every day outside one, the first week
  // while weeks have no width yet.
  std::pair<int, int> wantedDays() const;
  void drawDays(views::Layer& into, int first, int count);
  void drawSeries(views::Layer& into, const Tavrillon_CurveChartSeries_QX& series,
                  const DayValues& values, int first, int count);
  void drawSelection(views::Layer& into, const std::optional<Anchor>& anchor);
  std::string dayText(int day) const;

  std::shared_ptr<views::Layer> drawingLayer_;
  std::shared_ptr<views::Label> tooltipLabel_;
  // Labels of the drawn days, in day order; reused as the drawn weeks change.
  std::vector<std::shared_ptr<views::Label>> xLabels_;
  std::vector<core::Date> dates_;
  std::vector<Tavrillon_CurveChartSeries_QX> series_;
  std::vector<DayValues> valuesByDay_;
  double yMinimum_ = 0;
  double yMaximum_ = 1;
  double weekWidth_ = 0;
  std::optional<int> selectedDay_;
  int drawnFirst_ = 0;
  int drawnCount_ = 0;
  // The week calendar of the last configuration, for the day labels.
  core::Calendar calendar_;
};

// Dated series as smooth curves over calendar weeks, Monday to Sunday: a strip of weeks each as
// wide as the visible plot, scrolled sideways, with a fixed axis of two to five ticks on the
// left. Each day shows the mean of a series' values of that day. Setting series opens the last
// week and selects the last day with a value. Main thread only.
class Tavrillon_WeeklyCurveChartView_QX : public views::View, public views::ScrollViewDelegate {
 public:
  static std::shared_ptr<Tavrillon_WeeklyCurveChartView_QX> make(const gfx::Rect& frame = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_WeeklyCurveChartView_QX;
  };
  Tavrillon_WeeklyCurveChartView_QX(PassKey, const gfx::Rect& frame);

  const char* className() const override { return "Tavrillon_WeeklyCurveChartView_QX"; }

  // Replaces everything shown (an empty list shows the current week without curves) and opens
  // the last week at the next layout pass.
  void setSeries(const std::vector<Tavrillon_CurveChartSeries_QX>& series);

  // The weeks from the one starting at `start` to the one holding `end`, by whole weeks; never
  // empty unless `end` is earlier than `start`.
  static std::vector<core::Date> makeWeekStarts(core::Date start, core::Date end);
  static std::vector<core::Date> makeWeekStarts(core::Date start, core::Date end,
                                                const core::Calendar& calendar);
  // One point a day (the mean of the day's finite values, at the day's start) from `firstDay`
  // on, ascending.
  static Tavrillon_CurveChartSeries_QX makeDailySeries(const Tavrillon_CurveChartSeries_QX& series,
                                                       core::Date firstDay);
  static Tavrillon_CurveChartSeries_QX makeDailySeries(const Tavrillon_CurveChartSeries_QX& series,
                                                       core::Date firstDay,
                                                       const core::Calendar& calendar);
  // The series as setSeries shows them: each reduced to one point a day from the first week that
  // holds a point. Given to setSeries they draw the same as the series they were made from, which
  // the chart then need not reduce on the main thread. Series without a dated point come back as
  // they are. Any thread, with a calendar from Tavrillon_HealthPresentation_QX::weekCalendar().
  static std::vector<Tavrillon_CurveChartSeries_QX> makeDailySeries(
      const std::vector<Tavrillon_CurveChartSeries_QX>& series, const core::Calendar& calendar);
  // 0, s, 2s, ... (two to five ticks, s a whole number) with room above the largest value.
  static std::vector<double> makeYAxisValues(const std::vector<double>& values);
  // A whole step of at least 1 near x: 1, 2, 2.5, 3, 4, 5 or 7.5 times a power of ten, rounded up.
  static double niceStep(double x);
  // "80" for a value within 0.001 of a whole number, else one decimal.
  static std::string tickLabelText(double value);

  const std::shared_ptr<views::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<Tavrillon_ContinuousCurveChartContentView_QX>& contentChartView() const {
    return contentChartView_;
  }
  const std::vector<std::shared_ptr<views::Label>>& yLabels() const { return yLabels_; }
  const std::vector<Tavrillon_CurveChartSeries_QX>& weeklySeries() const { return weeklySeries_; }
  const std::vector<core::Date>& weekStarts() const { return weekStarts_; }
  const std::vector<core::Date>& dates() const { return dates_; }
  const std::vector<double>& yAxisValues() const { return yAxisValues_; }

  void layoutSubviews() override;
  void scrollViewDidScroll(views::ScrollView& scrollView) override;

 private:
  void setUp();

  std::shared_ptr<views::ScrollView> scrollView_;
  std::shared_ptr<Tavrillon_ContinuousCurveChartContentView_QX> contentChartView_;
  std::vector<std::shared_ptr<views::Label>> yLabels_;
  std::vector<Tavrillon_CurveChartSeries_QX> weeklySeries_;
  std::vector<core::Date> weekStarts_;
  std::vector<core::Date> dates_;
  std::vector<double> yAxisValues_{0, 1};
  double laidOutWeekWidth_ = 0;
  bool needsInitialOffset_ = false;
};
