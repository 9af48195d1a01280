#include "activity/week_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "activity/health_presentation.h"
#include "basics/design_style.h"
#include "platform/core/date_formatter.h"
#include "platform/graphics/path.h"
#include "platform/views/animation.h"
#include "platform/views/responder.h"
#include "platform/views/shape_layer.h"
#include "ui/view_extensions.h"

using design_style::scaled;
using HP = Tavrillon_HealthPresentation_QX;

namespace {

const gfx::Color kAxisText = gfx::Color::rgb255(103, 103, 113);
const gfx::Color kGrid = gfx::Color::rgb255(232, 232, 235);
const gfx::Color kToday = gfx::Color::rgb255(0, 180, 42);
constexpr double kPlotLeft = 53;
constexpr double kPlotSideGap = 60;
// A tap this far above or below the plot still picks a day.
constexpr double kTapSlack = 25;

std::shared_ptr<views::Label> chartLabel(double size, gfx::FontWeight weight,
                                         const gfx::Color& color, gfx::TextAlignment alignment) {
  auto label = views::Label::make();
  label->setFont(gfx::Font::system(scaled(size), weight));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}

}  // namespace

Tavrillon_WeekChartView_QX::Tavrillon_WeekChartView_QX(const gfx::Rect& frame, double plotTop,
                                                       double plotBottomGap)
    : views::View(frame),
      selectedDateLabel(chartLabel(9, gfx::FontWeight::regular, gfx::Color::rgb255(139, 139, 148),
                                   gfx::TextAlignment::center)),
      selectedValueLabel(
          chartLabel(12, gfx::FontWeight::bold, design_style::ink(), gfx::TextAlignment::center)),
      drawingLayer(views::Layer::make()),
      plotTop_(plotTop),
      plotBottomGap_(plotBottomGap) {
  for (int i = 0; i < kGridLines; ++i)
    yLabels.push_back(
        chartLabel(11, gfx::FontWeight::regular, kAxisText, gfx::TextAlignment::right));
  for (int i = 0; i < kDays; ++i)
    xLabels.push_back(
        chartLabel(11, gfx::FontWeight::regular, kAxisText, gfx::TextAlignment::center));
  setUserInteractionEnabled(true);
  layer().insertSublayer(drawingLayer, 0);
}

void Tavrillon_WeekChartView_QX::addLabels() {
  // A view takes subviews only once it is owned, so the labels join at the first layout pass.
  if (labelsAdded_) return;
  labelsAdded_ = true;
  for (const auto& label : yLabels) addSubview(label);
  for (const auto& label : xLabels) addSubview(label);
  addSubviews(*this, {selectedDateLabel, selectedValueLabel});
}

void Tavrillon_WeekChartView_QX::update(const std::vector<core::Date>& newDates,
                                        const std::vector<double>& newValues) {
  dates.assign(newDates.begin(),
               newDates.begin() +
                   static_cast<std::ptrdiff_t>(std::min<std::size_t>(newDates.size(), kDays)));
  values.assign(kDays, 0);
  for (std::size_t i = 0; i < kDays && i < newValues.size(); ++i)
    if (std::isfinite(newValues[i]) && newValues[i] >= 0) values[i] = newValues[i];
  selectedIndex.reset();
  for (int i = kDays - 1; i >= 0; --i) {
    if (values[static_cast<std::size_t>(i)] > 0) {
      selectedIndex = i;
      break;
    }
  }
  setNeedsLayout();
}

gfx::Rect Tavrillon_WeekChartView_QX::plotRect() const {
  const gfx::Rect b = bounds();
  return {scaled(kPlotLeft), scaled(plotTop_), std::max(b.width() - scaled(kPlotSideGap), 0.0),
          std::max(b.height() - scaled(plotTop_ + plotBottomGap_), 0.0)};
}

double Tavrillon_WeekChartView_QX::dayCentre(const gfx::Rect& plot, int index) const {
  return plot.minX() + plot.width() / kDays * (index + 0.5);
}

void Tavrillon_WeekChartView_QX::layoutSubviews() {
  addLabels();
  views::View::layoutSubviews();
  views::Transaction::ActionsDisabledScope quiet;
  drawingLayer->setFrame(bounds());
  while (!drawingLayer->sublayers().empty())
    drawingLayer->sublayers().back()->removeFromSuperlayer();
  drawChart(plotRect());
}

void Tavrillon_WeekChartView_QX::touchesEnded(const views::TouchSet& touches, const views::Event&) {
  if (touches.empty() || !touches.front()) return;
  const gfx::Point p = touches.front()->location(this);
  const gfx::Rect plot = plotRect();
  if (!(plot.width() > 0)) return;
  const double slack = scaled(kTapSlack);
  if (p.x < plot.minX() || p.x > plot.maxX() || p.y < plot.minY() - slack ||
      p.y > plot.maxY() + slack)
    return;
  const double column = plot.width() / kDays;
  const int day =
      std::clamp(static_cast<int>(std::floor((p.x - plot.minX()) / column)), 0, kDays - 1);
  if (static_cast<std::size_t>(day) >= values.size() ||
      !(values[static_cast<std::size_t>(day)] > 0))
    return;
  selectedIndex = day;
  setNeedsLayout();
}

void Tavrillon_WeekChartView_QX::drawGrid(const gfx::Rect& plot,
                                          const std::vector<std::string>& axisTexts) {
  for (int i = 0; i < kGridLines; ++i) {
    const double y = plot.maxY() - i * 0.25 * plot.height();
    drawingLayer->addSublayer(chartLine({plot.minX(), y}, {plot.maxX(), y}, kGrid, 1));
    auto& label = *yLabels[static_cast<std::size_t>(i)];
    label.setText(static_cast<std::size_t>(i) < axisTexts.size()
                      ? axisTexts[static_cast<std::size_t>(i)]
                      : "");
    label.setFrame({0, y - scaled(8), scaled(44), scaled(16)});
  }
}

void Tavrillon_WeekChartView_QX::drawDayLabels(const gfx::Rect& plot, const gfx::Color& otherDays) {
  const core::Calendar calendar = HP::weekCalendar();
  const core::Date now = core::Date::now();
  const double column = plot.width() / kDays;
  for (int i = 0; i < kDays; ++i) {
    auto& label = *xLabels[static_cast<std::size_t>(i)];
    const bool known = static_cast<std::size_t>(i) < dates.size();
    const bool today = known && calendar.isDateInSameDay(dates[static_cast<std::size_t>(i)], now);
    label.setText(known ? HP::weekdayLabel(dates[static_cast<std::size_t>(i)]) : "");
    label.setTextColor(today ? kToday : otherDays);
    label.setFont(
        gfx::Font::system(scaled(11), today ? gfx::FontWeight::bold : gfx::FontWeight::regular));
    label.setFrame({dayCentre(plot, i) - column / 2, plot.maxY() + scaled(8), column, scaled(18)});
  }
}

std::optional<int> Tavrillon_WeekChartView_QX::shownSelection() const {
  if (!selectedIndex) return std::nullopt;
  const auto i = static_cast<std::size_t>(*selectedIndex);
  if (*selectedIndex < 0 || i >= values.size() || i >= dates.size() || !(values[i] > 0))
    return std::nullopt;
  return selectedIndex;
}

std::string Tavrillon_WeekChartView_QX::captionDate(int index) const {
  return core::DateFormatter("MMM d, yyyy", "")
      .stringFromDate(dates[static_cast<std::size_t>(index)]);
}

void Tavrillon_WeekChartView_QX::hideCaption() {
  selectedDateLabel->setHidden(true);
  selectedValueLabel->setHidden(true);
}
