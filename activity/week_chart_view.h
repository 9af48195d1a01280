#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/views/label.h"
#include "platform/views/layer.h"
#include "platform/views/view.h"
#include "ui/chart_line.h"

// What the step bars and the sleep curve share: one calendar week of seven values, five grid
// lines with their axis labels, the day labels under the plot, and a two-line caption over the
// selected day, which `update` puts on the last day with a value and a tap moves. Every layout
// pass draws the whole chart afresh into `drawingLayer`, inside one transaction without
// implicit animations. Main thread only.
class Tavrillon_WeekChartView_QX : public views::View {
 public:
  // `plotTop` and `plotBottomGap` place the plot (design points): it starts that far below the
  // top and ends that far above the bottom, less the top.
  Tavrillon_WeekChartView_QX(const gfx::Rect& frame, double plotTop, double plotBottomGap);

  // The days of the shown week (the first seven) and one value a day: seven values always, any
  // that is missing, not finite or below 0 counting as 0. Selects the last day above 0.
  void update(const std::vector<core::Date>& dates, const std::vector<double>& values);

  // The plot in the view's coordinates at its current bounds.
  gfx::Rect plotRect() const;
  // The centre of day `index`'s column.
  double dayCentre(const gfx::Rect& plot, int index) const;

  void layoutSubviews() override;
  void touchesEnded(const views::TouchSet& touches, const views::Event& event) override;

  std::vector<core::Date> dates;
  std::vector<double> values;
  std::optional<int> selectedIndex;
  // Bottom line first.
  std::vector<std::shared_ptr<views::Label>> yLabels;
  std::vector<std::shared_ptr<views::Label>> xLabels;
  std::shared_ptr<views::Label> selectedDateLabel;
  std::shared_ptr<views::Label> selectedValueLabel;
  std::shared_ptr<views::Layer> drawingLayer;

  static constexpr int kDays = 7;
  static constexpr int kGridLines = 5;

 protected:
  // Draws the data and the selection into `drawingLayer` (emptied, and framed, before).
  virtual void drawChart(const gfx::Rect& plot) = 0;

  // The five grid lines across the plot, each axis label showing its text.
  void drawGrid(const gfx::Rect& plot, const std::vector<std::string>& axisTexts);
  // Day labels under the plot: "Today" in bold green, the other days in `otherDays`.
  void drawDayLabels(const gfx::Rect& plot, const gfx::Color& otherDays);
  // The selected day, when it is one of both lists and its value is above 0.
  std::optional<int> shownSelection() const;
  // The date line of the caption: "Dec 9, 2026" in the device's locale.
  std::string captionDate(int index) const;
  void hideCaption();

 private:
  void addLabels();

  bool labelsAdded_ = false;
  double plotTop_;
  double plotBottomGap_;
};
