#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/view_tree.h"
#include "results/weekly_curve_chart_view.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/berlin_time.h"

inline const gfx::Color kSystolicRed = gfx::Color::rgb255(255, 66, 78);
inline const gfx::Color kDiastolicBlue = gfx::Color::rgb255(62, 116, 254);
inline const gfx::Color kTooltipDark = gfx::Color::rgb255(15, 15, 26);

inline Tavrillon_CurveChartSeries_QX makeSeries(
    const std::vector<std::pair<core::Date, double>>& points, gfx::Color color = kSystolicRed,
    int digits = 0) {
  Tavrillon_CurveChartSeries_QX series{"Series", color, {}, digits};
  for (const auto& [date, value] : points) series.points.push_back({date, value});
  return series;
}

// A chart at the trend card's size on a phone screen in Berlin (layoutScale 1, so design sizes
// are points), on the virtual clock set to Wednesday 26 March 2025 15:00.
class ChartTest : public ::testing::Test {
 protected:
  static constexpr double kWidth = 342, kHeight = 221;
  // The scroll view is 60 points narrower than the chart; one week fills it.
  static constexpr double kPage = kWidth - 60;
  static constexpr double kPlotTop = 32, kPlotBottom = kHeight - 32;

  void SetUp() override {
    tree_.clock().setDate(berlinTime(2025, 3, 26, 15));
    chart_ = Tavrillon_WeeklyCurveChartView_QX::make({30, 120, kWidth, kHeight});
    tree_.add(chart_);
    tree_.layout();
  }

  void show(const std::vector<Tavrillon_CurveChartSeries_QX>& series) {
    chart_->setSeries(series);
    tree_.layout();
  }

  Tavrillon_ContinuousCurveChartContentView_QX& surface() { return *chart_->contentChartView(); }

  // The shapes the surface drew, by what they are: curves are stroked and unfilled with round
  // caps, dots are 6-point circles, the marker a 16-point one.
  std::vector<std::shared_ptr<views::ShapeLayer>> shapes() {
    std::vector<std::shared_ptr<views::ShapeLayer>> out;
    for (const auto& layer : surface().drawingLayer()->sublayers())
      if (auto shape = std::dynamic_pointer_cast<views::ShapeLayer>(layer)) out.push_back(shape);
    return out;
  }
  std::vector<std::shared_ptr<views::ShapeLayer>> curves() {
    std::vector<std::shared_ptr<views::ShapeLayer>> out;
    for (const auto& s : shapes())
      if (!s->fillColor() && s->lineCap() == gfx::LineCap::round) out.push_back(s);
    return out;
  }
  std::vector<std::shared_ptr<views::ShapeLayer>> circles(double diameter) {
    std::vector<std::shared_ptr<views::ShapeLayer>> out;
    for (const auto& s : shapes())
      if (s->fillColor() && s->path() && std::abs(s->path()->bounds().width() - diameter) < 1e-6)
        out.push_back(s);
    return out;
  }

  // A point of the surface in the root's coordinates.
  gfx::Point inRoot(gfx::Point p) { return surface().convertPointTo(p, tree_.root().get()); }

  BerlinLocaleScope berlin_;
  views::testing::ViewTree tree_;
  std::shared_ptr<Tavrillon_WeeklyCurveChartView_QX> chart_;
};
