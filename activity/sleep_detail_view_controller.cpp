/*
 * Fills the summary card with the latest night and the chart with the nights of one week.
 * buildSummary creates and places the views, reloadToday writes the night's figures into them, and
 * updateChart passes a week to the curve. The average covers the week of the night shown, while
 * the chart follows weekStart, so the two need not cover the same week.
 */
#include "activity/sleep_detail_view_controller.h"

#include <string>
#include <vector>

#include "activity/activity_style.h"
#include "activity/health_presentation.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using HP = Tavrillon_HealthPresentation_QX;
using views::ConstraintMaker;

Tavrillon_SleepDetailViewController::Tavrillon_SleepDetailViewController()
    : awakeningsLabel(views::Label::make()),
      stageBar(std::make_shared<Tavrillon_SleepStageBar_QX>()),
      chartView(std::make_shared<Tavrillon_WeekSleepChartView_QX>()) {
  stageBar->setAccessibilityIdentifier("stageBar");
}

void Tavrillon_SleepDetailViewController::buildSummary(views::View& card) {
  auto goal = activity_style::label(13, gfx::FontWeight::semibold, ink(), 0.7);
  goal->setText(localized("Goal") + ":8h");
  goal->setTextAlignment(gfx::TextAlignment::center);
  goal->setBackgroundColor(gfx::Color::rgb255(255, 221, 74));
  // A radius of 13 is half the label's height of 26, which rounds its ends into a pill.
  goal->layer().setCornerRadius(scaled(13));
  goal->setClipsToBounds(true);
  auto legend = makeSleepStageLegend();
  auto awakenings = makeMetricCard(awakeningsLabel, localized("Awakings"));
  auto average = makeMetricCard(averageLabel, localized("Weekly avg"));
  addSubviews(card, {dateLabel, valueLabel, goal, stageBar, legend, awakenings, average});

  placeHeadline();
  goal->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(valueLabel->centerYAnchor());
    make.size.equalTo(gfx::Size{scaled(78), scaled(26)});
  });
  stageBar->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.top.equalTo(valueLabel->bottomAnchor()).offset(scaled(18));
    make.height.equalTo(scaled(35));
  });
  // No trailing edge is set, because the legend takes its width from its entries.
  legend->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalTo(stageBar->bottomAnchor()).offset(scaled(6));
    make.height.equalTo(scaled(18));
  });
  placeMetricTiles(awakenings, average, legend, 15);
}

void Tavrillon_SleepDetailViewController::reloadToday() {
  // With no night on record the screen falls back to today's entry, so the labels still get a date
  // and a duration.
  const Tavrillon_DailySleep_QX night =
      HP::latestDailySleep().value_or(HP::dailySleep(core::Date::now()));
  dateLabel->setText(HP::dayLabel(night.date));
  valueLabel->setText(HP::durationText(night.totalSleep));
  awakeningsLabel->setText(std::to_string(night.awakenings) + " " + localized("times"));
  stageBar->timeline = night.timeline;
  // The timeline is a plain field; the bar rebuilds its segments only in the layout pass requested
  // here.
  stageBar->setNeedsLayout();

  double total = 0;
  int slept = 0;
  for (const auto& n : HP::weekSleeps(HP::startOfWeek(night.date))) {
    // Nights without sleep don't lower the average: 7 and 8 hours in an otherwise empty week give
    // 7.5 hours, not 15 / 7. The negated test also drops a total that is not a number, which would
    // spoil the sum.
    if (!(n.totalSleep > 0)) continue;
    total += n.totalSleep;
    ++slept;
  }
  averageLabel->setText(HP::durationText(slept > 0 ? total / slept : 0));
}

// Nights without sleep stay in the lists here, unlike in the average, and each date shares its
// index with its duration.
void Tavrillon_SleepDetailViewController::updateChart() {
  std::vector<core::Date> days;
  std::vector<double> seconds;
  for (const auto& n : HP::weekSleeps(weekStart)) {
    days.push_back(n.date);
    seconds.push_back(n.totalSleep);
  }
  chartView->update(days, seconds);
}
