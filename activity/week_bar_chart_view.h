#pragma once

#include <vector>

#include "activity/week_chart_view.h"

// A week of daily step counts as rounded green bars over an axis of whole hundreds; the selected
// day's date and count stand above its bar.
class Tavrillon_WeekBarChartView_QX : public Tavrillon_WeekChartView_QX {
 public:
  explicit Tavrillon_WeekBarChartView_QX(const gfx::Rect& frame = {});
  const char* className() const override { return "Tavrillon_WeekBarChartView_QX"; }

  // The top of the axis: the largest value rounded up to a multiple of 400, at least 400.
  static double axisMaximum(const std::vector<double>& values);

 protected:
  void drawChart(const gfx::Rect& plot) override;

 private:
  void layoutSelection(const gfx::Rect& plot, double maximum);
};
