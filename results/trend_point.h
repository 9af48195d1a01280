#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "health/health_data_store.h"
#include "platform/core/calendar.h"
#include "platform/core/date.h"
#include "platform/graphics/color.h"
#include "results/weekly_curve_chart_view.h"

// One reading on its way to the trend card's chart and summary: a cached record of the
// application or a sample of the local sample store.
struct Tavrillon_TrendPoint_QX {
  core::Date date;
  // The plotted value (the systolic one for blood pressure).
  double value = 0;
  // The diastolic value of a blood-pressure reading; absent for every other kind.
  std::optional<double> secondaryValue;
};

namespace trend_points {

// The points of local samples, in their order. A sample written from one of the application's
// own records is left out (its cached record is plotted already), and so is one without a
// finite value: the store keeps an infinite value as it was given, and it would otherwise reach
// the summary as "inf". A secondary value that is not finite counts as absent.
std::vector<Tavrillon_TrendPoint_QX> fromSamples(
    const std::vector<Tavrillon_HealthSampleValue_QX>& samples);

// A summary value with `digits` decimals (none when negative), rounded as printf rounds: 72.5
// with no decimals reads "72".
std::string summaryText(double value, int digits);

// The average, highest and lowest of the values with `digits` decimals; none without values.
std::optional<std::array<std::string, 3>> summaryTexts(const std::vector<double>& values,
                                                       int digits);
// The highest and lowest of the values without decimals; none without values.
std::optional<std::array<std::string, 2>> rangeTexts(const std::vector<double>& values);

// How the trend card sums up and draws the points of one kind.
struct Look {
  struct Curve {
    const char* title;
    gfx::Color color;
  };
  // The curve of the points' values.
  Curve curve;
  // Blood pressure: a curve of the second values the points have, and the highest and lowest of
  // each curve in place of the average, highest and lowest.
  std::optional<Curve> secondCurve;
  std::string unit;
  int digits = 0;
};

// What the trend card shows of its points: the texts of its summary boxes and its curves, already
// one point a day. Made off the main thread for the kinds that add samples, so that the main
// thread only sets them.
struct Shown {
  std::string unit;
  // Average, highest and lowest; none without points (every kind but blood pressure).
  std::optional<std::array<std::string, 3>> summary;
  // Highest and lowest of each curve (blood pressure).
  bool ranges = false;
  std::optional<std::array<std::string, 2>> firstRange;
  std::optional<std::array<std::string, 2>> secondRange;
  std::vector<Tavrillon_CurveChartSeries_QX> series;
};
// Any thread, with a calendar from Tavrillon_HealthPresentation_QX::weekCalendar().
Shown makeShown(const std::vector<Tavrillon_TrendPoint_QX>& points, const Look& look,
                const core::Calendar& calendar);

}  // namespace trend_points
