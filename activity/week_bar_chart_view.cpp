/*
 * Draws a week of values as bars over a labelled grid, with a caption above the selected day's
 * bar. axisMaximum picks the top of the scale, and drawChart uses that one number for the axis
 * texts, the bar heights and the caption, which keeps the three in line with each other.
 */
#include "activity/week_bar_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "activity/health_presentation.h"
#include "basics/design_style.h"
#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"

using design_style::scaled;

namespace {

constexpr double kAxisStep = 400;
const gfx::Color kBar = gfx::Color::rgb255(0, 180, 42);
const gfx::Color kOtherDays = gfx::Color::rgb255(103, 103, 113);

// A whole number as plain digits, without grouping.
std::string plainDigits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

Tavrillon_WeekBarChartView_QX::Tavrillon_WeekBarChartView_QX(const gfx::Rect& frame)
    : Tavrillon_WeekChartView_QX(frame, 35, 35) {}

// Rounds the largest finite value up to a multiple of 400: 400 stays 400 and 401 becomes 800.
// Without a positive value the result is 400, so the divisions by it never meet zero.
double Tavrillon_WeekBarChartView_QX::axisMaximum(const std::vector<double>& values) {
  double largest = 0;
  for (double v : values)
    if (std::isfinite(v)) largest = std::max(largest, v);
  if (!(largest > 0)) return kAxisStep;
  return std::max(std::ceil(largest / kAxisStep) * kAxisStep, kAxisStep);
}

void Tavrillon_WeekBarChartView_QX::drawChart(const gfx::Rect& plot) {
  const double maximum = axisMaximum(values);
  std::vector<std::string> axis;
  // Each line is a quarter of the maximum, a whole number because the maximum is a multiple of
  // 400: 800 gives steps of 200.
  for (int i = 0; i < kGridLines; ++i) axis.push_back(plainDigits(i * maximum / 4));
  drawGrid(plot, axis);

  const double column = plot.width() / kDays;
  // On a narrow plot the bar shrinks to 62 percent of its column, so neighbours keep a gap.
  const double barWidth = std::min(scaled(24), 0.62 * column);
  for (int i = 0; i < kDays; ++i) {
    // Days beyond the end of the values count as 0.
    const double value =
        static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
    const double h = plot.height() * value / maximum;
    auto bar = views::ShapeLayer::make();
    bar->setPath(gfx::Path::roundedRect(
        {dayCentre(plot, i) - barWidth / 2, plot.maxY() - h, barWidth, h}, scaled(4)));
    bar->setFillColor(kBar);
    drawingLayer->addSublayer(bar);
  }
  drawDayLabels(plot, kOtherDays);
  layoutSelection(plot, maximum);
}

void Tavrillon_WeekBarChartView_QX::layoutSelection(const gfx::Rect& plot, double maximum) {
  const auto selection = shownSelection();
  if (!selection) {
    hideCaption();
    return;
  }
  // Relies on shownSelection giving an index that lies within values.
  const double v = values[static_cast<std::size_t>(*selection)];
  selectedDateLabel->setHidden(false);
  selectedValueLabel->setHidden(false);
  selectedDateLabel->setText(captionDate(*selection));
  selectedValueLabel->setText(healthCountText(v));
  const double x = dayCentre(plot, *selection);
  const double top = plot.maxY() - plot.height() * v / maximum;
  // The date starts 36 above the bar and is 14 high, so it ends where the value starts, 22 above.
  // For a tall bar the lower limits of 0 and 13 keep both texts from leaving the view at the top.
  selectedDateLabel->setFrame(
      {x - scaled(48), std::max(top - scaled(36), 0.0), scaled(96), scaled(14)});
  selectedValueLabel->setFrame(
      {x - scaled(35), std::max(top - scaled(22), scaled(13)), scaled(70), scaled(16)});
}
