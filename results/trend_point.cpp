/*
 * Turns health samples into trend points, and points into the texts and curves a trend card shows.
 * makeShown gathers the values, has them formatted by summaryTexts or, with a second curve, by
 * rangeTexts, and lastly passes the raw curves to the chart's makeDailySeries. The texts therefore
 * count every point, while the curves hold one average a day.
 */
#include "results/trend_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace trend_points {

std::vector<Tavrillon_TrendPoint_QX> fromSamples(
    const std::vector<Tavrillon_HealthSampleValue_QX>& samples) {
  std::vector<Tavrillon_TrendPoint_QX> points;
  points.reserve(samples.size());
  for (const auto& sample : samples) {
    if (sample.hasAppRecordID || !sample.value || !std::isfinite(*sample.value)) continue;
    Tavrillon_TrendPoint_QX point{sample.startDate, *sample.value, std::nullopt};
    if (sample.secondaryValue && std::isfinite(*sample.secondaryValue))
      point.secondaryValue = sample.secondaryValue;
    points.push_back(point);
  }
  return points;
}

std::string summaryText(double value, int digits) {
  // The largest finite double has 309 digits before the point, so even a negative one fits with
  // 200 decimals. Anything longer is cut off by snprintf.
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", std::max(digits, 0), value);
  return text;
}

std::optional<std::array<std::string, 3>> summaryTexts(const std::vector<double>& values,
                                                       int digits) {
  // Guards the division by the count and the reading of both iterators below, which would point at
  // nothing.
  if (values.empty()) return std::nullopt;
  const double average =
      std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  // The order is average, highest, lowest: 60, 72 and 75 without decimals give "69", "75", "60".
  return std::array<std::string, 3>{summaryText(average, digits), summaryText(*highest, digits),
                                    summaryText(*lowest, digits)};
}

std::optional<std::array<std::string, 2>> rangeTexts(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  return std::array<std::string, 2>{summaryText(*highest, 0), summaryText(*lowest, 0)};
}

Shown makeShown(const std::vector<Tavrillon_TrendPoint_QX>& points, const Look& look,
                const core::Calendar& calendar) {
  Shown shown;
  shown.unit = look.unit;
  std::vector<Tavrillon_CurveChartSeries_QX> series{
      {look.curve.title, look.curve.color, {}, look.digits}};
  std::vector<double> values;
  values.reserve(points.size());
  series[0].points.reserve(points.size());
  for (const auto& p : points) {
    values.push_back(p.value);
    series[0].points.push_back({p.date, p.value});
  }
  if (look.secondCurve) {
    series.push_back({look.secondCurve->title, look.secondCurve->color, {}, look.digits});
    std::vector<double> secondValues;
    for (const auto& p : points) {
      // Points without a second value are missing from the second curve only. If none has one,
      // secondRange stays empty.
      if (!p.secondaryValue) continue;
      secondValues.push_back(*p.secondaryValue);
      series[1].points.push_back({p.date, *p.secondaryValue});
    }
    shown.ranges = true;
    shown.firstRange = rangeTexts(values);
    shown.secondRange = rangeTexts(secondValues);
  } else {
    shown.summary = summaryTexts(values, look.digits);
  }
  // Two readings of 60 and 80 on one day are a single point of 70 here, though the texts above
  // still name 80 as the highest.
  shown.series = Tavrillon_WeeklyCurveChartView_QX::makeDailySeries(series, calendar);
  return shown;
}

}  // namespace trend_points
