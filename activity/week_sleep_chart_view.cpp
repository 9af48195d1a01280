#include "activity/week_sleep_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "activity/health_presentation.h"
#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"

using design_style::scaled;

namespace {

const gfx::Color kCurve = gfx::Color::rgb255(255, 90, 89);
const gfx::Color kMarker = gfx::Color::rgb255(255, 70, 84);
const gfx::Color kOtherNights = gfx::Color::rgb255(89, 91, 90);
constexpr double kNarrowest = 4;
constexpr double kSmallestSpan = 0.01;

double span(const Tavrillon_WeekSleepChartView_QX::HourRange& range) {
  return std::max(range.high - range.low, kSmallestSpan);
}

}  // namespace

Tavrillon_WeekSleepChartView_QX::Tavrillon_WeekSleepChartView_QX(const gfx::Rect& frame)
    : Tavrillon_WeekChartView_QX(frame, 38, 35) {}

Tavrillon_WeekSleepChartView_QX::HourRange Tavrillon_WeekSleepChartView_QX::hourRange(
    const std::vector<double>& values) {
  std::vector<double> hours;
  for (double v : values)
    if (std::isfinite(v) && v > 0) hours.push_back(v / 3600);
  if (hours.empty()) return {};
  const auto [smallest, largest] = std::minmax_element(hours.begin(), hours.end());
  HourRange range{std::max(std::floor(*smallest) - 1, 0.0), std::ceil(*largest) + 1};
  if (range.high - range.low < kNarrowest) {
    range.low = std::max(range.low - (kNarrowest - (range.high - range.low)) / 2, 0.0);
    range.high = range.low + kNarrowest;
  }
  return range;
}

double Tavrillon_WeekSleepChartView_QX::yOf(double seconds, const gfx::Rect& plot,
                                            const HourRange& range) const {
  return plot.maxY() - (seconds / 3600 - range.low) / span(range) * plot.height();
}

void Tavrillon_WeekSleepChartView_QX::drawChart(const gfx::Rect& plot) {
  const HourRange range = hourRange(values);
  std::vector<std::string> axis;
  for (int i = 0; i < kGridLines; ++i)
    axis.push_back(localizedNumberFormat("%.1fh", {range.low + span(range) * i * 0.25}));
  drawGrid(plot, axis);
  drawDayLabels(plot, kOtherNights);

  std::vector<int> pointDays;
  std::vector<gfx::Point> points;
  for (int i = 0; i < kDays && static_cast<std::size_t>(i) < values.size(); ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    if (!(v > 0)) continue;
    pointDays.push_back(i);
    points.push_back({dayCentre(plot, i), yOf(v, plot, range)});
  }
  if (!points.empty()) {
    gfx::Path curve;
    curve.moveTo(points.front());
    for (std::size_t k = 1; k < points.size(); ++k) {
      const gfx::Point from = points[k - 1];
      const gfx::Point to = points[k];
      const double half = (to.x - from.x) / 2;
      curve.cubicTo({from.x + half, from.y}, {to.x - half, to.y}, to);
    }
    auto line = views::ShapeLayer::make();
    line->setPath(curve);
    line->setFillColor(std::nullopt);
    line->setStrokeColor(kCurve);
    line->setLineWidth(scaled(3));
    line->setLineCap(gfx::LineCap::round);
    drawingLayer->addSublayer(line);
  }
  for (const gfx::Point& p : points)
    drawingLayer->addSublayer(chartDot(p, scaled(8), kCurve, scaled(1.5)));
  layoutSelection(pointDays, plot, range);
}

void Tavrillon_WeekSleepChartView_QX::layoutSelection(const std::vector<int>& pointDays,
                                                      const gfx::Rect& plot,
                                                      const HourRange& range) {
  const auto selection = shownSelection();
  if (!selection || std::find(pointDays.begin(), pointDays.end(), *selection) == pointDays.end()) {
    hideCaption();
    return;
  }
  const double v = values[static_cast<std::size_t>(*selection)];
  const double x = dayCentre(plot, *selection);
  const double t = yOf(v, plot, range);
  drawingLayer->addSublayer(chartLine({x, t}, {x, plot.maxY()}, kMarker, scaled(1.5)));
  drawingLayer->addSublayer(chartDot({x, t}, scaled(14), kMarker, scaled(2)));
  selectedDateLabel->setHidden(false);
  selectedValueLabel->setHidden(false);
  selectedDateLabel->setText(captionDate(*selection));
  selectedValueLabel->setText(Tavrillon_HealthPresentation_QX::durationText(v));
  selectedDateLabel->setFrame(
      {x - scaled(48), std::max(t - scaled(37), 0.0), scaled(96), scaled(14)});
  selectedValueLabel->setFrame(
      {x - scaled(40), std::max(t - scaled(23), scaled(13)), scaled(80), scaled(16)});
}
