#pragma once

#include <vector>

#include "activity/week_chart_view.h"

// A week of nightly sleep, in hours, as a smooth red curve with a dot a night over an axis of
// hours that fits the week; the selected night has a marker and its date and duration.
class Tavrillon_WeekSleepChartView_QX : public Tavrillon_WeekChartView_QX {
 public:
  explicit Tavrillon_WeekSleepChartView_QX(const gfx::Rect& frame = {});
  const char* className() const override { return "Tavrillon_WeekSleepChartView_QX"; }

  struct HourRange {
    double low = 0;
    double high = 12;
    friend bool operator==(const HourRange&, const HourRange&) = default;
  };
  // Whole hours around the nights above 0 (values in seconds), at least four hours wide and never
  // below 0; 0 to 12 without any.
  static HourRange hourRange(const std::vector<double>& values);

 protected:
  void drawChart(const gfx::Rect& plot) override;

 private:
  void layoutSelection(const std::vector<int>& pointDays, const gfx::Rect& plot,
                       const HourRange& range);
  double yOf(double seconds, const gfx::Rect& plot, const HourRange& range) const;
};
